#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/system/date_time.hpp"

namespace engine {

// The command line of the game executable.
struct AppOptions {
    bool help = false;
    bool headless = false;
    std::int64_t frames = 0;  // frames to run (required headless, >= 1); 0 = until quit
    std::optional<std::string> screenshot;  // PNG of the last frame
    std::optional<std::string> dataDir;
    std::optional<std::uint64_t> seed;
    std::optional<LocalDateTime> now;   // fixed start of the wall clock
    std::optional<std::string> script;  // timed input file
    std::optional<std::string> scene;   // scene to open instead of the default
};

struct ParsedOptions {
    std::optional<AppOptions> options;  // empty on error
    std::string error;                  // "unknown option --x", ...
};

// Parses argv[1..]. Values follow their option as the next argument ("--frames 60").
ParsedOptions ParseAppOptions(const std::vector<std::string>& arguments);

// The text of --help.
std::string AppHelpText(const std::string& programName, const std::string& defaultScene);

}  // namespace engine
