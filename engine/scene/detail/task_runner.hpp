#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>

#include "engine/scene/object.hpp"
#include "engine/scene/task.hpp"

namespace engine::detail {

// One started task: its root coroutine, the coroutine currently suspended (the innermost awaited
// task) and what it waits for. Owned by the World's task list; TaskHandle observes it.
struct TaskRunner {
    enum class WaitKind { None, NextFrame, EndOfFrame, GameTime, RealTime, Condition };

    // What the task steps read of every runner comes first (one cache line).
    bool running = false;           // inside resume()
    bool stopped = false;           // stop requested (honoured after resume returns)
    bool done = false;              // finished or stopped; the coroutine frames are gone
    bool waitInEndOfFrame = false;  // the wait began inside the end-of-frame step
    WaitKind wait = WaitKind::None;
    std::int64_t waitFrame = 0;  // frame count when the wait began
    double waitUntil = 0.0;      // game or real time
    ObjectId owner;

    World* world = nullptr;
    std::uint64_t sequence = 0;
    Task root;
    std::coroutine_handle<> leaf;
    std::function<bool()> condition;

    // Destroys the coroutine frames (not while running).
    void Finish();
};

}  // namespace engine::detail
