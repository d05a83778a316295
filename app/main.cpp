// The game executable: sets up the main loop and runs it.
#include <memory>
#include <string>
#include <vector>

#include "core/gamedata/engine_resource_provider.hpp"
#include "core/world/world_components.hpp"
#include "engine/anim/animator.hpp"
#include "engine/app/application.hpp"
#include "engine/app/demo_drawables.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/canvas/canvas_ui.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/resources.hpp"
#include "engine/ui/ui_kit.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/ui_helpers.hpp"
#include "interface/hud/game_ui.hpp"

int main(int argc, char** argv) {
    engine::AppSetup setup;
    // The scene the game opens: the restaurant world with its HUD ("--scene Demo" shows the
    // engine's own demo).
    setup.defaultScene = "Game";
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
        pallamore::RegisterWorldComponents();
        pallamore::RegisterDialogComponents();
        pallamore::RegisterUiHelperComponents();
        pallamore::RegisterHudComponents();
        // Game code loads built-in assets through the resource manager, backed by the engine's
        // resource folders.
        pallamore::ResourceManager::instance().SetProvider(
            std::make_shared<pallamore::EngineResourceProvider>(engine::Resources::Default()));
    });
    setup.installers.emplace_back([](engine::World& world) { engine::InstallDemoRenderer(world); });

    std::vector<std::string> arguments(argv + 1, argv + argc);
    return engine::RunApplication(arguments, setup);
}
