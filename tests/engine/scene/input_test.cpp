// The input state: one pointer transition per frame, touch phases, the back key.
#include "engine/scene/input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::InputState;
using engine::TouchPhase;

// One frame as seen by the game: "-" no touch, else the phase and x of the touch, "+B" for back.
std::string Frame(InputState& input) {
    // The time is the same in every frame, so the results depend on the queued events alone.
    input.BeginFrame(0.0);
    std::string seen;
    if (input.Touches().empty()) {
        seen = "-";
    } else {
        const auto& touch = input.Touches().front();
        // Any phase other than these three is shown as "held", a touch that neither began, moved
        // nor ended in this frame.
        const char* phase = touch.phase == TouchPhase::Began   ? "began"
                            : touch.phase == TouchPhase::Moved ? "moved"
                            : touch.phase == TouchPhase::Ended ? "ended"
                                                               : "held";
        seen = std::string(phase) + "@" + std::to_string(static_cast<int>(touch.position.x));
    }
    if (input.BackPressed()) {
        seen += "+B";
    }
    return seen;
}

TEST(InputStateTest, EventsQueuedBetweenFramesShowInOrder) {
    struct Case {
        const char* name;
        void (*feed)(InputState&);
        // The expected text of each frame; its length also sets how many frames are run, and a
        // final "-" checks that nothing is left over.
        std::vector<std::string> frames;
    };
    const Case cases[] = {
        {"press and release in one frame show in two",
         [](InputState& in) {
             // A frame takes at most one press or release, so a quick tap is not lost: the release
             // waits for the next frame.
             in.PushPointerDown({10, 0});
             in.PushPointerUp({10, 0});
         },
         {"began@10", "ended@10", "-"}},
        {"two taps queued at once",
         [](InputState& in) {
             in.PushPointerDown({1, 0});
             in.PushPointerUp({2, 0});
             in.PushPointerDown({3, 0});
             in.PushPointerUp({4, 0});
         },
         {"began@1", "ended@2", "began@3", "ended@4", "-"}},
        {"moves coalesce into the frame's touch",
         [](InputState& in) {
             // Moves change no phase boundary, so both join the press in one frame. The touch
             // begins at the last position, 9, and with nothing queued the next frame shows it
             // held there.
             in.PushPointerDown({0, 0});
             in.PushPointerMove({5, 0});
             in.PushPointerMove({9, 0});
         },
         {"began@9", "held@9"}},
        {"release without press is dropped",
         [](InputState& in) {
             // With no touch open there is nothing to end, so no frame reports one.
             in.PushPointerUp({7, 0});
         },
         {"-", "-"}},
        {"back key once per frame",
         [](InputState& in) {
             in.PushBack();
             in.PushBack();
         },
         {"-+B", "-+B", "-"}},
    };
    for (const Case& c : cases) {
        // A fresh state for each case, since queued events and an open touch would carry over into
        // the next.
        InputState input;
        c.feed(input);
        std::vector<std::string> seen;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            seen.push_back(Frame(input));
        }
        EXPECT_EQ(seen, c.frames) << c.name;
    }
}

TEST(InputStateTest, FlagsAndStartPositionOfATouch) {
    InputState input;
    input.PushPointerDown({100, 200});
    input.BeginFrame(1.0);
    EXPECT_TRUE(input.PointerDownThisFrame());
    // In the frame of the press, down and held are both true; down lasts for this frame only.
    EXPECT_TRUE(input.PointerHeld());
    input.PushPointerMove({150, 260});
    input.BeginFrame(1.1);
    EXPECT_FALSE(input.PointerDownThisFrame());
    EXPECT_EQ(input.Touches().front().phase, TouchPhase::Moved);
    // The delta is measured from the previous frame's position: 150 - 100 = 50 and 260 - 200 = 60.
    EXPECT_EQ(input.Touches().front().deltaPosition, (engine::Vec2{50, 60}));
    input.PushPointerUp({160, 260});
    input.BeginFrame(1.2);
    EXPECT_TRUE(input.PointerUpThisFrame());
    EXPECT_FALSE(input.PointerHeld());
    // The ended touch stays listed for this one frame, with its start unchanged by the moves, so a
    // handler can still compare start and end.
    EXPECT_EQ(input.Touches().front().startPosition, (engine::Vec2{100, 200}));
    EXPECT_EQ(input.PointerPosition(), (engine::Vec2{160, 260}));
    // With no new event the ended touch leaves the list and the up flag falls.
    input.BeginFrame(1.3);
    EXPECT_EQ(input.TouchCount(), 0u);
    EXPECT_FALSE(input.PointerUpThisFrame());
}

}  // namespace
