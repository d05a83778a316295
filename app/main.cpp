// The game executable: sets up the main loop and runs it.
#include <memory>
#include <string>
#include <vector>

#include "app/game_components.hpp"
#include "app/game_services.hpp"
#include "core/gamedata/engine_resource_provider.hpp"
#include "engine/app/application.hpp"
#include "engine/app/demo_drawables.hpp"
#include "engine/scene/resources.hpp"

int main(int argc, char** argv) {
    engine::AppSetup setup;
    // The scene the game opens: the restaurant world with its HUD ("--scene Demo" shows the
    // engine's own demo).
    setup.defaultScene = "Game";
    for (const char* root : {PALLAMORE_DEFAULT_RESOURCE_ROOTS}) {
        setup.defaultResourceRoots.emplace_back(root);
    }
    setup.registrations.emplace_back([] {
        pallamore::RegisterGameComponents();
        pallamore::InstallGameServices();
        // Game code loads built-in assets through the resource manager, backed by the engine's
        // resource folders.
        pallamore::ResourceManager::instance().SetProvider(
            std::make_shared<pallamore::EngineResourceProvider>(engine::Resources::Default()));
    });
    setup.installers.emplace_back([](engine::World& world) { engine::InstallDemoRenderer(world); });

    std::vector<std::string> arguments(argv + 1, argv + argc);
    return engine::RunApplication(arguments, setup);
}
