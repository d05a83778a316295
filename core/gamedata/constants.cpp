/*
 * Supplies the build's identifiers, a platform test and the uids of two skills, which are looked
 * up in the loaded game data on each call.
 */
#include "core/gamedata/constants.hpp"

#include "core/gamedata/game_data_manager.hpp"
#include "engine/system/platform_info.hpp"

#ifndef PALLAMORE_CMS_ID
// The build can define these three identifiers itself; the values here apply when it does not.
#define PALLAMORE_CMS_ID "pallamore.game.desktop.store"
#endif
#ifndef PALLAMORE_APP_ID
#define PALLAMORE_APP_ID "com.pallamore.game"
#endif
#ifndef PALLAMORE_LEADERBOARD_ID
#define PALLAMORE_LEADERBOARD_ID "pallamore_leaderboard"
#endif

namespace pallamore {

bool Constants::IsDebugMode() {
    const auto platform = engine::CurrentPlatform();
    return platform != engine::Platform::Android && platform != engine::Platform::IPhone;
}

std::string Constants::CmsID() {
    return PALLAMORE_CMS_ID;
}
std::string Constants::AppID() {
    return PALLAMORE_APP_ID;
}
std::string Constants::LeaderboardID() {
    return PALLAMORE_LEADERBOARD_ID;
}

std::uint32_t Constants::PriceUpActiveSkillUid() {
    // Gives 0 while no game data is loaded or when the data has no such string id. Nothing is
    // cached, so a reload takes effect at once.
    return GameDataManager::instance().GetUidByString("skill.3");
}

std::uint32_t Constants::GuestUpActiveSkillUid() {
    return GameDataManager::instance().GetUidByString("skill.2");
}

}  // namespace pallamore
