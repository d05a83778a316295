/*
 * Hands work from other threads to the thread that drains it, with one mutex guarding the pending
 * list. Post appends, and Drain takes the whole list and runs it in order.
 */
#include "engine/scene/main_thread_queue.hpp"

#include <exception>
#include <string>

#include "engine/system/log.hpp"

namespace engine {

MainThreadQueue& MainThreadQueue::Default() {
    static MainThreadQueue queue;
    return queue;
}

void MainThreadQueue::Post(std::function<void()> work) {
    // Calling an empty std::function would throw during the drain.
    if (!work) {
        return;
    }
    std::lock_guard lock(mMutex);
    mPending.push_back(std::move(work));
}

std::size_t MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mMutex);
        // The lock is released before any item runs, so an item may call Post without deadlocking
        // on the non-recursive mutex.
        batch.swap(mPending);
    }
    for (auto& work : batch) {
        try {
            work();
        } catch (const std::exception& e) {
            LogError(std::string("main-thread work failed: ") + e.what());
        } catch (...) {
            LogError("main-thread work failed with an unknown exception");
        }
    }
    return batch.size();
}

std::size_t MainThreadQueue::PendingCount() const {
    std::lock_guard lock(mMutex);
    return mPending.size();
}

void MainThreadQueue::Clear() {
    std::lock_guard lock(mMutex);
    mPending.clear();
}

void PostToMainThread(std::function<void()> work) {
    MainThreadQueue::Default().Post(std::move(work));
}

}  // namespace engine
