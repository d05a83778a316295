#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class PreferenceStore;
class Random;
}  // namespace engine

namespace pallamore {

// The kinds of social share offer.
enum class ShareType { CHEF = 0, BUILD = 1, REGION = 2, RESEARCH = 3, QUEST = 4, SKILL = 5 };

// The chat manager's local user as the game core fills it.
struct ChatUserInfo {
    std::int32_t userId = 0;
    std::string userName;
    std::int32_t userGrade = 0;
};

// One analytics pair list, in order.
using EventPairs = std::vector<std::pair<std::string, std::string>>;

// What the player manager needs of the platform, the interface and the online services. The
// defaults (DefaultPlayerServices) use the platform library; the interface and the online code
// replace the hooks they own when they start; tests install doubles. An empty hook means "not
// there": the call is skipped (isTutorialShowing then counts as false).
struct PlayerServices {
    // Analytics: KobalGameWebLog.Log(eventId, pairs).
    std::function<void(const std::string& eventId, const EventPairs& pairs)> logEvent;
    // The save password: the web log's device id. Never logged.
    std::function<std::string()> deviceId;
    // The platform's unique device identifier: the password of the older save (migration only).
    std::function<std::string()> platformDeviceIdentifier;
    // The HUD ("UI Root" with its GameUI): whether the tutorial shows. Looked up again on every
    // save; an absent HUD counts as "not showing".
    std::function<bool()> isTutorialShowing;
    // GooglePlayDataManager.WriteSavedGame: the clear record bytes; called on a save worker
    // thread inside the save lock.
    std::function<void(std::span<const std::uint8_t> clearBytes)> writeCloudSave;
    // Ends the application; called on the save worker that ends the last pending save.
    std::function<void()> quitApplication;
    // Utils.ShowFacebookShareDialog(type, message, caption).
    std::function<void(ShareType, const std::string& message, const std::string& caption)>
        showShareDialog;
    // KobalGameCenter.ReportAchievementProgress(id, progress).
    std::function<void(const std::string& achievementId, double progress)> reportAchievement;
    // ZuChatManager.userInfo (null when the chat manager or its user info does not exist) and
    // ZuChatManager.UpdateUserName(name).
    std::function<ChatUserInfo*()> chatUserInfo;
    std::function<void(const std::string& userName)> updateChatUserName;

    // The preference store that holds "__userv2", the migration flag and the properties
    // ("ignore_list", "updated_chef_salary"); null = the engine's default store.
    engine::PreferenceStore* preferences = nullptr;
    // The persistent data folder of the save files; empty = the engine's data folder.
    std::filesystem::path dataFolder;
    // The random source of the chef rolls; null = the engine's default generator.
    engine::Random* random = nullptr;
};

// Hooks over the platform library: web log events, the installation's device id.
PlayerServices DefaultPlayerServices();

}  // namespace pallamore
