// The chat window's anti-flood ring and block in the property store.
#include "online/chat/chat_flood.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/scene/world.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/preferences.hpp"
#include "platform/properties/kobal_game_property.hpp"

namespace pallamore {
namespace {

// Replays the chat window's sending steps against ChatFloodGuard, with a temporary property store
// and a clock that moves only when a test advances it. Send() first looks for a running block,
// then checks the new line against the stored ones, and records it only if it passes. The guard
// keeps its state in the store, while the fixture holds the running line number.
class ChatFloodTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mFile = std::filesystem::temp_directory_path() / "pallamore-chat-flood.json";
        // A file left by an aborted run would bring old lines or a block into the test, so it goes
        // before the store opens it.
        std::filesystem::remove(mFile);
        mStore = std::make_unique<engine::PreferenceStore>(mFile);
        KobalGameProperty::SetStoreForTesting(mStore.get());
        mClock = std::make_shared<engine::ManualClock>(1'700'000'000'000);
        mScoped = std::make_unique<engine::ScopedClock>(mClock);
    }
    void TearDown() override {
        mScoped.reset();
        // Detached before the fixture destroys mStore, so that no pointer to a dead store remains.
        KobalGameProperty::SetStoreForTesting(nullptr);
        std::filesystem::remove(mFile);
    }
    // Sends like the window: refused lines start the block; returns whether it was sent.
    bool Send(const std::string& msg) {
        // Leaving here keeps attempts during a block from restarting it.
        if (ChatFloodGuard::BlockedRemainingSeconds()) {
            return false;
        }
        if (ChatFloodGuard::CheckBlockBySameMessage(mCount, msg) ||
            ChatFloodGuard::CheckBlockByFastInput(mCount)) {
            ChatFloodGuard::SetBlock();
            return false;
        }
        // Only accepted lines advance the count, so a refused line takes no place in the ring.
        ChatFloodGuard::Record(mCount++, msg);
        return true;
    }
    engine::World mWorld;
    std::filesystem::path mFile;
    std::unique_ptr<engine::PreferenceStore> mStore;
    std::shared_ptr<engine::ManualClock> mClock;
    std::unique_ptr<engine::ScopedClock> mScoped;
    std::uint32_t mCount = 0;
};

TEST_F(ChatFloodTest, ThirdIdenticalLineStartsABlockThatOutlivesIt) {
    EXPECT_TRUE(Send("same"));
    mClock->AdvanceMillis(10'000);
    EXPECT_TRUE(Send("same"));
    mClock->AdvanceMillis(10'000);
    EXPECT_FALSE(Send("same"));
    ASSERT_TRUE(ChatFloodGuard::BlockedRemainingSeconds());
    EXPECT_EQ(*ChatFloodGuard::BlockedRemainingSeconds(), 31);  // rounded down, plus one
    mClock->AdvanceMillis(17'600);                              // 12.4 s left
    EXPECT_EQ(*ChatFloodGuard::BlockedRemainingSeconds(), 13);
    mClock->AdvanceMillis(12'400);
    EXPECT_FALSE(ChatFloodGuard::BlockedRemainingSeconds());
    // The last two stored lines are still the same text.
    EXPECT_FALSE(Send("same"));
    // The refused line above started a new 30-second block, which 31 seconds outlast.
    mClock->AdvanceMillis(31'000);
    EXPECT_TRUE(Send("other"));
}

TEST_F(ChatFloodTest, AClockSetBackDoesNotLengthenABlock) {
    ChatFloodGuard::SetBlock();
    mClock->AdvanceMillis(-3'600'000);
    // Uncorrected, an hour's step back would leave 3630 seconds. The reading below, 11 after 20
    // more seconds, shows that the block's end is moved and not just the answer capped.
    EXPECT_EQ(ChatFloodGuard::BlockedRemainingSeconds(), 31);
    mClock->AdvanceMillis(20'000);
    EXPECT_EQ(ChatFloodGuard::BlockedRemainingSeconds(), 11);
    mClock->AdvanceMillis(10'000);
    EXPECT_FALSE(ChatFloodGuard::BlockedRemainingSeconds());
}

TEST_F(ChatFloodTest, ThirdLineWithinFiveSecondsIsRefused) {
    EXPECT_TRUE(Send("a"));
    mClock->AdvanceMillis(2'000);
    EXPECT_TRUE(Send("b"));
    mClock->AdvanceMillis(2'000);
    // The line before last is 4 seconds old here, under the limit of 5; the texts differ, so only
    // the speed check can refuse.
    EXPECT_FALSE(Send("c"));
    EXPECT_TRUE(ChatFloodGuard::BlockedRemainingSeconds());
}

TEST_F(ChatFloodTest, FiveSecondsApartIsNotFast) {
    EXPECT_TRUE(Send("a"));
    mClock->AdvanceMillis(1'000);
    EXPECT_TRUE(Send("b"));
    mClock->AdvanceMillis(4'000);  // the first is 5 s old
    // 1 + 4 seconds make exactly 5, which already counts as slow enough.
    EXPECT_TRUE(Send("c"));
}

TEST_F(ChatFloodTest, ResetErasesRingAndBlock) {
    EXPECT_TRUE(Send("x"));
    EXPECT_TRUE(Send("y"));
    ChatFloodGuard::SetBlock();
    ChatFloodGuard::Reset();
    EXPECT_FALSE(ChatFloodGuard::BlockedRemainingSeconds());
    for (int slot = 0; slot < ChatFloodGuard::kRingSize; ++slot) {
        EXPECT_FALSE(mStore->HasKey(ChatFloodGuard::StringKey(slot)));
        EXPECT_FALSE(mStore->HasKey(ChatFloodGuard::TimeKey(slot)));
    }
    // The clock has not moved since "x" and "y", so with the ring intact a third line would be too
    // fast.
    EXPECT_FALSE(ChatFloodGuard::CheckBlockByFastInput(mCount));
}

}  // namespace
}  // namespace pallamore
