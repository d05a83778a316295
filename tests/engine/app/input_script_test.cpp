// The timed input script format and its replay into a world.
#include "engine/app/input_script.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/world.hpp"

namespace {

using engine::InputScript;
using Kind = engine::ScriptEvent::Kind;

// "frame:kind" for every primitive event, in frame order.
std::vector<std::string> Listing(const InputScript& script) {
    // Indexed by the integer value of the event kind, so the order must follow the enumeration,
    // and a new kind needs its name at the same position.
    static const char* names[] = {"down",   "move", "up",   "tap-path", "back",     "pause",
                                  "resume", "quit", "type", "return",   "backspace"};
    std::vector<std::string> out;
    // Frames count from 1, and the last frame is included.
    for (std::int64_t f = 1; f <= script.LastFrame(); ++f) {
        for (const auto& e : script.EventsAt(f)) {
            out.push_back(std::to_string(f) + ":" + names[static_cast<int>(e.kind)]);
        }
    }
    return out;
}

TEST(InputScriptTest, EventsSpreadOverTheirFrames) {
    // One line can give several events. A tap at 30 is a press at 30 and a release at 31, and
    // tap-path likewise adds a release one frame later. A swipe over 3 frames from 90 presses at
    // 90, moves at 91, 92 and 93, and releases at 93 after the last move.
    const auto script = InputScript::Parse(R"(# a comment line
30 tap 360 640   # press, then release next frame
45 tap-path "UI Root/Bottom Menu/BtnStore"
60 back
90 swipe 360 900 360 300 3

120 pause
150 resume
151 down 1 2
151 move 3 4
152 up 5 6
160 type "Ciao \"a\" tutti"
160 key backspace
161 key return
200 quit
)");
    ASSERT_TRUE(script);
    EXPECT_EQ(Listing(*script),
              (std::vector<std::string>{"30:down", "31:up", "45:tap-path", "46:up", "60:back",
                                        "90:down", "91:move", "92:move", "93:move", "93:up",
                                        "120:pause", "150:resume", "151:down", "151:move", "152:up",
                                        "160:type", "160:backspace", "161:return", "200:quit"}));
    // The path member also carries typed text, here with the escaped quotes resolved.
    EXPECT_EQ(script->EventsAt(160).front().path, "Ciao \"a\" tutti");
    EXPECT_EQ(script->EventsAt(45).front().path, "UI Root/Bottom Menu/BtnStore");
    // The swipe goes from y 900 to 300 in three steps of 200, so two frames after the press it is
    // at 500.
    EXPECT_EQ(script->EventsAt(92).front().position, (engine::Vec2{360, 500}));
}

TEST(InputScriptTest, BadLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The expected texts are fragments of the message. Frame 0 is refused because numbering starts
    // at 1, comment lines count towards the line number, and a swipe's length must be a whole
    // number above zero.
    const Case cases[] = {
        {"tap 1 2", "line 1: a line starts with its frame number"},
        {"0 back", "line 1: a line starts with its frame number"},
        {"# ok\n5", "line 2: an event name must follow"},
        {"5 tap 1", "line 1: \"tap\" needs two numbers"},
        {"5 tap 1 y", "line 1: \"tap\" needs two numbers"},
        {"5 swipe 1 2 3 4 0", "line 1: \"swipe\" needs"},
        {"5 swipe 1 2 3 4 2.5", "line 1: \"swipe\" needs"},
        {"5 tap-path \"UI Root", "line 1: unclosed quote"},
        {"5 tap-path", "line 1: \"tap-path\" needs one scene path"},
        {"5 back now", "line 1: \"back\" takes no arguments"},
        {"5 jump", "line 1: unknown event \"jump\""},
        {"5 type", "line 1: \"type\" needs one text"},
        {"5 type a b", "line 1: \"type\" needs one text"},
        {"5 key", "line 1: \"key\" needs one key"},
        {"5 key escape", "line 1: \"key\" needs one key"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that text left by an earlier case cannot satisfy a later
        // one.
        std::string error;
        EXPECT_FALSE(InputScript::Parse(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    }
    std::string error;
    EXPECT_FALSE(InputScript::Load("/nonexistent/script.txt", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

TEST(InputScriptTest, ReplayFeedsTheWorld) {
    engine::World world;
    engine::GameObject& root = world.CreateObject("UI Root");
    engine::GameObject& button = world.CreateObject("Btn", &root);
    // x counts from the screen centre and y points up, so 360 + 100 gives 460 and 640 + 200 gives
    // 840.
    button.SetLocalPosition({100, -200, 0});  // screen (460, 840) with the default mapping
    auto script = InputScript::Parse(
        "1 tap-path \"UI Root/Btn\"\n3 tap-path Missing\n4 pause\n5 resume\n6 quit\n");
    ASSERT_TRUE(script);

    // Apply comes before Step in each frame: it queues the input, and the step makes it visible as
    // this frame's input.
    script->Apply(1, world);
    world.Step(0.1);
    ASSERT_TRUE(world.Input().PointerDownThisFrame());
    EXPECT_EQ(world.Input().PointerPosition(), (engine::Vec2{460, 840}));
    // The script has no line for frame 2; this is the release that tap-path added.
    script->Apply(2, world);
    world.Step(0.1);
    EXPECT_TRUE(world.Input().PointerUpThisFrame());
    script->Apply(3, world);  // nothing to tap: no press, and its release does nothing
    world.Step(0.1);
    EXPECT_FALSE(world.Input().PointerDownThisFrame());
    script->Apply(4, world);
    // Pausing takes effect in Apply itself, before the next step.
    EXPECT_TRUE(world.IsPaused());
    world.Step(0.1);
    // The release belonging to the missing object would fall in this frame, and must not appear
    // without a press.
    EXPECT_FALSE(world.Input().PointerUpThisFrame());
    script->Apply(5, world);
    EXPECT_FALSE(world.IsPaused());
    script->Apply(6, world);
    EXPECT_TRUE(world.QuitRequested());
}

TEST(InputScriptTest, TypingFeedsTheWorldsTextEntry) {
    using Entry = engine::TextEntry::Kind;
    engine::World world;
    // The escapes are multi-byte UTF-8 characters. The text must come through byte for byte as a
    // single entry, not one per character or byte.
    auto script = InputScript::Parse(
        "1 type \"Caff\xC3\xA8 \xF0\x9F\x8D\x95\"\n1 key backspace\n2 key return\n");
    ASSERT_TRUE(script);
    script->Apply(1, world);
    world.Step(0.1);
    const auto& entries = world.Input().TextEntries();
    ASSERT_EQ(entries.size(), 2u);
    // Entries keep the order of the script lines within a frame, so the backspace comes after the
    // text it acts on.
    EXPECT_EQ(entries[0].kind, Entry::Text);
    EXPECT_EQ(entries[0].text, "Caff\xC3\xA8 \xF0\x9F\x8D\x95");
    EXPECT_EQ(entries[1].kind, Entry::Backspace);
    script->Apply(2, world);
    world.Step(0.1);
    ASSERT_EQ(world.Input().TextEntries().size(), 1u);
    EXPECT_EQ(world.Input().TextEntries()[0].kind, Entry::Return);
    // A step without an Apply before it brings no new input, so the previous entry must be gone.
    world.Step(0.1);
    EXPECT_TRUE(world.Input().TextEntries().empty()) << "entries last one frame";
}

}  // namespace
