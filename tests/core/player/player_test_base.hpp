#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/player/user_data_manager.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/date_time.hpp"
#include "engine/system/platform_info.hpp"
#include "tests/core/player/test_world.hpp"

namespace pallamore::testing {

// A player manager over the fixture world, in a temporary data folder, English, at a fixed
// time in UTC.
class PlayerTest : public ::testing::Test {
  public:
    PlayerTest()
        : mLanguage(std::nullopt, engine::SystemLanguage::English),
          mZone(engine::TimeZone::Fixed(0)),
          mClock(engine::ManualClock::StartingAt(
              *engine::LocalDateTime::FromFields(2026, 12, 25, 10), engine::TimeZone::Fixed(0))),
          mScopedClock(mClock),
          mServices(mTemp.Path()) {
        mManager = std::make_unique<UserDataManager>(mServices.Make());
    }
    ~PlayerTest() override {
        if (mManager)
            mManager->WaitForPendingSaves();
    }

    // Start-up on an empty folder: a new player with its repairs, saved once.
    void NewPlayer() {
        mManager->Init();
        mManager->WaitForPendingSaves();
        mManager->CheckUserPrefSave();
    }
    // Start-up, then `record` installed as the live record (password set as after start-up).
    void StartWith(MsgUser record) {
        NewPlayer();
        mServices.events->clear();
        mManager->AdoptUser(std::move(record));
    }
    const std::vector<RecordedEvent>& Events() const { return *mServices.events; }

    engine::ScopedPlatformOverride mLanguage;
    engine::ScopedTimeZone mZone;
    std::shared_ptr<engine::ManualClock> mClock;
    engine::ScopedClock mScopedClock;
    ScopedTestWorld mWorld;
    TempFolder mTemp;
    TestServices mServices;
    std::unique_ptr<UserDataManager> mManager;
};

}  // namespace pallamore::testing
