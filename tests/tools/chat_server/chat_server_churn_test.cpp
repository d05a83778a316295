// The chat server under churn on loopback: many clients joining a room at once and leaving in
// every way (a reset without a goodbye, a frame beyond the size limit, a malformed frame, a plain
// close), then a stop while clients are still connected.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "tests/tools/chat_server/server_fixture.hpp"

namespace pallamore::servertest {
namespace {

using chattest::WaitFor;

std::set<std::string> LeftNames(const ChatClient& watcher) {
    std::set<std::string> names;
    for (const ChatJson& left : watcher.Events("left")) {
        names.insert(left.value("name", ""));
    }
    return names;
}

TEST(ChatServerChurn, EveryWayOfLeavingFreesTheRoomAndAStopWithClientsEndsCleanly) {
    LoggedServer server({"--max-connections-per-address", "1000", "--frame-rate", "1000/1",
                         "--join-rate", "1000/1", "--chat-rate", "100000/1", "--room-rate",
                         "100000/1", "--max-queue-bytes", "33554432"});
    ASSERT_TRUE(server.Ok());
    ChatClient watcher(server.Port());
    ASSERT_TRUE(watcher.Open());
    ASSERT_TRUE(watcher.Join("1", "watcher", 7));

    constexpr int kRounds = 3;
    constexpr int kCrowd = 16;
    std::set<std::string> gone;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<ChatClient>> crowd;
        std::vector<ChatClient*> all{&watcher};
        for (int i = 0; i < kCrowd; ++i) {
            crowd.push_back(std::make_unique<ChatClient>(server.Port()));
            ASSERT_TRUE(crowd.back()->Open());
            all.push_back(crowd.back().get());
            const std::string name = "p" + std::to_string(round * 100 + i);
            crowd.back()->AskJoin(std::to_string(1000 + round * 100 + i), name, 7);
            gone.insert(name);
        }
        ASSERT_TRUE(UntilAll(all, [&] {
            return std::all_of(crowd.begin(), crowd.end(),
                               [](auto& c) { return !c->JoinedRoom().empty(); });
        })) << server.Log();

        for (int i = 0; i < kCrowd; ++i) {
            ChatClient& c = *crowd[static_cast<std::size_t>(i)];
            switch (i % 4) {
                case 0:
                    c.Abort();
                    break;
                case 1:
                    c.Send("42" + std::string(200 * 1024, 'x'));
                    break;
                case 2:
                    c.Send("42[\"chat\",{\"msg\":");
                    break;
                default:
                    break;
            }
        }
        // The malformed frame changes nothing; its sender then closes like the rest.
        crowd.clear();
        EXPECT_TRUE(watcher.Until(
            [&] {
                const auto left = LeftNames(watcher);
                return std::includes(left.begin(), left.end(), gone.begin(), gone.end());
            },
            30s))
            << LeftNames(watcher).size() << " of " << gone.size() << " left\n"
            << server.Log();
    }

    ChatClient fresh(server.Port());
    ASSERT_TRUE(fresh.Open());
    const auto members = fresh.Join("2", "fresh", 7);
    ASSERT_TRUE(members.has_value());
    std::vector<std::string> names = *members;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fresh", "watcher"}))
        << "no member outlives its leaving";

    // Stopped with clients connected: one joining a room as the stop comes, one that stopped
    // reading with lines waiting for it beyond what the sockets hold. It ends at once and
    // cleanly, without waiting for the reader.
    std::vector<std::unique_ptr<ChatClient>> staying;
    for (int i = 0; i < 8; ++i) {
        staying.push_back(std::make_unique<ChatClient>(server.Port()));
        ASSERT_TRUE(staying.back()->Open());
        ASSERT_TRUE(staying.back()->Join(std::to_string(3 + i), "s" + std::to_string(i), 7));
    }
    ChatClient stalled(server.Port(), {.receiveBuffer = 4096});
    ASSERT_TRUE(stalled.Open());
    ASSERT_TRUE(stalled.Join("20", "stalled", 7));
    stalled.StopReading();
    const std::string line(3900, 'x');
    // More than the socket buffers of a loopback connection can grow to (4 MiB each way).
    constexpr int kLines = 2500;
    int sent = 0;
    ASSERT_TRUE(UntilAll(
        {&watcher, &fresh},
        [&] {
            while (sent < kLines && watcher.Count("chat") + 16 > sent) {
                ++sent;
                fresh.Say(line, std::to_string(100 + sent));
            }
            return watcher.Count("chat") >= kLines;
        },
        60s))
        << watcher.Count("chat");
    EXPECT_FALSE(stalled.Closed()) << "its queue holds what the sockets do not";
    staying.front()->AskJoin("3", "s0", 8);
    EXPECT_EQ(server.Stop(), 0) << server.Log();
    for (auto& c : staying) {
        EXPECT_TRUE(c->Until([&] { return c->Closed(); }, 10s));
    }
    EXPECT_TRUE(watcher.Until([&] { return watcher.Closed(); }, 10s));
    const std::string log = server.Log();
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
}

}  // namespace
}  // namespace pallamore::servertest
