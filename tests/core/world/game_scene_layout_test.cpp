/*
 * Loads the real "Game" scene from the source tree's resources and checks that the managers and
 * their sound sources are present. The folder comes from the environment variable
 * PALLAMORE_SOURCE_DIR, and the test fails at once without it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/managers/active_skill_manager.hpp"
#include "core/managers/hire_manager.hpp"
#include "core/managers/quest_manager.hpp"
#include "core/world/object_pool_manager.hpp"
#include "core/world/sound_manager.hpp"
#include "core/world/world_components.hpp"
#include "engine/scene/world.hpp"

namespace pallamore::testing {
namespace {

// The scene layout "Game" builds every manager with its sound sources wired.
TEST(GameSceneLayout, HoldsTheManagersWithTheirSounds) {
    // The component types are registered before the scene is loaded, since loading has to create
    // them from the layout.
    RegisterWorldComponents();
    const char* source = std::getenv("PALLAMORE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    engine::Resources::Default().SetSearchRoots({std::filesystem::path(source) / "resources"});
    {
        engine::World world;
        ASSERT_TRUE(world.LoadSceneNow("Game"));
        // Runs one frame without letting game time pass, before the managers are looked up.
        world.Step(0.0);
        const auto* sound = world.FindObjectOfType<SoundManager>();
        ASSERT_NE(sound, nullptr);
        for (auto fx : {SoundManager::FX::Button, SoundManager::FX::Bulldozer})
            EXPECT_NE(sound->Source(fx), nullptr);
        EXPECT_NE(sound->Source(SoundManager::BG::BG_BOOST), nullptr);
        EXPECT_NE(sound->Source(SoundManager::BG::BG_NORMAL), nullptr);
        EXPECT_NE(world.FindObjectOfType<ObjectPoolManager>(), nullptr);
        EXPECT_NE(world.FindObjectOfType<QuestManager>(), nullptr);
        EXPECT_NE(world.FindObjectOfType<HireManager>(), nullptr);
        EXPECT_NE(world.FindObjectOfType<ActiveSkillManager>(), nullptr);
    }
    // The search roots are shared by the process. They are emptied after the inner block has
    // destroyed the world that was loaded through them.
    engine::Resources::Default().SetSearchRoots({});
}

}  // namespace
}  // namespace pallamore::testing
