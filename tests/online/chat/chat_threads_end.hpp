#pragma once

// Included by each chat test program that starts transports. A transport's threads end by
// themselves once it is gone, freeing what they shared with it (the websocket and its TLS objects
// among it); each test waits for the chat threads it started before the check that it left no
// background work behind. A thread that has not ended within the wait fails the test.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/system/background_work.hpp"

namespace pallamore::chattest {

// True once no chat thread is counted as background work, false after `bound`.
inline bool ChatThreadsEnded(std::chrono::milliseconds bound) {
    const auto chatThread = [] {
        for (const std::string& name : engine::BackgroundWork::Names()) {
            if (name.starts_with("chat ")) {
                return true;
            }
        }
        return false;
    };
    const auto end = std::chrono::steady_clock::now() + bound;
    while (chatThread()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class ChatThreadsEndWithEachTest final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override {
        EXPECT_TRUE(ChatThreadsEnded(std::chrono::seconds(30)))
            << info.test_suite_name() << "." << info.name()
            << ": the chat threads it started did not end";
    }
};

class ChatThreadsEnd final : public ::testing::Environment {
  public:
    void SetUp() override {
        // Appended once the tests start, after the listeners the program set up as it started,
        // so that each test's end reaches it first (a test's end goes to the listeners in reverse
        // order).
        ::testing::UnitTest::GetInstance()->listeners().Append(new ChatThreadsEndWithEachTest);
    }
};

inline ::testing::Environment* const kChatThreadsEnd =
    ::testing::AddGlobalTestEnvironment(new ChatThreadsEnd);

}  // namespace pallamore::chattest
