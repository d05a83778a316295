/*
 * Tests a process-wide count of named background work. Begin adds a piece and hands back a token
 * that holds it, Names lists the pieces in the order they began, and WaitUntilIdle blocks until
 * none is left or its time bound passes. Both tests share the one count, so each ends its tokens
 * before it returns.
 */
#include "engine/system/background_work.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace engine {
namespace {

using namespace std::chrono_literals;

TEST(BackgroundWork, CountsEachPieceFromItsStartUntilItsTokenEnds) {
    EXPECT_EQ(BackgroundWork::Count(), 0u);
    BackgroundWork::Token save = BackgroundWork::Begin("save");
    BackgroundWork::Token chat = BackgroundWork::Begin("chat");
    EXPECT_EQ(BackgroundWork::Names(), (std::vector<std::string>{"save", "chat"}));

    // Moving hands the count on; ending twice ends it once.
    BackgroundWork::Token moved = std::move(save);
    EXPECT_FALSE(save.Active());
    EXPECT_EQ(BackgroundWork::Count(), 2u);
    moved.End();
    moved.End();
    EXPECT_EQ(BackgroundWork::Names(), (std::vector<std::string>{"chat"}));
    // Assigning over a counted token ends the one it held.
    chat = BackgroundWork::Begin("chat again");
    EXPECT_EQ(BackgroundWork::Names(), (std::vector<std::string>{"chat again"}));
    // An empty token assigned over a counted one ends that piece without starting another.
    chat = BackgroundWork::Token();
    EXPECT_EQ(BackgroundWork::Count(), 0u);
}

TEST(BackgroundWork, WaitingEndsWhenTheLastPieceEndsOrTheBoundHasPassed) {
    BackgroundWork::Token held = BackgroundWork::Begin("held");
    EXPECT_FALSE(BackgroundWork::WaitUntilIdle(10ms));

    // The token moves into the worker, so the piece ends on another thread after about 20 ms, far
    // inside the 60 s bound of the wait below.
    std::thread worker([token = std::move(held)]() mutable {
        std::this_thread::sleep_for(20ms);
        token.End();
    });
    EXPECT_TRUE(BackgroundWork::WaitUntilIdle(60s));
    worker.join();
    EXPECT_TRUE(BackgroundWork::WaitUntilIdle(0ms));
}

}  // namespace
}  // namespace engine
