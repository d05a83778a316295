/*
 * Drives coroutine tasks by recording in a shared runner what the innermost task waits for, so
 * that a later step can resume that leaf. Awaiting a child passes control straight into it, and
 * the child's final suspend passes control back to its parent. Exceptions travel the same way up
 * and are logged at the outermost task.
 */
#include "engine/scene/task.hpp"

#include <exception>
#include <string>

#include "engine/scene/detail/task_runner.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"

namespace engine {

Task& Task::operator=(Task&& other) noexcept {
    if (this != &other) {
        if (mHandle) {
            mHandle.destroy();
        }
        // Emptying the source keeps two Task objects from destroying the same frame.
        mHandle = std::exchange(other.mHandle, {});
    }
    return *this;
}

Task::~Task() {
    if (mHandle) {
        mHandle.destroy();
    }
}

// The frame stays suspended here rather than freeing itself, so the parent can still read the
// child's exception; the owning Task destroys it later.
std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(CoroHandle h) noexcept {
    promise_type& promise = h.promise();
    if (promise.continuation) {
        return promise.continuation;  // the awaiting task goes on (and rethrows any exception)
    }
    if (promise.runner != nullptr) {
        promise.runner->done = true;
    }
    if (promise.exception) {
        try {
            std::rethrow_exception(promise.exception);
        } catch (const std::exception& e) {
            LogError(std::string("task ended by an exception: ") + e.what());
        } catch (...) {
            LogError("task ended by an unknown exception");
        }
    }
    return std::noop_coroutine();
}

// Stores the wake-up terms in the runner. With game time at 10.0, WaitSeconds{0.5} sets waitUntil
// to 10.5.
void Task::promise_type::WaitAwaiter::await_suspend(CoroHandle h) noexcept {
    detail::TaskRunner* taskRunner = promise->runner;
    if (taskRunner == nullptr) {
        return;  // not started through a component: it stays suspended until destroyed
    }
    using Kind = detail::TaskRunner::WaitKind;
    taskRunner->leaf = h;
    const FrameClock& clock = taskRunner->world->Clock();
    taskRunner->waitFrame = clock.FrameCount();
    taskRunner->waitInEndOfFrame = taskRunner->world->InEndOfFrameStep();
    taskRunner->condition = nullptr;
    if (std::holds_alternative<NextFrame>(wait)) {
        taskRunner->wait = Kind::NextFrame;
    } else if (std::holds_alternative<EndOfFrame>(wait)) {
        taskRunner->wait = Kind::EndOfFrame;
    } else if (const auto* seconds = std::get_if<WaitSeconds>(&wait)) {
        taskRunner->wait = Kind::GameTime;
        taskRunner->waitUntil = clock.GameTime() + seconds->seconds;
    } else if (const auto* real = std::get_if<WaitRealSeconds>(&wait)) {
        taskRunner->wait = Kind::RealTime;
        taskRunner->waitUntil = clock.RealTime() + real->seconds;
    } else {
        taskRunner->wait = Kind::Condition;
        taskRunner->condition = std::move(std::get<WaitUntil>(wait).condition);
    }
}

// The child inherits the runner, so its own waits register there, and becomes the leaf. Returning
// its handle starts it at once, without waiting for a frame.
std::coroutine_handle<> Task::promise_type::ChildAwaiter::await_suspend(CoroHandle h) noexcept {
    promise_type& childPromise = child.mHandle.promise();
    childPromise.runner = parent->runner;
    childPromise.continuation = h;
    if (parent->runner != nullptr) {
        parent->runner->leaf = child.mHandle;
    }
    return child.mHandle;
}

// A child that had already finished skips suspension but still rethrows here.
void Task::promise_type::ChildAwaiter::await_resume() {
    if (child.mHandle && child.mHandle.promise().exception) {
        std::rethrow_exception(child.mHandle.promise().exception);
    }
}

bool TaskHandle::IsRunning() const {
    auto runner = mRunner.lock();
    return runner != nullptr && !runner->done && !runner->stopped;
}

void TaskHandle::Stop() const {
    if (auto runner = mRunner.lock()) {
        // A coroutine may be destroyed only while suspended, so a running task that stops itself
        // is just flagged.
        if (runner->running) {
            runner->stopped = true;
        } else {
            runner->Finish();
        }
    }
}

namespace detail {
void TaskRunner::Finish() {
    stopped = true;
    done = true;
    condition = nullptr;
    // Cleared before the frames go, since the handle does not own the frame it points to.
    leaf = {};
    root = Task();  // destroys the coroutine frames (nested tasks with them)
}
}  // namespace detail

}  // namespace engine
