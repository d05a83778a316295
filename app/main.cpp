// The game executable: sets up the main loop and runs it.
#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/app/application.hpp"
#include "engine/app/demo_drawables.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/canvas/canvas_ui.hpp"
#include "engine/physics/collider.hpp"
#include "engine/ui/ui_kit.hpp"

int main(int argc, char** argv) {
    engine::AppSetup setup;
    // The scene the game opens; the game content switches this to its own start scene.
    setup.defaultScene = "Demo";
    for (const char* root : {PALLAMORE_DEFAULT_RESOURCE_ROOTS}) {
        setup.defaultResourceRoots.emplace_back(root);
    }
    setup.registrations.emplace_back([] {
        engine::RegisterDemoComponents();
        engine::RegisterUiComponents();
        engine::RegisterCanvasComponents();
        engine::RegisterAnimComponents();
        engine::RegisterPhysicsComponents();
        engine::RegisterAudioComponents();
    });
    setup.installers.emplace_back([](engine::World& world) { engine::InstallDemoRenderer(world); });

    std::vector<std::string> arguments(argv + 1, argv + argc);
    return engine::RunApplication(arguments, setup);
}
