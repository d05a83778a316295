#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/geometry.hpp"
#include "engine/render/image.hpp"

namespace engine {

// An input event in engine terms (no SDL types).
struct InputEvent {
    enum class Kind {
        PointerDown,  // mouse button / touch pressed
        PointerUp,
        PointerMove,  // movement, pressed or not (see `pressed`)
        Back,         // Escape, Backspace or the phone back key
        Quit,         // window closed or the system asks to quit
        Pause,        // window lost focus or was minimised
        Resume,       // window gained focus again
        Text,         // keyboard text (UTF-8 in `text`), only while text input is on
        Return,       // the Return / Enter key
        Backspace,    // Backspace while text input is on (otherwise it is Back)
    };
    Kind kind = Kind::PointerMove;
    Vec2 position;         // pointer kinds: LOGICAL coordinates (may lie outside when letterboxed)
    int button = 0;        // pointer down/up: 1 left, 2 middle, 3 right
    bool pressed = false;  // PointerMove: the left button is held
    std::string text;      // Text
};

// The game window: portrait, a fixed logical size (720 x 1280 by default) scaled to fit the
// window and letterboxed; each frame a canvas image of the logical size is presented through a
// streaming texture. Main thread only.
class WindowPresenter {
  public:
    static constexpr SizeI kLogicalSize{720, 1280};

    // True when a video display can be opened (SDL video starts and reports a display). On false
    // `reason` says why, for a clear message ("no display: ..., run with --headless").
    static bool IsDisplayAvailable(std::string* reason = nullptr);

    // Opens the window, sized to fit the desktop. Empty on failure with the reason in `error`.
    static std::unique_ptr<WindowPresenter> Create(std::string_view title,
                                                   SizeI logicalSize = kLogicalSize,
                                                   std::string* error = nullptr);
    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    SizeI LogicalSize() const { return mLogical; }
    // The window's current size in window coordinates (those of pointer positions).
    SizeI WindowSize() const;

    // Shows `frame` (expected to have the logical size; another size is scaled in as well).
    void Present(const Image& frame);

    // All events that arrived since the last call, in order.
    std::vector<InputEvent> PollEvents();

    // Keyboard text input (SDL's text events, the on-screen keyboard): on while a text field has
    // the focus. Switching to the state it already has does nothing.
    void SetTextInput(bool on);

    // Where a logical-size picture goes inside a window of `window` pixels: the largest
    // aspect-preserving rectangle, centred.
    static RectI LetterboxRect(SizeI window, SizeI logical);
    // A window position mapped to logical coordinates through that rectangle.
    static Vec2 WindowToLogical(Vec2 windowPosition, SizeI window, SizeI logical);

  private:
    struct Impl;
    explicit WindowPresenter(std::unique_ptr<Impl> impl, SizeI logical);
    std::unique_ptr<Impl> mImpl;
    SizeI mLogical;
};

}  // namespace engine
