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

    World* world = nullptr;
    ObjectId owner;
    std::uint64_t sequence = 0;
    Task root;
    std::coroutine_handle<> leaf;

    WaitKind wait = WaitKind::None;
    std::int64_t waitFrame = 0;     // frame count when the wait began
    bool waitInEndOfFrame = false;  // the wait began inside the end-of-frame step
    double waitUntil = 0.0;         // game or real time
    std::function<bool()> condition;

    bool running = false;  // inside resume()
    bool stopped = false;  // stop requested (honoured after resume returns)
    bool done = false;     // finished or stopped; the coroutine frames are gone

    // Destroys the coroutine frames (not while running).
    void Finish();
};

}  // namespace engine::detail
