#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

namespace engine {

class Component;
class World;

// ---- Wait kinds a task can co_await ------------------------------------------------------------

// Resume in the task step of the next frame.
struct NextFrame {};
// Resume at the end of the frame (after drawing); from inside the end-of-frame step, at the end
// of the next frame.
struct EndOfFrame {};
// Resume once `seconds` of game time have passed (stands still while the time scale is 0);
// never in the same frame.
struct WaitSeconds {
    double seconds = 0.0;
};
// Resume once `seconds` of real (unscaled) time have passed; never in the same frame.
struct WaitRealSeconds {
    double seconds = 0.0;
};
// Resume in the first later frame's task step in which `condition()` returns true.
//
// With g++ 12, a condition whose captures own something (a shared pointer, a string) must be a
// named local, not a temporary inside the co_await: that compiler destroys the temporaries of a
// co_await operand twice.
//
//     engine::WaitUntil done{[transfer] { return transfer->IsDone(); }};
//     co_await done;
struct WaitUntil {
    std::function<bool()> condition;
};

namespace detail {
struct TaskRunner;
}

// A resumable per-frame task: a C++20 coroutine returning Task. Inside it `co_await` one of the
// wait kinds above, or another Task (which then runs at once, as part of this task, until it
// ends). A Task does nothing until it is started with Component::StartTask (it then runs at once
// up to its first wait) or awaited by a running task.
//
//     engine::Task Blink(int times) {
//         for (int i = 0; i < times; ++i) {
//             Owner().SetActive(!Owner().ActiveSelf());
//             co_await engine::WaitSeconds{0.5};
//         }
//     }
//     StartTask(Blink(3));
//
// A task belongs to the component that started it: it ends (its coroutine frame is destroyed,
// running the destructors of its locals) when the component is destroyed, when the component's
// object becomes inactive, or on StopTask/StopAllTasks. An exception leaving a task is logged and
// ends that task; inside a nested task it propagates to the awaiting task first.
class Task {
  public:
    struct promise_type;
    using CoroHandle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& other) noexcept : mHandle(std::exchange(other.mHandle, {})) {}
    Task& operator=(Task&& other) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    bool IsValid() const { return static_cast<bool>(mHandle); }
    bool IsDone() const { return !mHandle || mHandle.done(); }

  private:
    friend class Component;
    friend class World;
    friend struct detail::TaskRunner;
    explicit Task(CoroHandle handle) : mHandle(handle) {}
    CoroHandle mHandle;
};

struct Task::promise_type {
    detail::TaskRunner* runner = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr exception;

    Task get_return_object() { return Task(CoroHandle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(CoroHandle h) noexcept;
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }

    struct WaitAwaiter {
        promise_type* promise;
        bool await_ready() noexcept { return false; }
        void await_suspend(CoroHandle h) noexcept;
        void await_resume() noexcept {}
        // Set by await_transform before suspension.
        std::variant<NextFrame, EndOfFrame, WaitSeconds, WaitRealSeconds, WaitUntil> wait;
    };
    WaitAwaiter await_transform(NextFrame w) { return {this, w}; }
    WaitAwaiter await_transform(EndOfFrame w) { return {this, w}; }
    WaitAwaiter await_transform(WaitSeconds w) { return {this, w}; }
    WaitAwaiter await_transform(WaitRealSeconds w) { return {this, w}; }
    WaitAwaiter await_transform(WaitUntil w) { return {this, std::move(w)}; }

    struct ChildAwaiter {
        Task child;
        promise_type* parent;
        bool await_ready() noexcept { return child.IsDone(); }
        std::coroutine_handle<> await_suspend(CoroHandle h) noexcept;
        void await_resume();
    };
    ChildAwaiter await_transform(Task&& child) { return {std::move(child), this}; }
};

// Observes a started task: whether it still runs. Does not own it; copying is cheap.
class TaskHandle {
  public:
    TaskHandle() = default;
    bool IsRunning() const;
    // Ends the task (as Component::StopTask). Nothing when it already ended.
    void Stop() const;
    explicit operator bool() const { return IsRunning(); }

  private:
    friend class Component;
    friend class World;
    explicit TaskHandle(std::weak_ptr<detail::TaskRunner> runner) : mRunner(std::move(runner)) {}
    std::weak_ptr<detail::TaskRunner> mRunner;
};

}  // namespace engine
