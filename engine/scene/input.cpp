/*
 * Turns events queued between frames into the pointer, back and text state of one frame. The Push
 * methods only append to two queues, one for pointer and back events and one for text, so readers
 * see no change until BeginFrame runs. BeginFrame retires the last frame's touch, replays events
 * from the front until one has to wait, then publishes the result through mTouches and mHeld.
 */
#include "engine/scene/input.hpp"

#include <utility>

namespace engine {

void InputState::PushPointerDown(Vec2 p) {
    mQueue.push_back({Event::Kind::Down, p});
}
void InputState::PushPointerMove(Vec2 p) {
    mQueue.push_back({Event::Kind::Move, p});
}
void InputState::PushPointerUp(Vec2 p) {
    mQueue.push_back({Event::Kind::Up, p});
}
void InputState::PushBack() {
    mQueue.push_back({Event::Kind::Back, {}});
}

void InputState::PushText(std::string utf8) {
    if (!utf8.empty()) {
        mTextQueue.push_back({TextEntry::Kind::Text, std::move(utf8)});
    }
}
void InputState::PushTextKey(TextEntry::Kind key) {
    if (key != TextEntry::Kind::Text) {
        mTextQueue.push_back({key, {}});
    }
}

// The last pointer position is kept, so PointerPosition still answers after a clear.
void InputState::Clear() {
    mQueue.clear();
    mTextQueue.clear();
    mTextEntries.clear();
    mTouches.clear();
    mCurrent.reset();
    mDownThisFrame = mUpThisFrame = mHeld = mBackThisFrame = false;
}

void InputState::BeginFrame(double realTime) {
    mDownThisFrame = false;
    mUpThisFrame = false;
    mBackThisFrame = false;
    mTextEntries.clear();
    // Swapping with the just-cleared list hands over all queued text and leaves the queue empty
    // for the next frame.
    mTextEntries.swap(mTextQueue);
    // An ended touch has been visible for one full frame by now; dropping it here also lets a
    // waiting press start a new one below.
    if (mCurrent && mCurrent->phase == TouchPhase::Ended) {
        mCurrent.reset();
    }
    if (mCurrent) {
        mCurrent->phase = TouchPhase::Stationary;
        mCurrent->deltaPosition = {};
    }

    bool pointerChanged = false;  // one down/up transition per frame
    while (!mQueue.empty()) {
        const Event event = mQueue.front();
        if (event.kind == Event::Kind::Back) {
            // A second back press stops the replay, so it and everything queued behind it keep
            // their order for the next frame.
            if (mBackThisFrame) {
                break;
            }
            mBackThisFrame = true;
            mQueue.pop_front();
            continue;
        }
        if (event.kind == Event::Kind::Move) {
            mPosition = event.position;
            if (mCurrent && mCurrent->phase != TouchPhase::Ended) {
                mCurrent->deltaPosition =
                    mCurrent->deltaPosition + (event.position - mCurrent->position);
                mCurrent->position = event.position;
                // Began is left alone, so a touch that starts and moves in one frame still reads
                // as Began, with the movement in deltaPosition.
                if (mCurrent->phase == TouchPhase::Stationary) {
                    mCurrent->phase = TouchPhase::Moved;
                }
            }
            mQueue.pop_front();
            continue;
        }
        const bool isDown = event.kind == Event::Kind::Down;
        const bool held = mCurrent.has_value() && mCurrent->phase != TouchPhase::Ended;
        // Equal values mean the event changes nothing: down while held, or up while not held.
        if (isDown == held) {
            // A second press while held counts as a move; a release without press is dropped.
            if (held) {
                mQueue.front().kind = Event::Kind::Move;
                continue;
            }
            mQueue.pop_front();
            continue;
        }
        // With Down, Up queued, Down sets the flag and Up stops here, staying at the front for the
        // next frame.
        if (pointerChanged) {
            break;  // the rest waits for the next frame
        }
        pointerChanged = true;
        mPosition = event.position;
        if (isDown) {
            Touch touch;
            touch.id = 0;
            touch.phase = TouchPhase::Began;
            touch.position = touch.startPosition = event.position;
            touch.startRealTime = realTime;
            mCurrent = touch;
            mDownThisFrame = true;
        } else {
            mCurrent->deltaPosition =
                mCurrent->deltaPosition + (event.position - mCurrent->position);
            mCurrent->position = event.position;
            mCurrent->phase = TouchPhase::Ended;
            mUpThisFrame = true;
        }
        mQueue.pop_front();
    }

    mTouches.clear();
    if (mCurrent) {
        mTouches.push_back(*mCurrent);
    }
    mHeld = mCurrent.has_value() && mCurrent->phase != TouchPhase::Ended;
}

}  // namespace engine
