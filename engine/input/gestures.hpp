#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "engine/input/world_service.hpp"
#include "engine/render/geometry.hpp"
#include "engine/scene/world.hpp"

namespace engine {

enum class SwipeDirection { None, Left, Right, Up, Down };

// "left", "right", "up", "down" or "none".
std::string_view SwipeDirectionName(SwipeDirection direction);

enum class GestureKind {
    TouchDown,  // a touch went down (position, touchCount = touches now down)
    TouchUp,    // a touch went up anywhere (position, touchCount = touches down before it ended)
    Drag,       // a held touch moved (position, delta since the last frame)
    SwipeEnd,   // a touch ended at least kMinSwipeLength pixels from where it went down
};

// One gesture event. Positions are screen pixels (y down).
struct Gesture {
    GestureKind kind = GestureKind::TouchDown;
    Vec2 position;
    Vec2 startPosition;
    Vec2 delta;
    int touchCount = 0;
    // SwipeEnd: the main direction of the whole movement (the larger axis; screen up is Up)
    // and its length in pixels; duration in real seconds.
    SwipeDirection direction = SwipeDirection::None;
    float swipeLength = 0.0f;
    double duration = 0.0;
};

// Ends a subscription when destroyed (keep it in the subscribing component).
class GestureSubscription {
  public:
    GestureSubscription() = default;
    GestureSubscription(GestureSubscription&& other) noexcept;
    GestureSubscription& operator=(GestureSubscription&& other) noexcept;
    GestureSubscription(const GestureSubscription&) = delete;
    GestureSubscription& operator=(const GestureSubscription&) = delete;
    ~GestureSubscription();
    void Reset();
    bool IsActive() const;

  private:
    friend class TouchGestures;
    using Table = std::map<std::uint64_t, std::function<void(const Gesture&)>>;
    GestureSubscription(std::weak_ptr<Table> table, std::uint64_t id)
        : mTable(std::move(table)), mId(id) {}
    std::weak_ptr<Table> mTable;
    std::uint64_t mId = 0;
};

// The touch package of a world: derives gestures from the input state in the Input phase (after
// the widget kit) and delivers them to subscribers in subscription order. All touches count,
// whether a widget took them or not.
class TouchGestures {
  public:
    static constexpr float kMinSwipeLength = 20.0f;

    explicit TouchGestures(World& world);
    static TouchGestures& Of(World& world) { return WorldService<TouchGestures>::Of(world); }
    void Install(World& world);

    // Every gesture of the kind; the callback must not outlive what it captures: keep the
    // subscription in the object it captures.
    [[nodiscard]] GestureSubscription Subscribe(GestureKind kind,
                                                std::function<void(const Gesture&)> callback);

    // The last swipe seen (for tests and diagnostics).
    const Gesture* LastSwipe() const { return mHasSwipe ? &mLastSwipe : nullptr; }

  private:
    void Process();
    void Emit(const Gesture& gesture);

    World& mWorld;
    std::map<GestureKind, std::shared_ptr<GestureSubscription::Table>> mTables;
    std::uint64_t mNextId = 1;
    Gesture mLastSwipe;
    bool mHasSwipe = false;
};

}  // namespace engine
