/*
 * Turns the argument list into an AppOptions value or one error message, and builds the usage
 * text. ParseAppOptions walks the list once and stops at the first mistake; an option that needs a
 * value also consumes the argument after it. The rule that ties two options together is checked
 * after the walk, so their order does not matter. A repeated option keeps its last value.
 */
#include "engine/app/options.hpp"

#include <charconv>

namespace engine {

namespace {

// Accepts the text only when the number uses it up entirely. "60s" fails because ptr stops at the
// 's', a value too large for T fails through ec, and "-1" fails for an unsigned T such as the
// seed's.
template <typename T>
bool ParseInteger(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace

ParsedOptions ParseAppOptions(const std::vector<std::string>& arguments) {
    AppOptions options;
    auto fail = [](std::string message) { return ParsedOptions{std::nullopt, std::move(message)}; };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Moves i on to the value, so the loop does not read it again as an option. The value is
        // taken whatever it looks like, even when it starts with "--"; only the end of the list
        // makes this fail.
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                return false;
            }
            out = arguments[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a bad option later in the list still gives an error.
            options.help = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--frames") {
            // value must run first, since it fills `text`. A given 0 is refused because 0 in the
            // options means no limit.
            if (!value(text) || !ParseInteger(text, options.frames) || options.frames < 1) {
                return fail("--frames needs a whole number of frames (1 or more)");
            }
        } else if (arg == "--screenshot") {
            if (!value(text) || text.empty()) {
                return fail("--screenshot needs a file name");
            }
            options.screenshot = text;
        } else if (arg == "--data-dir") {
            if (!value(text) || text.empty()) {
                return fail("--data-dir needs a folder");
            }
            options.dataDir = text;
        } else if (arg == "--seed") {
            // Read into a local and stored only on success. options.seed is optional, so a seed of
            // 0 differs from no seed.
            std::uint64_t seed = 0;
            if (!value(text) || !ParseInteger(text, seed)) {
                return fail("--seed needs a non-negative whole number");
            }
            options.seed = seed;
        } else if (arg == "--now") {
            if (!value(text)) {
                return fail("--now needs a date and time \"yyyy-MM-dd HH:mm:ss\"");
            }
            auto parsed = LocalDateTime::Parse(text);
            if (!parsed) {
                return fail("--now: \"" + text +
                            "\" is not a date and time \"yyyy-MM-dd HH:mm:ss\"");
            }
            options.now = *parsed;
        } else if (arg == "--script") {
            if (!value(text) || text.empty()) {
                return fail("--script needs a file name");
            }
            options.script = text;
        } else if (arg == "--scene") {
            if (!value(text) || text.empty()) {
                return fail("--scene needs a scene name");
            }
            options.scene = text;
        } else {
            return fail("unknown option \"" + arg + "\" (see --help)");
        }
    }
    // frames is 0 here only when --frames was not given, since a given value is at least 1. Asking
    // for help lifts the requirement.
    if (options.headless && !options.help && options.frames == 0) {
        return fail("--headless needs --frames N");
    }
    return ParsedOptions{options, {}};
}

std::string AppHelpText(const std::string& programName, const std::string& defaultScene) {
    return "Usage: " + programName +
           " [options]\n"
           "\n"
           "Runs the game in a window (720 x 1280 portrait, scaled to fit), or headless.\n"
           "\n"
           "Options:\n"
           "  --headless              run without a display: fixed frames of 1/30 s\n"
           "  --frames N              frames to run (required with --headless; in a window\n"
           "                          the game quits after N frames)\n"
           "  --screenshot FILE       write the last drawn frame as a PNG file\n"
           "  --data-dir DIR          keep the game's data (save, preferences) in DIR\n"
           "  --seed N                seed the random numbers (same seed, same run)\n"
           "  --now \"yyyy-MM-dd HH:mm:ss\"\n"
           "                          start the wall clock at this local time; it then\n"
           "                          advances with the frames\n"
           "  --script FILE           replay timed input (taps, back key, swipes, pause)\n"
           "  --scene NAME            open the scene NAME (default: " +
           defaultScene +
           ")\n"
           "  -h, --help              show this text\n"
           "\n"
           "Resources are searched in the folders of PALLAMORE_RESOURCES (':'-separated), else in\n"
           "the folders configured at build time.\n";
}

}  // namespace engine
