#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// Work finished on other threads (HTTP completions, native replies, save hand-overs) is posted
// here and run on the main thread at one fixed point of the frame (the world's queue step, after
// input). Post is safe from any thread; Drain runs on the main thread.
class MainThreadQueue {
  public:
    // The process-wide queue that the current world drains.
    static MainThreadQueue& Default();

    void Post(std::function<void()> work);
    // Runs the work posted before the call, in posting order; work posted while draining waits
    // for the next drain. An exception from one item is logged and the rest still run. Returns
    // the number of items run.
    std::size_t Drain();
    std::size_t PendingCount() const;
    void Clear();

  private:
    mutable std::mutex mMutex;
    std::vector<std::function<void()>> mPending;
};

// Shortcut: MainThreadQueue::Default().Post(work).
void PostToMainThread(std::function<void()> work);

}  // namespace engine
