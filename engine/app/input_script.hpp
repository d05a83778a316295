#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/geometry.hpp"

namespace engine {

class World;

// Timed input for headless (and windowed) runs, one event per line, the frame number first:
//
//     # comment (also after an event)
//     30 tap 360 640                      press at frame 30, release at frame 31
//     45 tap-path "UI Root/BottomMenu/BtnStore"
//                                         a tap on the object's screen point (resolved at 45)
//     60 back                             the back key
//     90 swipe 360 900 360 300 10         press at (360, 900), move to (360, 300) over 10
//                                         frames, release at frame 100
//     95 down 100 200 / 96 move 120 200 / 97 up 120 200
//                                         raw pointer events
//     120 pause                           the application goes to the background
//     150 resume                          and comes back
//     200 quit                            the application quits (as by the window's close)
//     210 type "Ciao, sono Mario"         keyboard text for the focused text input (UTF-8)
//     220 key return / 221 key backspace  the editing keys: submit, remove the last character
//
// Frames count from 1 (the first frame). Coordinates are screen pixels of the 720 x 1280 logical
// screen, y down. Names with blanks go in double quotes (\" and \\ inside them). Events of one
// frame apply in file order before that frame runs.
struct ScriptEvent {
    enum class Kind { Down, Move, Up, TapPath, Back, Pause, Resume, Quit, Text, Return, Backspace };
    Kind kind = Kind::Back;
    Vec2 position;
    std::string path;  // TapPath; the typed text for Text
    int line = 0;
};

class InputScript {
  public:
    // Parses the script text; empty with "line N: reason" in `error` on the first bad line.
    static std::optional<InputScript> Parse(std::string_view text, std::string* error = nullptr);
    // Reads and parses a file ("FILE: line N: reason" on error).
    static std::optional<InputScript> Load(const std::string& file, std::string* error = nullptr);

    // The primitive events of one frame (taps and swipes already spread over their frames).
    const std::vector<ScriptEvent>& EventsAt(std::int64_t frame) const;
    std::int64_t LastFrame() const;
    std::size_t EventCount() const;

    // Feeds the events of `frame` into the world: pointer and back events into its input state,
    // pause/resume through World::SetPaused, quit through World::RequestQuit, typed text and the
    // editing keys into its text entry (as the window's keyboard). A tap-path on an
    // object that does not exist (or is inactive) is skipped with a warning; its release then
    // does nothing either.
    void Apply(std::int64_t frame, World& world);

  private:
    void Add(std::int64_t frame, ScriptEvent event) { mEvents[frame].push_back(std::move(event)); }
    std::map<std::int64_t, std::vector<ScriptEvent>> mEvents;
    std::optional<Vec2> mTapPathPoint;  // where the last tap-path pressed, for its release
};

}  // namespace engine
