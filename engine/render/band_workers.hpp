#pragma once

// The threads that help draw a recorded frame: a small pool owned by one frame drawer, started
// once and joined when it is destroyed (no thread outlives its owner). Run hands one job to every
// thread, the calling one included, and returns when all have finished it.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine::canvas_frame {

class BandWorkers {
  public:
    // `helpers` threads beside the caller of Run.
    explicit BandWorkers(int helpers);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    // The threads a job runs on, the caller included.
    int Count() const { return static_cast<int>(mThreads.size()) + 1; }

    // Calls job(i) once for every i in [0, Count()): 0 on the calling thread, the others on the
    // helpers, and returns when every call has returned.
    void Run(const std::function<void(int)>& job);

  private:
    void Work(int index);

    std::mutex mMutex;
    std::condition_variable mWake;  // a job to run, or the end
    std::condition_variable mDone;  // the helpers finished the job
    const std::function<void(int)>* mJob = nullptr;
    std::uint64_t mGeneration = 0;  // counts the jobs handed out
    int mRunning = 0;               // helpers still running the job
    bool mStopping = false;
    std::vector<std::thread> mThreads;
};

}  // namespace engine::canvas_frame
