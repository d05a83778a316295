/*
 * Turns a text script into input that a run can replay frame by frame. Parse splits the text into
 * lines and words and stores primitive events in a map keyed by frame, so taps and swipes are
 * already broken into presses, moves and releases. Apply pushes the events of one frame into the
 * world in stored order. A tap-path finds its point only during Apply and keeps it in
 * mTapPathPoint for the release one frame later, so frames must be applied in ascending order.
 */
#include "engine/app/input_script.hpp"

#include <charconv>
#include <cmath>

#include "engine/scene/world.hpp"
#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"

namespace engine {

namespace {

// Splits one line into words: blanks separate, "..." quotes (with \" and \\), '#' ends the line.
bool Tokenize(std::string_view line, std::vector<std::string>& words, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // '\r' counts as a blank, so lines with CRLF endings do not carry it into their last word.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // A quoted word may be empty, which is why the events that need a path or a text test
            // for that. The word ends at the closing quote, so a character right after it starts a
            // new word.
            std::string word;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                // A backslash escapes only a quote or another backslash. Before anything else, or
                // at the end of the line, it stays in the word as typed.
                if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    word.push_back(line[i++]);
                } else if (d == '"') {
                    closed = true;
                    break;
                } else {
                    word.push_back(d);
                }
            }
            if (!closed) {
                error = "unclosed quote";
                return false;
            }
            words.push_back(std::move(word));
        } else {
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '#') {
                ++i;
            }
            words.emplace_back(line.substr(start, i - start));
        }
    }
    return true;
}

// from_chars also reads "inf" and "nan", hence the finite test. Comparing ptr with the end refuses
// trailing characters, as in "12px".
bool ToNumber(const std::string& word, float& out) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// The number must use up the whole word: "30.5" fails because reading stops at the point. A value
// too big for 64 bits fails through ec.
bool ToInteger(const std::string& word, std::int64_t& out) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, out);
    return ec == std::errc() && ptr == end;
}

}  // namespace

std::optional<InputScript> InputScript::Parse(std::string_view text, std::string* error) {
    InputScript script;
    int lineNumber = 0;
    auto fail = [&](const std::string& reason) -> std::optional<InputScript> {
        if (error != nullptr) {
            *error = "line " + std::to_string(lineNumber) + ": " + reason;
        }
        return std::nullopt;
    };
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        // The last line may lack its newline: find then gives npos, the line takes the rest, and
        // the emptied text ends the loop.
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        ++lineNumber;

        std::vector<std::string> words;
        std::string reason;
        if (!Tokenize(line, words, reason)) {
            return fail(reason);
        }
        if (words.empty()) {
            continue;
        }
        std::int64_t frame = 0;
        if (!ToInteger(words[0], frame) || frame < 1) {
            return fail("a line starts with its frame number (1 or more), not \"" + words[0] +
                        "\"");
        }
        if (words.size() < 2) {
            return fail("an event name must follow the frame number");
        }
        const std::string& name = words[1];
        const std::size_t argc = words.size() - 2;
        // Succeeds only with the exact argument count and finite numbers. After a failure `out`
        // may be partly filled and must not be used.
        auto numbers = [&](std::size_t count, std::vector<float>& out) {
            if (argc != count) {
                return false;
            }
            out.resize(count);
            for (std::size_t k = 0; k < count; ++k) {
                if (!ToNumber(words[2 + k], out[k])) {
                    return false;
                }
            }
            return true;
        };
        std::vector<float> n;
        ScriptEvent event;
        event.line = lineNumber;
        if (name == "tap" || name == "down" || name == "move" || name == "up") {
            if (!numbers(2, n)) {
                return fail("\"" + name + "\" needs two numbers: x y");
            }
            event.position = {n[0], n[1]};
            if (name == "tap") {
                event.kind = ScriptEvent::Kind::Down;
                script.Add(frame, event);
                event.kind = ScriptEvent::Kind::Up;
                script.Add(frame + 1, event);
            } else {
                event.kind = name == "down"   ? ScriptEvent::Kind::Down
                             : name == "move" ? ScriptEvent::Kind::Move
                                              : ScriptEvent::Kind::Up;
                script.Add(frame, event);
            }
        } else if (name == "tap-path") {
            if (argc != 1 || words[2].empty()) {
                return fail("\"tap-path\" needs one scene path (quote it when it has blanks)");
            }
            event.kind = ScriptEvent::Kind::TapPath;
            event.path = words[2];
            script.Add(frame, event);
            // A path on a release marks it as belonging to a tap-path. Its position stays unused,
            // since the pressed point is known only when the script runs.
            ScriptEvent release;
            release.kind = ScriptEvent::Kind::Up;
            release.path = words[2];  // released where the tap-path pressed
            release.line = lineNumber;
            script.Add(frame + 1, release);
        } else if (name == "swipe") {
            // numbers must run first, because n[4] exists only after it succeeds. The floor test
            // refuses a fraction such as 2.5 frames.
            if (!numbers(5, n) || n[4] < 1.0f || std::floor(n[4]) != n[4]) {
                return fail("\"swipe\" needs x1 y1 x2 y2 and a whole number of frames (1 or more)");
            }
            const auto steps = static_cast<std::int64_t>(n[4]);
            const Vec2 from{n[0], n[1]};
            const Vec2 to{n[2], n[3]};
            event.kind = ScriptEvent::Kind::Down;
            event.position = from;
            script.Add(frame, event);
            // k starts at 1 because the press already stands at `from`. For "90 swipe 360 900 360
            // 300 10", k = 5 gives t = 0.5 and a move to (360, 600) at frame 95, and k = 10 gives
            // t = 1, the end point at frame 100.
            for (std::int64_t k = 1; k <= steps; ++k) {
                const float t = static_cast<float>(k) / static_cast<float>(steps);
                event.kind = ScriptEvent::Kind::Move;
                event.position = from + (to - from) * t;
                script.Add(frame + k, event);
            }
            // Stored after the last move of the same frame, so the pointer reaches the end point
            // before it is released.
            event.kind = ScriptEvent::Kind::Up;
            event.position = to;
            script.Add(frame + steps, event);
        } else if (name == "back" || name == "pause" || name == "resume" || name == "quit") {
            if (argc != 0) {
                return fail("\"" + name + "\" takes no arguments");
            }
            event.kind = name == "back"     ? ScriptEvent::Kind::Back
                         : name == "pause"  ? ScriptEvent::Kind::Pause
                         : name == "resume" ? ScriptEvent::Kind::Resume
                                            : ScriptEvent::Kind::Quit;
            script.Add(frame, event);
        } else if (name == "type") {
            if (argc != 1 || words[2].empty()) {
                return fail("\"type\" needs one text (quote it when it has blanks)");
            }
            event.kind = ScriptEvent::Kind::Text;
            // The typed text travels in `path`, the event's only string field.
            event.path = words[2];
            script.Add(frame, event);
        } else if (name == "key") {
            if (argc != 1 || (words[2] != "return" && words[2] != "backspace")) {
                return fail("\"key\" needs one key: return or backspace");
            }
            event.kind =
                words[2] == "return" ? ScriptEvent::Kind::Return : ScriptEvent::Kind::Backspace;
            script.Add(frame, event);
        } else {
            return fail("unknown event \"" + name +
                        "\" (tap, tap-path, swipe, down, move, up, back, pause, resume, quit, "
                        "type, key)");
        }
    }
    return script;
}

std::optional<InputScript> InputScript::Load(const std::string& file, std::string* error) {
    std::string reason;
    auto text = ReadAllText(file, &reason);
    if (!text) {
        if (error != nullptr) {
            *error = "cannot read the script: " + reason;
        }
        return std::nullopt;
    }
    auto script = Parse(*text, &reason);
    if (!script && error != nullptr) {
        *error = file + ": " + reason;
    }
    return script;
}

// The shared empty vector gives frames without events something to refer to, and find looks a
// frame up without adding an entry for it.
const std::vector<ScriptEvent>& InputScript::EventsAt(std::int64_t frame) const {
    static const std::vector<ScriptEvent> kNone;
    auto it = mEvents.find(frame);
    return it != mEvents.end() ? it->second : kNone;
}

// The map is sorted by frame, so its last key is the answer. Frames added by expansion count: a
// lone tap at 30 gives 31. An empty script gives 0, below the first valid frame.
std::int64_t InputScript::LastFrame() const {
    return mEvents.empty() ? 0 : mEvents.rbegin()->first;
}

// Counts stored primitives, not script lines: a tap adds 2, and a swipe over 10 frames adds 12
// (press, 10 moves, release).
std::size_t InputScript::EventCount() const {
    std::size_t count = 0;
    for (const auto& [frame, events] : mEvents) {
        count += events.size();
    }
    return count;
}

void InputScript::Apply(std::int64_t frame, World& world) {
    for (const ScriptEvent& event : EventsAt(frame)) {
        InputState& input = world.Input();
        switch (event.kind) {
            case ScriptEvent::Kind::Down:
                input.PushPointerDown(event.position);
                break;
            case ScriptEvent::Kind::Move:
                input.PushPointerMove(event.position);
                break;
            case ScriptEvent::Kind::Up:
                // Only the release of a tap-path has a path. Its point is cleared after use, and
                // it is empty when the press was skipped, so then no release is pushed.
                if (!event.path.empty()) {
                    if (mTapPathPoint) {
                        input.PushPointerUp(*mTapPathPoint);
                        mTapPathPoint.reset();
                    }
                } else {
                    input.PushPointerUp(event.position);
                }
                break;
            case ScriptEvent::Kind::TapPath: {
                // Forgets an earlier point first; otherwise, after a failed lookup, this tap's
                // release could fire at the place of an older press.
                mTapPathPoint.reset();
                GameObject* target = world.FindObject(event.path);
                std::optional<Vec2> point;
                if (target != nullptr) {
                    point = world.ScreenPointOf(*target);
                }
                if (!point) {
                    LogWarning("script line " + std::to_string(event.line) +
                               ": no active object \"" + event.path + "\" to tap at frame " +
                               std::to_string(frame));
                    // Leaves only the switch, so the remaining events of the frame still apply.
                    break;
                }
                mTapPathPoint = point;
                input.PushPointerDown(*point);
                break;
            }
            case ScriptEvent::Kind::Back:
                input.PushBack();
                break;
            case ScriptEvent::Kind::Pause:
                world.SetPaused(true);
                break;
            case ScriptEvent::Kind::Resume:
                world.SetPaused(false);
                break;
            case ScriptEvent::Kind::Quit:
                world.RequestQuit();
                break;
            case ScriptEvent::Kind::Text:
                input.PushText(event.path);
                break;
            case ScriptEvent::Kind::Return:
                input.PushTextKey(TextEntry::Kind::Return);
                break;
            case ScriptEvent::Kind::Backspace:
                input.PushTextKey(TextEntry::Kind::Backspace);
                break;
        }
    }
}

}  // namespace engine
