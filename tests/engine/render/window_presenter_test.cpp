/*
 * Checks how a picture of fixed logical size is fitted into a window, and how window input comes
 * back as engine events. The letterbox tests are plain arithmetic and need no display. The fixture
 * tests create a real presenter, push SDL events into the queue and read them back through
 * PollEvents, and they are skipped where no display can be opened.
 */
#include "engine/render/window_presenter.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace engine {
namespace {

TEST(Letterbox, KeepsTheAspectAndCentres) {
    struct Case {
        SizeI window;
        RectI expected;
    };
    // The smaller of the two side ratios sets the scale and the rest is split into bars. For
    // 1920x1080 the scale is 1080 / 1280 = 0.84375, so the width is 607.5, cut to 607, and the
    // left bar is (1920 - 607) / 2, cut to 656. A window with a zero side gives an empty
    // rectangle.
    for (const Case& c : {
             Case{{720, 1280}, {0, 0, 720, 1280}},
             Case{{360, 640}, {0, 0, 360, 640}},
             Case{{1440, 1280}, {360, 0, 720, 1280}},  // bars left and right
             Case{{720, 2560}, {0, 640, 720, 1280}},   // bars top and bottom
             Case{{1920, 1080}, {656, 0, 607, 1080}},  // landscape desktop
             Case{{0, 600}, {0, 0, 0, 0}},
         }) {
        SCOPED_TRACE(c.window.width);
        EXPECT_EQ(WindowPresenter::LetterboxRect(c.window, WindowPresenter::kLogicalSize),
                  c.expected);
    }
}

TEST(Letterbox, MapsWindowPositionsToLogicalOnes) {
    const SizeI logical = WindowPresenter::kLogicalSize;
    struct Case {
        SizeI window;
        Vec2 position;
        Vec2 expected;
    };
    // Subtract the bar, then divide by the scale: at 360x640 the scale is 0.5, so 180 becomes 360;
    // at 1440x1280 the bar is 360 wide, so 1080 becomes 720. Results are not clamped to the
    // picture.
    for (const Case& c : {
             Case{{360, 640}, {180, 320}, {360, 640}}, Case{{1440, 1280}, {360, 0}, {0, 0}},
             Case{{1440, 1280}, {1080, 1280}, {720, 1280}},
             Case{{1440, 1280}, {0, 100}, {-360, 100}},  // in the bar: outside the picture
         }) {
        EXPECT_EQ(WindowPresenter::WindowToLogical(c.position, c.window, logical), c.expected);
    }
}

// The tests run with SDL's dummy video driver: a window without a screen.
class PresenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before SDL video starts. With overwrite 0, a driver already chosen in the
        // environment stays in force.
        setenv("SDL_VIDEODRIVER", "dummy", /*overwrite=*/0);
        std::string reason;
        if (!WindowPresenter::IsDisplayAvailable(&reason)) {
            // A skip or a failed ASSERT in SetUp keeps the test body from running, so the bodies
            // can use mPresenter without a null check.
            GTEST_SKIP() << reason;
        }
        std::string error;
        mPresenter =
            WindowPresenter::Create("pallamore test", WindowPresenter::kLogicalSize, &error);
        ASSERT_NE(mPresenter, nullptr) << error;
        mPresenter->PollEvents();  // drop the window's own start-up events
    }
    void Push(SDL_Event event) {
        event.common.timestamp = SDL_GetTicks();
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    std::unique_ptr<WindowPresenter> mPresenter;
};

TEST_F(PresenterTest, PresentsFramesOfAnySize) {
    mPresenter->Present(Image(720, 1280, colors::kRed));
    mPresenter->Present(Image(10, 10, colors::kBlue));
    // Nothing can be read back from Present, so these calls only have to return, even for an image
    // without pixels.
    mPresenter->Present(Image());
}

TEST_F(PresenterTest, TranslatesSystemEventsIntoEngineEvents) {
    const int w = mPresenter->WindowSize().width;
    const int h = mPresenter->WindowSize().height;
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    // The window's middle maps to the picture's middle at any window size, so the test need not
    // know the real size.
    e.button.x = w / 2;
    e.button.y = h / 2;
    Push(e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    Push(e);
    e.key.keysym.sym = SDLK_AC_BACK;
    Push(e);
    e.key.keysym.sym = SDLK_a;  // not a back key
    Push(e);
    // SDL_Event is a union; clearing it keeps bytes of the key event out of the window event.
    e = SDL_Event{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(e);
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;  // still the same pause
    Push(e);
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Push(e);
    e = SDL_Event{};
    e.type = SDL_QUIT;
    Push(e);

    const std::vector<InputEvent> events = mPresenter->PollEvents();
    std::vector<InputEvent::Kind> kinds;
    for (const InputEvent& event : events) {
        kinds.push_back(event.kind);
    }
    using K = InputEvent::Kind;
    // Eight events go in and six come out: the 'a' key gives nothing, and losing focus and then
    // being minimized makes one Pause.
    EXPECT_EQ(kinds,
              (std::vector<K>{K::PointerDown, K::Back, K::Back, K::Pause, K::Resume, K::Quit}));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].button, 1);
    // The tolerance covers the halved integer window size and the rounding of the scale.
    EXPECT_NEAR(events[0].position.x, 360.0f, 2.0f);
    EXPECT_NEAR(events[0].position.y, 640.0f, 2.0f);
}

}  // namespace
}  // namespace engine
