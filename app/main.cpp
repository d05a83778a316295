// The game executable: sets up the main loop and runs it.
#include <memory>
#include <string>
#include <vector>

#include "app/game_components.hpp"
#include "app/game_services.hpp"
#include "core/gamedata/engine_resource_provider.hpp"
#include "core/player/user_data_manager.hpp"
#include "engine/app/application.hpp"
#include "engine/app/demo_drawables.hpp"
#include "engine/scene/resources.hpp"
#include "platform/network/http_transport.hpp"

int main(int argc, char** argv) {
    engine::AppSetup setup;
    // The scene the game opens: the intro, which patches and checks the content and then opens
    // the restaurant world ("--scene Game" opens the world at once with the built-in data,
    // "--scene Demo" shows the engine's own demo).
    setup.defaultScene = "Intro";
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
    // Every way out: the save the world started as it quit (and any still pending) is written and
    // handed over before the process ends, and the HTTP worker is joined here, not left to the
    // exit handlers. The chat's threads end with the chat manager, when the world is destroyed.
    setup.shutdowns.emplace_back([] { pallamore::UserDataManager::instance().FinishSaves(); });
    setup.shutdowns.emplace_back([] { pallamore::HttpTransport::ShutdownShared(); });

    std::vector<std::string> arguments(argv + 1, argv + argc);
    return engine::RunApplication(arguments, setup);
}
