#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/options.hpp"
#include "engine/scene/world.hpp"

namespace engine {

// What the executable sets up around the main loop. The game switches to its own scene by
// changing `defaultScene` and adds its modules (component registration, frame hooks of the UI
// kit, audio ...) to `installers`.
struct AppSetup {
    std::string programName = "pallamore";
    std::string windowTitle = "Pallamore";
    std::string defaultScene = "Demo";
    // Resource roots used when PALLAMORE_RESOURCES is not set.
    std::vector<std::filesystem::path> defaultResourceRoots;
    // Run once before the scene loads, e.g. to register component types.
    std::vector<std::function<void()>> registrations;
    // Run on the new world before the scene loads (frame hooks, screen resolvers, services).
    std::vector<std::function<void(World&)>> installers;
    // Run in order on every way out of a run (the window's close button, a quit request, the
    // end of --frames, SIGINT or SIGTERM), once the quit callbacks of the last frame have run and
    // before the world is destroyed: they wait for the work that must not be cut short (the last
    // save) and end the services whose threads outlive the scenes.
    std::vector<std::function<void()>> shutdowns;
};

// How long the way out of a run waits for background work still counted (engine::BackgroundWork)
// once the shutdown steps have run, before it returns anyway.
inline constexpr int kBackgroundWorkWaitMs = 3000;

// Parses the command line and runs the game: headless (fixed 1/30 s frames, no display, PNG of
// the last frame) or in a window. SIGINT and SIGTERM end either as the close button does (see
// QuitSignals). Returns the process exit code: 0 on success (a signal included), 1 when the run
// failed (scene missing, screenshot not written), 2 for a bad command line or script, 3 when no
// display is available without --headless.
int RunApplication(const std::vector<std::string>& arguments, const AppSetup& setup);

// The resource roots: the PALLAMORE_RESOURCES list when set and not empty, else `defaults`.
std::vector<std::filesystem::path> ResourceRootsFromEnvironment(
    const std::vector<std::filesystem::path>& defaults);

}  // namespace engine
