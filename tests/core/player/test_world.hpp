#pragma once

// A small game world built in code for the core tests and the save benchmark: a few regions,
// restaurants, dishes, chefs, skills, quests, resources and researches, the assets they name and
// an English string table.

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/gamedata/resource_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/player_ports.hpp"
#include "data/records/records.hpp"
#include "engine/system/preferences.hpp"
#include "engine/system/random.hpp"

namespace pallamore::testing {

// Uids of the fixture (the string ids are in the uid table).
namespace uid {
constexpr std::uint32_t kRegion1 = 1001, kRegion2 = 1002, kRegion3 = 1003;
constexpr std::uint32_t kFoodKorean1 = 2001, kFoodKorean2 = 2002, kFoodAmerican1 = 2003,
                        kFoodHidden = 2004;
constexpr std::uint32_t kStoreKorean1 = 3001, kStoreAmerican1 = 3002;
constexpr std::uint32_t kSkill2 = 4002, kSkill3 = 4003, kSkill4 = 4004, kSkill5 = 4005,
                        kSkill6 = 4006, kSkill7 = 4007, kSkill8 = 4008;
// Chefs 5001..5006: grades 1, 1, 2, 2, 3, 3; 5007 hidden grade 1.
constexpr std::uint32_t kChef1 = 5001, kChef2 = 5002, kChef3 = 5003, kChef4 = 5004, kChef5 = 5005,
                        kChef6 = 5006, kChefHidden = 5007;
constexpr std::uint32_t kQuest1 = 6001, kQuest2 = 6002;
constexpr std::uint32_t kResource1 = 7001, kResource2 = 7002, kResource3 = 7003;
constexpr std::uint32_t kResearchPrice1 = 7101, kResearchPrice2 = 7102, kResearchBuild1 = 7103,
                        kResearchBuild2 = 7104;
}  // namespace uid

// The game-data document of the fixture.
MsgGameData MakeGameData();
// The English texts (MsgGameString) keyed by the fixture's string uids.
MsgGameString MakeEnglishStrings();
// A provider holding every asset the fixture's records name plus "CommonData/string.en".
std::shared_ptr<MemoryResourceProvider> MakeResources();

// Installs the resources, loads the game data and resets the string table. Undone on destruction.
class ScopedTestWorld {
  public:
    ScopedTestWorld();
    ~ScopedTestWorld();
    ScopedTestWorld(const ScopedTestWorld&) = delete;
    ScopedTestWorld& operator=(const ScopedTestWorld&) = delete;

  private:
    std::shared_ptr<ResourceProvider> mPrevious;
};

// A temporary folder removed on destruction.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& Path() const { return mPath; }

  private:
    std::filesystem::path mPath;
};

// Raw random words given in advance (then zeros): draws become exact.
class FixedBits final : public engine::RandomBits {
  public:
    explicit FixedBits(std::deque<std::uint32_t> words) : mWords(std::move(words)) {}
    std::uint32_t NextU32() override;

  private:
    std::deque<std::uint32_t> mWords;
};
// The raw word whose Value01 draw is exactly k / (2^24 - 1).
constexpr std::uint32_t Draw24(std::uint32_t k) {
    return k << 8;
}
// The raw word giving a Value01 draw at or just above `value`.
std::uint32_t DrawAtLeast(float value);
// The raw word giving the largest Value01 draw at or below `value`.
std::uint32_t DrawAtMost(float value);

// One recorded analytics event.
struct RecordedEvent {
    std::string id;
    EventPairs pairs;
    bool operator==(const RecordedEvent&) const = default;
};

// Services for a player manager under test: a temporary data folder and preference store, a
// seeded random source (the settings Make() answers), and the doubles of the platform's and the
// HUD's player ports (recorded events and shares, fixed passwords, the tutorial flag), which
// Make() installs until this object ends or another is installed.
struct TestServices final : PlayerPlatformPort, PlayerHudPort {
    explicit TestServices(const std::filesystem::path& folder, std::uint64_t seed = 7);
    ~TestServices() override;
    TestServices(const TestServices&) = delete;
    TestServices& operator=(const TestServices&) = delete;
    PlayerSettings Make();

    void LogEvent(const std::string& id, const EventPairs& pairs) override;
    std::string DeviceId() override { return deviceId; }
    std::string DeviceIdProblem() override { return deviceIdProblem; }
    std::string PlatformDeviceIdentifier() override { return oldDeviceId; }
    bool IsTutorialShowing() override {
        if (!tutorialShowing && savesGoingOn) {
            savesGoingOn->fetch_add(1);
        }
        return tutorialShowing;
    }
    void ShowShareDialog(ShareType type, const std::string& msg,
                         const std::string& caption) override;
    void QuitApplication() override {
        if (onQuit) {
            onQuit();
        }
    }

    std::filesystem::path folder;
    std::unique_ptr<engine::PreferenceStore> prefs;
    engine::Random random;
    std::shared_ptr<std::vector<RecordedEvent>> events =
        std::make_shared<std::vector<RecordedEvent>>();
    std::shared_ptr<std::vector<std::string>> shares = std::make_shared<std::vector<std::string>>();
    std::string deviceId = "device-id-for-tests";
    std::string oldDeviceId = "old-device-identifier";
    // Why the kept device id could not be read (its rights); empty: it was read.
    std::string deviceIdProblem;
    bool tutorialShowing = false;
    // Counts the saves that the tutorial let go on (every save asks it first); none: not counted.
    std::shared_ptr<std::atomic<int>> savesGoingOn;
    // The quit after the last save (on the main thread); none: nothing happens.
    std::function<void()> onQuit;
};

// A player record at the end of the content: every region, restaurant, chef and dish of a large
// generated world (used by the save benchmark and the size tests).
MsgUser MakeEndGamePlayer(std::size_t stores = 180, std::size_t chefs = 120,
                          std::size_t foods = 60);

}  // namespace pallamore::testing
