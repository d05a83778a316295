/*
 * Turns the touches of each frame into gesture events and hands them to subscribers. Process reads
 * the input state, builds a Gesture per touch and passes it to Emit, which calls the callbacks in
 * the table of that kind. A GestureSubscription holds only a weak pointer to its table and an id,
 * so it may outlive the TouchGestures object.
 */
#include "engine/input/gestures.hpp"

#include <cmath>
#include <vector>

namespace engine {

std::string_view SwipeDirectionName(SwipeDirection direction) {
    switch (direction) {
        case SwipeDirection::Left:
            return "left";
        case SwipeDirection::Right:
            return "right";
        case SwipeDirection::Up:
            return "up";
        case SwipeDirection::Down:
            return "down";
        case SwipeDirection::None:
            break;
    }
    return "none";
}

// The source is left with id 0, which Subscribe does not hand out since ids start at 1.
GestureSubscription::GestureSubscription(GestureSubscription&& other) noexcept
    : mTable(std::move(other.mTable)), mId(std::exchange(other.mId, 0)) {}

GestureSubscription& GestureSubscription::operator=(GestureSubscription&& other) noexcept {
    if (this != &other) {
        // Ends the subscription held so far; otherwise its callback would stay in the table with
        // nothing left to remove it.
        Reset();
        mTable = std::move(other.mTable);
        mId = std::exchange(other.mId, 0);
    }
    return *this;
}

GestureSubscription::~GestureSubscription() {
    Reset();
}

void GestureSubscription::Reset() {
    if (auto table = mTable.lock()) {
        table->erase(mId);
    }
    mTable.reset();
    mId = 0;
}

bool GestureSubscription::IsActive() const {
    auto table = mTable.lock();
    return table != nullptr && table->count(mId) != 0;
}

TouchGestures::TouchGestures(World& world) : mWorld(world) {
    for (GestureKind kind :
         {GestureKind::TouchDown, GestureKind::TouchUp, GestureKind::Drag, GestureKind::SwipeEnd}) {
        mTables[kind] = std::make_shared<GestureSubscription::Table>();
    }
}

void TouchGestures::Install(World& world) {
    // The hook keeps a bare pointer to this object, which WorldService keeps alive through another
    // hook of the same world.
    world.AddFrameHook(
        FramePhase::Input, [this](World&) { Process(); }, 10);
}

GestureSubscription TouchGestures::Subscribe(GestureKind kind,
                                             std::function<void(const Gesture&)> callback) {
    // Ids only grow and the table is an ordered map, so walking it gives subscription order.
    const std::uint64_t id = mNextId++;
    auto& table = mTables[kind];
    (*table)[id] = std::move(callback);
    return GestureSubscription(table, id);
}

void TouchGestures::Emit(const Gesture& gesture) {
    const auto table = mTables[gesture.kind];
    // A copy of the ids: callbacks may subscribe or unsubscribe.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, fn] : *table) {
        ids.push_back(id);
    }
    for (const std::uint64_t id : ids) {
        // Looked up again because an earlier callback may have removed this one. Callbacks added
        // during the loop are not in ids and first hear the next gesture.
        auto it = table->find(id);
        if (it != table->end() && it->second) {
            // Called through a copy, so a callback that ends its own subscription does not destroy
            // the function while it runs.
            auto callback = it->second;
            callback(gesture);
        }
    }
}

void TouchGestures::Process() {
    const InputState& input = mWorld.Input();
    const double now = mWorld.Clock().RealTime();
    // Counted before any event is sent, so the touches of one frame report against the same total.
    int down = 0;
    for (const Touch& touch : input.Touches()) {
        down += touch.phase != TouchPhase::Ended ? 1 : 0;
    }
    for (const Touch& touch : input.Touches()) {
        Gesture gesture;
        gesture.position = touch.position;
        gesture.startPosition = touch.startPosition;
        gesture.delta = touch.deltaPosition;
        switch (touch.phase) {
            case TouchPhase::Began:
                gesture.kind = GestureKind::TouchDown;
                gesture.touchCount = down;
                Emit(gesture);
                break;
            case TouchPhase::Moved:
                gesture.kind = GestureKind::Drag;
                gesture.touchCount = down;
                Emit(gesture);
                break;
            case TouchPhase::Stationary:
                break;
            case TouchPhase::Ended: {
                gesture.kind = GestureKind::TouchUp;
                // An ended touch is not in down, so it is added back: with two fingers held and
                // one lifted, down is 1 and the event reports 2.
                gesture.touchCount = down + 1;
                Emit(gesture);
                const Vec2 move = touch.position - touch.startPosition;
                const float length = std::hypot(move.x, move.y);
                if (length >= kMinSwipeLength) {
                    Gesture swipe = gesture;
                    swipe.kind = GestureKind::SwipeEnd;
                    swipe.swipeLength = length;
                    swipe.duration = now - touch.startRealTime;
                    // A move of (30, -40) has length 50 and a larger y part, so it is Up; equal
                    // parts count as horizontal.
                    if (std::fabs(move.x) >= std::fabs(move.y)) {
                        swipe.direction =
                            move.x < 0.0f ? SwipeDirection::Left : SwipeDirection::Right;
                    } else {
                        swipe.direction = move.y < 0.0f ? SwipeDirection::Up : SwipeDirection::Down;
                    }
                    // Stored before Emit, so a SwipeEnd callback can already read it through
                    // LastSwipe.
                    mLastSwipe = swipe;
                    mHasSwipe = true;
                    Emit(swipe);
                }
                break;
            }
        }
    }
}

}  // namespace engine
