#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/geometry.hpp"

namespace engine {

enum class TouchPhase {
    Began,       // went down this frame
    Moved,       // held and moved this frame
    Stationary,  // held without moving
    Ended,       // went up this frame (the touch is gone next frame)
};

struct Touch {
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;       // screen pixels (logical 720 x 1280 space), y down
    Vec2 startPosition;  // where it went down
    Vec2 deltaPosition;  // movement since the last frame
    double startRealTime = 0.0;
};

// One piece of keyboard text entry: typed text (UTF-8), or one of the editing keys.
struct TextEntry {
    enum class Kind { Text, Backspace, Return };
    Kind kind = Kind::Text;
    std::string text;  // Text only
};

// The pointer and key state the game reads during a frame. The window loop and the script player
// feed the same events; they are queued and applied in the input step at the start of the next
// frame. The mouse is one touch (id 0). A pointer changes between down and up at most once per
// frame: a press and release queued for the same frame show as a touch that began in one frame
// and ended in the next, so every tap is seen.
class InputState {
  public:
    // ---- Feeding ----------------------------------------------------------------------------
    void PushPointerDown(Vec2 screenPosition);
    void PushPointerMove(Vec2 screenPosition);
    void PushPointerUp(Vec2 screenPosition);
    void PushBack();
    // Keyboard text entry for the focused text input: typed text (UTF-8) and the editing keys.
    // All entries queued before a frame show in that frame, in order.
    void PushText(std::string utf8);
    void PushTextKey(TextEntry::Kind key);
    // Drops queued events and the current touch.
    void Clear();

    // Applies the queued events for a new frame (World::Step calls this in its input step).
    void BeginFrame(double realTime);

    // ---- Reading -----------------------------------------------------------------------------
    // Touches this frame: a held touch, or one that began or ended this frame.
    const std::vector<Touch>& Touches() const { return mTouches; }
    std::size_t TouchCount() const { return mTouches.size(); }

    bool PointerDownThisFrame() const { return mDownThisFrame; }
    bool PointerUpThisFrame() const { return mUpThisFrame; }
    // Down now (began or held, not ended this frame).
    bool PointerHeld() const { return mHeld; }
    // The last known pointer position (also while not pressed).
    Vec2 PointerPosition() const { return mPosition; }
    // The back key (Escape, Backspace, phone back) went down this frame.
    bool BackPressed() const { return mBackThisFrame; }
    // The text entry of this frame, in the order it was typed.
    const std::vector<TextEntry>& TextEntries() const { return mTextEntries; }

  private:
    struct Event {
        enum class Kind { Down, Move, Up, Back } kind;
        Vec2 position;
    };
    std::deque<Event> mQueue;
    std::vector<TextEntry> mTextQueue;
    std::vector<TextEntry> mTextEntries;
    std::vector<Touch> mTouches;
    std::optional<Touch> mCurrent;  // the mouse touch while held
    Vec2 mPosition;
    bool mDownThisFrame = false;
    bool mUpThisFrame = false;
    bool mHeld = false;
    bool mBackThisFrame = false;
};

}  // namespace engine
