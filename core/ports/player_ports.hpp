#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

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

// What the player manager and the game rules need of the platform: analytics and the device's
// ids. Installed at start with the platform library's answers (PlatformPlayerPort); the default
// logs nothing and knows no ids.
class PlayerPlatformPort {
  public:
    virtual ~PlayerPlatformPort() = default;
    // One analytics event with its pairs.
    virtual void LogEvent(const std::string& eventId, const EventPairs& pairs) {
        (void)eventId;
        (void)pairs;
    }
    // The save password: the installation's device id. Never logged.
    virtual std::string DeviceId() { return {}; }
    // Empty, or why the kept device id could not be read (its file exists, but its owner or
    // rights keep this user from reading it): DeviceId() is then not the player's password, and
    // the player's files must be left as they are.
    virtual std::string DeviceIdProblem() { return {}; }
    // The platform's unique device identifier: the password of the older save (migration only).
    virtual std::string PlatformDeviceIdentifier() { return {}; }
};

// What the player manager needs of the HUD (installed by the HUD when it starts). The defaults:
// no tutorial showing, no share offer, no quit.
class PlayerHudPort {
  public:
    virtual ~PlayerHudPort() = default;
    // Whether the tutorial shows (asked on every save; the save waits while it does).
    virtual bool IsTutorialShowing() { return false; }
    // The share offer of an economy operation (region purchase, 3-star hire, top skill level).
    virtual void ShowShareDialog(ShareType type, const std::string& message,
                                 const std::string& caption) {
        (void)type;
        (void)message;
        (void)caption;
    }
    // Ends the application; called on the main thread, at once or once the last pending save
    // has ended (UserDataManager::RequestQuit).
    virtual void QuitApplication() {}
};

// What the player manager needs of the online game services: the cloud saved game and the
// achievements. The defaults keep no cloud copy and report nothing.
class PlayerCloudPort {
  public:
    virtual ~PlayerCloudPort() = default;
    // The clear record bytes of a save; called on a save worker thread inside the save lock
    // (the worker shares ownership of the port for as long as it runs).
    virtual void WriteCloudSave(std::span<const std::uint8_t> clearBytes) { (void)clearBytes; }
    // An achievement's progress in percent.
    virtual void ReportAchievement(const std::string& achievementId, double progress) {
        (void)achievementId;
        (void)progress;
    }
};

// What the player manager needs of the chat (installed by the chat services). The defaults: no
// chat user, renaming does nothing.
class PlayerChatPort {
  public:
    virtual ~PlayerChatPort() = default;
    // The chat's local user, or null when the chat has none.
    virtual ChatUserInfo* ChatUser() { return nullptr; }
    virtual void UpdateChatUserName(const std::string& userName) { (void)userName; }
};

}  // namespace pallamore
