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
protected:
    PlayerTest()
        : mLanguage(std::nullopt, engine::SystemLanguage::English),
          mZone(engine::TimeZone::Fixed(0)),
          mClock(engine::ManualClock::StartingAt(*engine::LocalDateTime::FromFields(2026, 12, 25, 10),
                                                 engine::TimeZone::Fixed(0))),
          mScopedClock(mClock),
          mServices(mTemp.Path()) {
        UserDataManager::IsScheduledToQuit.store(false);
        mManager = std::make_unique<UserDataManager>(mServices.Make());
    }
    ~PlayerTest() override {
        if (mManager) mManager->WaitForPendingSaves();
        UserDataManager::IsScheduledToQuit.store(false);
    }

    // A new player, its repairs applied, without the start-up's save.
    void NewPlayer() {
        mManager->CreateUser();
        MsgUser record = *mManager->user();
        mManager->AdoptUser(record);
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
