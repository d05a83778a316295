#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/player/user_data_manager.hpp"
#include "data/records/records.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/preferences.hpp"
#include "engine/system/random.hpp"
#include "engine/ui/ui_testing.hpp"

namespace pallamore::testing {

// The game scene ("Game": world, HUD, managers) over the built-in game data and art, with a
// player of the test's own making. Frames run at 30 per second; taps go through the UI kit.
class GameScreen : public ::testing::Test {
  protected:
    GameScreen();
    ~GameScreen() override;

    void SetUp() override;
    void TearDown() override;

    // Hooks for the test: the game data before it is indexed, the player before it is adopted.
    virtual void EditGameData(MsgGameData& data) { (void)data; }
    virtual void EditPlayer(MsgUser& user) { (void)user; }

    // A player owning the first region with a Korean restaurant on floor 1, plenty of gold and
    // gems, five chef slots and no chefs.
    static MsgUser BasePlayer();

    void Frames(int count = 1) { engine::UiTesting::RunFrames(*mWorld, count); }
    // Moves the wall clock (chef search ends, stored times) and runs the frames of that time.
    void Wait(double seconds) {
        mClock->AdvanceSeconds(seconds);
        StepFor(seconds);
    }
    void StepFor(double seconds);
    engine::TapResult Tap(const std::string& path);
    void Back() { engine::UiTesting::Back(*mWorld); }
    engine::ObjectProbe Probe(const std::string& path) {
        return engine::UiTesting::Probe(*mWorld, path);
    }
    std::string Text(const std::string& path);
    std::string PlainText(const std::string& path);
    bool Shown(const std::string& path) { return Probe(path).activeInHierarchy; }
    bool Enabled(const std::string& path);
    // Writes the frame as <name>.png next to the test binary.
    void Shot(const std::string& name);

    // The child of "UI Root/RootDialog" whose name contains `name`, or null.
    engine::GameObject* DialogNamed(const std::string& name);
    std::string DialogPath(const std::string& name);
    std::size_t DialogCount();
    // The path of the newest dialog under the root ("<none>" without one).
    std::string LastDialogPath();

    // The player record as it is on disk now (every pending save written first).
    MsgUser Saved();
    // Ends the run without the save a quit makes, as a crash right after the saves already
    // started would (they are written), and starts the game scene again on the player read
    // back from disk: what the game saved by itself is all that is left.
    void Restart();

    UserDataManager& Users() { return UserDataManager::instance(); }
    MsgUser& User() { return *Users().user(); }
    UserEncData& Wallet() { return *Users().userEnc(); }
    engine::World& World() { return *mWorld; }
    // The next draws of the player's random source (chef rolls): every value below 1 is a
    // 24-bit fraction, 1 the top.
    void QueueDraws(std::vector<float> values);

    std::filesystem::path mFolder;
    std::unique_ptr<engine::PreferenceStore> mPrefs;
    std::unique_ptr<engine::Random> mRandom;
    std::unique_ptr<engine::World> mWorld;
    std::shared_ptr<engine::ManualClock> mClock;
    std::shared_ptr<engine::Clock> mPreviousClock;
};

}  // namespace pallamore::testing

namespace pallamore::testing {
// The uid of a readable id in a document not yet loaded (0 when absent).
std::uint32_t UidIn(const MsgGameData& data, std::string_view strUid);

// Applies `edit` to the records of `list` (a table of `data`) that the readable id names.
template <typename Record, typename Edit>
void EditNamed(const MsgGameData& data, std::vector<Record>& list, std::string_view strUid,
               Edit edit) {
    const std::uint32_t uid = UidIn(data, strUid);
    for (Record& record : list) {
        if (record.uid == uid) {
            edit(record);
        }
    }
}
}  // namespace pallamore::testing
