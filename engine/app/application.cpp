#include "engine/app/application.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/app/input_script.hpp"
#include "engine/app/quit_signals.hpp"
#include "engine/audio/audio_device.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/window_presenter.hpp"
#include "engine/system/background_work.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"
#include "engine/system/random.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

namespace {

constexpr double kHeadlessFrameSeconds = 1.0 / 30.0;

struct RunContext {
    const AppOptions& options;
    const AppSetup& setup;
    std::optional<InputScript> script;
    std::shared_ptr<ManualClock> manualClock;
};

bool WriteScreenshot(const Canvas& canvas, const std::string& file) {
    std::string error;
    if (!canvas.Target().SavePng(file, &error)) {
        std::fprintf(stderr, "%s: cannot write the screenshot %s: %s\n", "pallamore", file.c_str(),
                     error.c_str());
        return false;
    }
    return true;
}

// Creates the world, installs the modules and opens the scene. Null when the scene is missing.
std::unique_ptr<World> OpenWorld(const RunContext& run, Canvas& canvas) {
    auto world = std::make_unique<World>();
    world->SetScreenSize(WindowPresenter::kLogicalSize);
    world->SetFrameCanvas(&canvas);
    for (const auto& install : run.setup.installers) {
        install(*world);
    }
    const std::string scene = run.options.scene.value_or(run.setup.defaultScene);
    if (!world->LoadSceneNow(scene)) {
        std::fprintf(stderr, "%s: the scene \"%s\" was not found in the resource folders\n",
                     run.setup.programName.c_str(), scene.c_str());
        return nullptr;
    }
    return world;
}

// The one way out of every run: the quit callbacks (the world saves what was played), the
// shutdown steps (waiting for that save), the screenshot, the world's end, then whatever other
// threads still count themselves, with a bound.
bool FinishRun(RunContext& run, std::unique_ptr<World>& world, const Canvas& canvas) {
    QuitSignals::Ending();
    LogInfo("the run ends after frame " + std::to_string(world->Clock().FrameCount()));
    world->Quit();
    for (const auto& shutdown : run.setup.shutdowns) {
        shutdown();
    }
    const bool ok = !run.options.screenshot || WriteScreenshot(canvas, *run.options.screenshot);
    world.reset();
    if (!BackgroundWork::WaitUntilIdle(std::chrono::milliseconds(kBackgroundWorkWaitMs))) {
        std::string names;
        for (const std::string& name : BackgroundWork::Names()) {
            names += (names.empty() ? "" : ", ") + name;
        }
        LogWarning("the run ends while background work still runs: " + names);
    }
    AudioDevice::Instance().Close();
    return ok;
}

// The threads that draw a frame: PALLAMORE_RENDER_THREADS (1 draws on the main thread alone), by
// default half the processor's cores, at most four. The pixels are the same whatever the number.
int DrawThreadsSetting() {
    constexpr int kMostThreads = 16;
    const unsigned cores = std::thread::hardware_concurrency();
    const int byDefault = std::clamp(static_cast<int>(cores / 2), 1, 4);
    const char* value = std::getenv("PALLAMORE_RENDER_THREADS");
    if (value == nullptr || *value == '\0') {
        return byDefault;
    }
    char* end = nullptr;
    const long count = std::strtol(value, &end, 10);
    if (*end != '\0' || count < 1 || count > kMostThreads) {
        LogWarning("PALLAMORE_RENDER_THREADS=" + std::string(value) +
                   " is not a number of threads from 1 to " + std::to_string(kMostThreads) +
                   "; drawing on " + std::to_string(byDefault));
        return byDefault;
    }
    return static_cast<int>(count);
}

// The canvas every frame is drawn into.
Canvas FrameCanvas() {
    Canvas canvas(WindowPresenter::kLogicalSize.width, WindowPresenter::kLogicalSize.height);
    canvas.SetDrawThreads(DrawThreadsSetting());
    return canvas;
}

int RunHeadless(RunContext& run) {
    // Nobody listens to a headless run: SDL's silent driver plays its sounds (an explicit
    // SDL_AUDIODRIVER still wins), so it neither looks for a sound card nor talks about one.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Canvas canvas = FrameCanvas();
    std::unique_ptr<World> world = OpenWorld(run, canvas);
    if (world == nullptr) {
        return 1;
    }
    for (std::int64_t frame = 1; frame <= run.options.frames; ++frame) {
        if (run.script) {
            run.script->Apply(frame, *world);
        }
        if (world->QuitRequested() || QuitSignals::Received()) {
            break;
        }
        // While paused (in the background) no frame runs; the wall clock still moves.
        if (!world->IsPaused()) {
            world->Step(kHeadlessFrameSeconds);
        }
        run.manualClock->AdvanceSeconds(kHeadlessFrameSeconds);
        if (world->QuitRequested()) {
            break;
        }
    }
    return FinishRun(run, world, canvas) ? 0 : 1;
}

// The video system falls back to an invisible off-screen driver when there is no desktop, so a
// desktop session is required unless a driver was chosen explicitly (SDL_VIDEODRIVER).
bool DesktopDisplayAvailable(std::string& reason) {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        reason = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    return WindowPresenter::IsDisplayAvailable(&reason);
}

int RunWindowed(RunContext& run) {
    std::string reason;
    if (!DesktopDisplayAvailable(reason)) {
        std::fprintf(stderr,
                     "%s: no display available (%s).\n"
                     "Run with --headless --frames N to play without a display.\n",
                     run.setup.programName.c_str(), reason.c_str());
        return 3;
    }
    std::unique_ptr<WindowPresenter> window =
        WindowPresenter::Create(run.setup.windowTitle, WindowPresenter::kLogicalSize, &reason);
    if (window == nullptr) {
        std::fprintf(stderr,
                     "%s: cannot open the window (%s).\n"
                     "Run with --headless --frames N to play without a display.\n",
                     run.setup.programName.c_str(), reason.c_str());
        return 3;
    }
    Canvas canvas = FrameCanvas();
    std::unique_ptr<World> world = OpenWorld(run, canvas);
    if (world == nullptr) {
        return 1;
    }

    using SteadyClock = std::chrono::steady_clock;
    auto last = SteadyClock::now();
    auto nextFrame = last;
    bool quit = false;
    for (std::int64_t frame = 1; !quit; ++frame) {
        for (const InputEvent& event : window->PollEvents()) {
            InputState& input = world->Input();
            switch (event.kind) {
                case InputEvent::Kind::PointerDown:
                    if (event.button == 1) {
                        input.PushPointerDown(event.position);
                    }
                    break;
                case InputEvent::Kind::PointerUp:
                    if (event.button == 1) {
                        input.PushPointerUp(event.position);
                    }
                    break;
                case InputEvent::Kind::PointerMove:
                    input.PushPointerMove(event.position);
                    break;
                case InputEvent::Kind::Back:
                    input.PushBack();
                    break;
                case InputEvent::Kind::Quit:
                    quit = true;
                    break;
                case InputEvent::Kind::Pause:
                    world->SetPaused(true);
                    break;
                case InputEvent::Kind::Resume:
                    world->SetPaused(false);
                    break;
                case InputEvent::Kind::Text:
                    input.PushText(event.text);
                    break;
                case InputEvent::Kind::Return:
                    input.PushTextKey(TextEntry::Kind::Return);
                    break;
                case InputEvent::Kind::Backspace:
                    input.PushTextKey(TextEntry::Kind::Backspace);
                    break;
            }
        }
        if (run.script) {
            run.script->Apply(frame, *world);
        }
        if (quit || world->QuitRequested() || QuitSignals::Received()) {
            break;
        }
        const auto now = SteadyClock::now();
        const double delta = std::chrono::duration<double>(now - last).count();
        last = now;
        if (run.manualClock) {
            run.manualClock->AdvanceSeconds(delta);
        }
        if (!world->IsPaused()) {
            world->Step(delta);
        }
        window->Present(canvas.Target());
        // Keyboard text while a text field has the focus (after the frame that changed it).
        window->SetTextInput(UiSystem::Of(*world).WantsTextInput());
        if (world->QuitRequested() || (run.options.frames > 0 && frame >= run.options.frames)) {
            break;
        }
        const int fps = world->Clock().TargetFrameRate();
        if (fps > 0) {
            nextFrame += std::chrono::duration_cast<SteadyClock::duration>(
                std::chrono::duration<double>(1.0 / fps));
            const auto wake = SteadyClock::now();
            if (nextFrame > wake) {
                std::this_thread::sleep_until(nextFrame);
            } else {
                nextFrame = wake;  // behind: do not try to catch up
            }
        }
    }
    return FinishRun(run, world, canvas) ? 0 : 1;
}

}  // namespace

std::vector<std::filesystem::path> ResourceRootsFromEnvironment(
    const std::vector<std::filesystem::path>& defaults) {
    const char* list = std::getenv(std::string(Resources::kEnvironmentVariable).c_str());
    if (list != nullptr && *list != '\0') {
        return Resources::ParseRootList(list);
    }
    return defaults;
}

int RunApplication(const std::vector<std::string>& arguments, const AppSetup& setup) {
    ParsedOptions parsed = ParseAppOptions(arguments);
    if (!parsed.options) {
        std::fprintf(stderr, "%s: %s\n", setup.programName.c_str(), parsed.error.c_str());
        return 2;
    }
    const AppOptions& options = *parsed.options;
    if (options.help) {
        std::fputs(AppHelpText(setup.programName, setup.defaultScene).c_str(), stdout);
        return 0;
    }

    RunContext run{options, setup, std::nullopt, nullptr};
    if (options.script) {
        std::string error;
        run.script = InputScript::Load(*options.script, &error);
        if (!run.script) {
            std::fprintf(stderr, "%s: %s\n", setup.programName.c_str(), error.c_str());
            return 2;
        }
    }
    if (options.dataDir) {
        SetDataFolderOverride(*options.dataDir);
        // A run whose every save would fail is refused at once rather than played for nothing.
        std::error_code ec;
        if (!std::filesystem::is_directory(DataFolder(), ec)) {
            std::fprintf(stderr, "%s: --data-dir '%s' is not a folder and cannot be made one\n",
                         setup.programName.c_str(), options.dataDir->c_str());
            return 2;
        }
    }
    if (options.seed) {
        SeedDefaultRandom(*options.seed);
    }
    // A headless run keeps its own wall clock that moves with the frames: from --now, or from the
    // real time at start.
    if (options.now) {
        run.manualClock = ManualClock::StartingAt(*options.now);
    } else if (options.headless) {
        run.manualClock = std::make_shared<ManualClock>(SystemClock().UtcUnixMillis());
    }
    std::shared_ptr<Clock> previousClock;
    if (run.manualClock) {
        previousClock = SetDefaultClock(run.manualClock);
    }

    Resources::Default().SetSearchRoots(ResourceRootsFromEnvironment(setup.defaultResourceRoots));
    for (const auto& registration : setup.registrations) {
        registration();
    }

    // SDL would turn the signals into a quit event of its own, which a run that is already
    // ending no longer reads; the game handles them itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const QuitSignals signals;
    const int code = options.headless ? RunHeadless(run) : RunWindowed(run);
    if (run.manualClock) {
        SetDefaultClock(previousClock);
    }
    return code;
}

}  // namespace engine
