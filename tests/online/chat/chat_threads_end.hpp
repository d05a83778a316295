#pragma once

// Included by each chat test program that starts transports: the transports' threads end by
// themselves after the transports are gone, and the program waits for that before it exits (a
// program that exits while a thread still frees its TLS objects is told of a leak). A thread that
// has not ended within the wait fails the program.
#include <gtest/gtest.h>

#include <chrono>

#include "online/chat/chat_transport.hpp"

namespace pallamore::chattest {

class ChatThreadsEnd final : public ::testing::Environment {
  public:
    void TearDown() override {
        EXPECT_TRUE(WaitForChatTransports(std::chrono::seconds(30)))
            << RunningChatTransports() << " chat transports still run their threads";
    }
};

inline ::testing::Environment* const kChatThreadsEnd =
    ::testing::AddGlobalTestEnvironment(new ChatThreadsEnd);

}  // namespace pallamore::chattest
