/*
 * Runs one job on the caller and a fixed set of helper threads. Run publishes the job under mMutex
 * and raises mGeneration; each helper wakes, runs it unlocked and lowers mRunning. There is room
 * for one job, so calls to Run must not overlap.
 */
#include "engine/render/band_workers.hpp"

namespace engine::canvas_frame {

BandWorkers::BandWorkers(int helpers) {
    mThreads.reserve(static_cast<std::size_t>(helpers > 0 ? helpers : 0));
    for (int i = 0; i < helpers; ++i) {
        mThreads.emplace_back([this, i] { Work(i + 1); });
    }
}

BandWorkers::~BandWorkers() {
    {
        const std::lock_guard lock(mMutex);
        mStopping = true;
    }
    mWake.notify_all();
    for (std::thread& thread : mThreads) {
        thread.join();
    }
}

void BandWorkers::Run(const std::function<void(int)>& job) {
    if (mThreads.empty()) {
        job(0);
        return;
    }
    {
        const std::lock_guard lock(mMutex);
        // Only the address is kept, which is enough because Run does not return before the helpers
        // are done.
        mJob = &job;
        mRunning = static_cast<int>(mThreads.size());
        ++mGeneration;
    }
    mWake.notify_all();
    job(0);
    std::unique_lock lock(mMutex);
    mDone.wait(lock, [this] { return mRunning == 0; });
    mJob = nullptr;
}

void BandWorkers::Work(int index) {
    std::uint64_t seen = 0;
    std::unique_lock lock(mMutex);
    for (;;) {
        // Comparing generations stops a helper from taking the same job twice.
        mWake.wait(lock, [&] { return mStopping || mGeneration != seen; });
        if (mStopping) {
            return;
        }
        seen = mGeneration;
        const std::function<void(int)>* job = mJob;
        lock.unlock();
        (*job)(index);
        lock.lock();
        if (--mRunning == 0) {
            mDone.notify_one();
        }
    }
}

}  // namespace engine::canvas_frame
