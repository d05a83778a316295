#pragma once

// The player manager's ports in tests: a scoped installation, a fixed device id and the way
// back to the defaults.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/ports/player_ports.hpp"
#include "engine/scene/service_slots.hpp"

namespace pallamore::testing {

// Installs an object the test owns in T's slot for the holder's lifetime; the default comes back
// unless another object was installed since.
template <typename T>
class ScopedPort {
  public:
    explicit ScopedPort(T& port) : mPort(&port) { engine::Services().InstallUnowned<T>(port); }
    ~ScopedPort() {
        if (engine::Services().Find<T>() == mPort) {
            engine::Services().Reset<T>();
        }
    }
    ScopedPort(const ScopedPort&) = delete;
    ScopedPort& operator=(const ScopedPort&) = delete;

  private:
    T* mPort;
};

// The platform for a player manager under test: a fixed device id (the save password), and the
// analytics events handed to `onEvent` (none: dropped).
class FakePlatformPort final : public PlayerPlatformPort {
  public:
    explicit FakePlatformPort(std::string deviceId) : mDeviceId(std::move(deviceId)) {}
    std::string DeviceId() override { return mDeviceId; }
    void LogEvent(const std::string& eventId, const EventPairs& pairs) override {
        if (onEvent) {
            onEvent(eventId, pairs);
        }
    }

    std::function<void(const std::string& eventId, const EventPairs& pairs)> onEvent;

  private:
    std::string mDeviceId;
};

// The online game services for a player manager under test: the cloud copies and achievement
// reports handed to the callbacks (none: dropped).
class FakeCloudPort final : public PlayerCloudPort {
  public:
    void WriteCloudSave(std::span<const std::uint8_t> clearBytes) override {
        if (onWrite) {
            onWrite(clearBytes);
        }
    }
    void ReportAchievement(const std::string& achievementId, double progress) override {
        if (onAchievement) {
            onAchievement(achievementId, progress);
        }
    }

    std::function<void(std::span<const std::uint8_t> clearBytes)> onWrite;
    std::function<void(const std::string& achievementId, double progress)> onAchievement;
};

// The chat for a player manager under test: the given local user; the renames are recorded.
class FakeChatPort final : public PlayerChatPort {
  public:
    explicit FakeChatPort(ChatUserInfo& user) : mUser(&user) {}
    ChatUserInfo* ChatUser() override { return mUser; }
    void UpdateChatUserName(const std::string& userName) override { renames.push_back(userName); }

    std::vector<std::string> renames;

  private:
    ChatUserInfo* mUser;
};

// Every player port back to its default (what a fixture's tear-down leaves).
inline void ResetPlayerPorts() {
    engine::ServiceSlots& slots = engine::Services();
    slots.Reset<PlayerPlatformPort>();
    slots.Reset<PlayerHudPort>();
    slots.Reset<PlayerCloudPort>();
    slots.Reset<PlayerChatPort>();
}

}  // namespace pallamore::testing
