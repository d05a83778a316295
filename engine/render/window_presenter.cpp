/*
 * Opens an SDL window, shows finished frames in it and turns SDL events into the engine's input
 * events. Create sets up the video system, window and renderer, and Impl owns them until the
 * presenter goes. Present copies a frame into a streaming texture and draws it scaled into the
 * rectangle from LetterboxRect. PollEvents sends pointer positions back through the same
 * rectangle, so clicks match what is drawn. The text input flag set by SetTextInput also decides
 * how PollEvents reads Backspace and typed text.
 */
#include "engine/render/window_presenter.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/system/log.hpp"

namespace engine {

// Owns the SDL objects and one reference to the video subsystem. Make one only after
// SDL_InitSubSystem has succeeded, because the destructor gives that reference back.
struct WindowPresenter::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SizeI textureSize;
    bool paused = false;     // Pause sent, Resume not yet
    bool textInput = false;  // SDL text input on (SetTextInput)

    // Goes in reverse order of creation: destroying a renderer also frees its textures, so the
    // texture has to go first. The null checks let a half-finished Create clean up through here.
    ~Impl() {
        if (texture != nullptr) {
            SDL_DestroyTexture(texture);
        }
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// Opens and closes the video system on its own. SDL counts these calls, so a presenter that is
// already open keeps its subsystem.
bool WindowPresenter::IsDisplayAvailable(std::string* reason) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (reason != nullptr) {
            *reason = std::string("cannot open the video system: ") + SDL_GetError();
        }
        return false;
    }
    // The count is negative on failure, hence the tests against 1 and not 0. It is kept in a
    // variable because the subsystem is closed before the answer is returned.
    const int displays = SDL_GetNumVideoDisplays();
    if (displays < 1 && reason != nullptr) {
        *reason = std::string("no video display found: ") + SDL_GetError();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return displays >= 1;
}

WindowPresenter::WindowPresenter(std::unique_ptr<Impl> impl, SizeI logical)
    : mImpl(std::move(impl)), mLogical(logical) {}

// Defined here, where Impl is a complete type, as unique_ptr needs that to delete it.
WindowPresenter::~WindowPresenter() = default;

std::unique_ptr<WindowPresenter> WindowPresenter::Create(std::string_view title, SizeI logical,
                                                         std::string* error) {
    // Stores the message if the caller wants one and yields the null pointer that Create returns
    // on failure.
    auto fail = [error](std::string message) {
        if (error != nullptr) {
            *error = std::move(message);
        }
        return nullptr;
    };
    // Checked before anything is opened, and needed because the sizes are divisors further down.
    if (logical.width <= 0 || logical.height <= 0) {
        return fail("bad logical size");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return fail(std::string("cannot open the video system: ") + SDL_GetError());
    }
    // From here on an early return closes whatever has been opened, through Impl's destructor.
    auto impl = std::make_unique<Impl>();
    // Fit the portrait picture into 90% of the usable desktop.
    int width = logical.width;
    int height = logical.height;
    // If the usable bounds cannot be read, the window keeps the logical size.
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // The 1.0 keeps the window from growing past the logical size. A 720 x 1280 picture on a
        // usable 1920 x 1000 gives factors 2.4 and 0.703125, so the window becomes 506 x 900.
        const double scale =
            std::min({1.0, usable.w * 0.9 / logical.width, usable.h * 0.9 / logical.height});
        width = std::max(1, static_cast<int>(std::lround(logical.width * scale)));
        height = std::max(1, static_cast<int>(std::lround(logical.height * scale)));
    }
    // A string_view need not end in a zero, which SDL expects of the title.
    const std::string name(title);
    // With high DPI allowed, the window size and the renderer's output in pixels can differ.
    // Present therefore measures the output, while PollEvents measures the window, the space mouse
    // events use.
    impl->window = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (impl->window == nullptr) {
        return fail(std::string("cannot open a window: ") + SDL_GetError());
    }
    // Without a real screen (the dummy and offscreen drivers) only the software renderer makes
    // sense; probing the GPU ones there loads graphics drivers for nothing.
    const std::string driver =
        SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    // With vsync, presenting may wait for the screen's refresh and so paces the caller.
    if (driver != "dummy" && driver != "offscreen") {
        impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_PRESENTVSYNC);
    }
    // Reached both when the accelerated renderer was skipped and when it could not be created.
    if (impl->renderer == nullptr) {
        impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (impl->renderer == nullptr) {
        return fail(std::string("cannot create a renderer: ") + SDL_GetError());
    }
    // SDL reads this hint when a texture is created, so it has to be set before the first Present
    // makes one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The desktop video system starts with text input on; it stays off until a field has focus.
    SDL_StopTextInput();
    return std::unique_ptr<WindowPresenter>(new WindowPresenter(std::move(impl), logical));
}

// The largest centred rectangle with the picture's proportions. A 1920 x 1080 window and a 720 x
// 1280 picture give a width of 777600 / 1280 = 607 and a left edge of 656, at full height.
RectI WindowPresenter::LetterboxRect(SizeI window, SizeI logical) {
    if (window.width <= 0 || window.height <= 0 || logical.width <= 0 || logical.height <= 0) {
        return RectI{0, 0, 0, 0};
    }
    // Compare aspect ratios exactly with integers.
    const long long wl = static_cast<long long>(window.width) * logical.height;
    const long long lw = static_cast<long long>(logical.width) * window.height;
    int w = window.width;
    int h = window.height;
    if (wl > lw) {
        // Window wider than the picture: bars left and right.
        w = static_cast<int>((static_cast<long long>(logical.width) * window.height) /
                             logical.height);
    } else if (wl < lw) {
        h = static_cast<int>((static_cast<long long>(logical.height) * window.width) /
                             logical.width);
    }
    return RectI{(window.width - w) / 2, (window.height - h) / 2, w, h};
}

// Undoes the letterbox: in a 720 x 1600 window a 720 x 1280 picture starts at y = 160, so y = 800
// maps to 640. Points on the bars are not clamped, so y = 100 gives -60 and callers must expect
// values outside the picture.
Vec2 WindowPresenter::WindowToLogical(Vec2 position, SizeI window, SizeI logical) {
    const RectI box = LetterboxRect(window, logical);
    // Without a rectangle there is no scale to divide by, so the position goes back as it came.
    if (box.IsEmpty()) {
        return position;
    }
    return Vec2{(position.x - static_cast<float>(box.x)) * static_cast<float>(logical.width) /
                    static_cast<float>(box.width),
                (position.y - static_cast<float>(box.y)) * static_cast<float>(logical.height) /
                    static_cast<float>(box.height)};
}

SizeI WindowPresenter::WindowSize() const {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(mImpl->window, &w, &h);
    return SizeI{w, h};
}

void WindowPresenter::Present(const Image& frame) {
    if (frame.IsEmpty()) {
        return;
    }
    Impl& impl = *mImpl;
    // The texture is kept between frames and made anew only when the frame size changes.
    if (impl.texture == nullptr || impl.textureSize != frame.Size()) {
        if (impl.texture != nullptr) {
            SDL_DestroyTexture(impl.texture);
        }
        impl.texture =
            SDL_CreateTexture(impl.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                              frame.Width(), frame.Height());
        // The pointer is null after a failure, so the next call tries again. The size is stored
        // only on success.
        if (impl.texture == nullptr) {
            LogError(std::string("cannot create the frame texture: ") + SDL_GetError());
            return;
        }
        impl.textureSize = frame.Size();
    }
    void* pixels = nullptr;
    int pitch = 0;
    // SDL chooses the pitch of the locked memory, which may differ from the frame's, so rows are
    // copied one at a time.
    if (SDL_LockTexture(impl.texture, nullptr, &pixels, &pitch) == 0) {
        for (int y = 0; y < frame.Height(); ++y) {
            std::memcpy(static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch,
                        frame.Data() +
                            static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.Pitch()),
                        static_cast<std::size_t>(frame.Pitch()));
        }
        SDL_UnlockTexture(impl.texture);
    }
    int outW = 0;
    int outH = 0;
    // Measured for each frame, so a resized window needs no event handling here.
    SDL_GetRendererOutputSize(impl.renderer, &outW, &outH);
    const RectI box = LetterboxRect(SizeI{outW, outH}, mLogical);
    SDL_SetRenderDrawColor(impl.renderer, 0, 0, 0, 255);
    // Clears the whole output, which also paints the bars black; the copy below covers only the
    // picture's rectangle.
    SDL_RenderClear(impl.renderer);
    const SDL_Rect dst{box.x, box.y, box.width, box.height};
    SDL_RenderCopy(impl.renderer, impl.texture, nullptr, &dst);
    SDL_RenderPresent(impl.renderer);
}

void WindowPresenter::SetTextInput(bool on) {
    // Calls that change nothing return early, so this may be called on every frame without
    // restarting SDL's text input.
    if (on == mImpl->textInput) {
        return;
    }
    mImpl->textInput = on;
    if (on) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

// Empties SDL's queue and returns the events in the order they came. Event types not handled below
// are dropped.
std::vector<InputEvent> WindowPresenter::PollEvents() {
    std::vector<InputEvent> events;
    // Read once, so the positions of one call are all mapped with the same window size.
    const SizeI window = WindowSize();
    auto pointer = [&](InputEvent::Kind kind, int x, int y) {
        InputEvent e;
        e.kind = kind;
        e.position =
            WindowToLogical(Vec2{static_cast<float>(x), static_cast<float>(y)}, window, mLogical);
        return e;
    };
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                events.push_back(InputEvent{InputEvent::Kind::Quit, {}, 0, false, {}});
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                InputEvent e =
                    pointer(event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::PointerDown
                                                              : InputEvent::Kind::PointerUp,
                            event.button.x, event.button.y);
                // SDL's own button number is passed on as it is.
                e.button = event.button.button;
                events.push_back(e);
                break;
            }
            case SDL_MOUSEMOTION: {
                InputEvent e =
                    pointer(InputEvent::Kind::PointerMove, event.motion.x, event.motion.y);
                // Tells a drag from a plain move: only the left button counts.
                e.pressed = (event.motion.state & SDL_BUTTON_LMASK) != 0;
                events.push_back(e);
                break;
            }
            case SDL_KEYDOWN: {
                const SDL_Keycode key = event.key.keysym.sym;
                // Tested first, so that while a field is being edited Backspace deletes text and
                // does not also go back. Without text input the same key falls through to Back,
                // where held repeats are ignored.
                if (mImpl->textInput && key == SDLK_BACKSPACE) {
                    // Editing: a held Backspace repeats.
                    events.push_back(InputEvent{InputEvent::Kind::Backspace, {}, 0, false, {}});
                } else if (event.key.repeat == 0 && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) {
                    events.push_back(InputEvent{InputEvent::Kind::Return, {}, 0, false, {}});
                } else if (event.key.repeat == 0 &&
                           (key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK)) {
                    events.push_back(InputEvent{InputEvent::Kind::Back, {}, 0, false, {}});
                }
                break;
            }
            case SDL_TEXTINPUT:
                // Text that arrives while text input is off is dropped.
                if (mImpl->textInput) {
                    events.push_back(
                        InputEvent{InputEvent::Kind::Text, {}, 0, false, event.text.text});
                }
                break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED:
                        // Minimizing can bring both of these events. The flag lets only the first
                        // send Pause, so the receiver sees Pause and Resume strictly in turn.
                        if (!mImpl->paused) {
                            mImpl->paused = true;
                            events.push_back(InputEvent{InputEvent::Kind::Pause, {}, 0, false, {}});
                        }
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED:
                        // Gaining focus without an earlier Pause, as when the window first opens,
                        // sends nothing.
                        if (mImpl->paused) {
                            mImpl->paused = false;
                            events.push_back(
                                InputEvent{InputEvent::Kind::Resume, {}, 0, false, {}});
                        }
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
    return events;
}

}  // namespace engine
