// Servers sharing their rooms through Redis when things go wrong: a server killed without a
// goodbye, Redis going away and coming back, and Redis hanging. Real servers and a real
// redis-server on loopback.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>

#include "tests/tools/chat_server/server_fixture.hpp"

namespace pallamore::servertest {
namespace {

using chattest::ChatServerProcess;
using chattest::WaitFor;

bool HeardLeft(const ChatClient& client, const std::string& name) {
    for (const ChatJson& left : client.Events("left")) {
        if (left.value("name", "") == name) {
            return true;
        }
    }
    return false;
}

bool Heard(const ChatClient& client, const std::string& msg) {
    for (const ChatJson& line : client.Events("chat")) {
        if (line.value("msg", "") == msg) {
            return true;
        }
    }
    return false;
}

bool AnsweredWithAnInvalidChannel(const ChatClient& client) {
    for (const ChatJson& join : client.Events("join")) {
        const std::string room = join.value("room", "");
        if (room.size() < 4 || std::stoi(room.substr(room.size() - 4)) > 9999 ||
            room.ends_with("10000")) {
            return true;
        }
    }
    return false;
}

TEST(ChatServerRedis, ADeadServersMembersExpire) {
    chattest::RedisProcess redis;
    ASSERT_TRUE(redis.Ok());
    const std::vector<std::string> args = {"--redis", redis.Url(), "--liveness-seconds", "1"};
    ChatServerProcess doomed(args);
    ChatServerProcess survivor(args);
    ASSERT_TRUE(doomed.Ok() && survivor.Ok());
    std::vector<std::unique_ptr<ChatClient>> theirs;
    for (int i = 0; i < 3; ++i) {
        theirs.push_back(std::make_unique<ChatClient>(doomed.Port()));
        ASSERT_TRUE(theirs.back()->Open());
        ASSERT_TRUE(theirs.back()->Join(std::to_string(i + 1), "p" + std::to_string(i), 7));
    }
    ChatClient watcher(survivor.Port());
    ASSERT_TRUE(watcher.Open());
    auto members = watcher.Join("9", "watcher", 7);
    ASSERT_TRUE(members);
    EXPECT_EQ(members->size(), 4u);

    ::kill(doomed.Pid(), SIGKILL);
    // Once its liveness lapses the survivor takes its members out, and says they left.
    EXPECT_TRUE(watcher.Until(
        [&] {
            return HeardLeft(watcher, "p0") && HeardLeft(watcher, "p1") && HeardLeft(watcher, "p2");
        },
        30s));
    ChatClient newcomer(survivor.Port());
    ASSERT_TRUE(newcomer.Open());
    members = newcomer.Join("1", "p0", 7);  // the name of one who was there
    ASSERT_TRUE(members);
    std::sort(members->begin(), members->end());
    EXPECT_EQ(*members, (std::vector<std::string>{"p0", "watcher"}));
}

// Two servers on one Redis, with a and a2 on the first and b on the second in room 3.
class ChatServerRedisOutage : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(redis.Ok());
        const std::vector<std::string> args = {"--redis", redis.Url(),   "--redis-timeout-ms",
                                               "500",     "--chat-rate", "100/1"};
        one = std::make_unique<ChatServerProcess>(args);
        two = std::make_unique<ChatServerProcess>(args);
        ASSERT_TRUE(one->Ok() && two->Ok());
        a = std::make_unique<ChatClient>(one->Port());
        a2 = std::make_unique<ChatClient>(one->Port());
        b = std::make_unique<ChatClient>(two->Port());
        ASSERT_TRUE(a->Open() && a2->Open() && b->Open());
        ASSERT_TRUE(a->Join("1", "a", 3));
        ASSERT_TRUE(a2->Join("2", "a2", 3));
        ASSERT_TRUE(b->Join("3", "b", 3));
    }
    // Until b hears a line a says now and then, counted in `prefix` lines.
    bool RelayedAcross(const std::string& prefix, std::vector<ChatClient*> others = {}) {
        others.insert(others.end(), {a.get(), a2.get(), b.get()});
        int n = 0;
        auto said = std::chrono::steady_clock::now() - 1s;
        return UntilAll(
            others,
            [&] {
                if (std::chrono::steady_clock::now() - said > 500ms) {
                    ++n;
                    a->Say(prefix + std::to_string(n), std::to_string(100 + n));
                    said = std::chrono::steady_clock::now();
                }
                for (const ChatJson& line : b->Events("chat")) {
                    if (line.value("msg", "").starts_with(prefix)) {
                        return true;
                    }
                }
                return false;
            },
            30s);
    }

    chattest::RedisProcess redis;
    std::unique_ptr<ChatServerProcess> one, two;
    std::unique_ptr<ChatClient> a, a2, b;
};

TEST_F(ChatServerRedisOutage, RoomsGoOnWhileRedisIsAwayAndTheRelayResumes) {
    redis.Kill();
    // The rooms of each server go on among themselves.
    a->Say("while away", "10");
    EXPECT_TRUE(UntilAll({a.get(), a2.get(), b.get()}, [&] { return Heard(*a2, "while away"); }));
    // A join meanwhile is not answered with a channel that does not exist.
    ChatClient late(one->Port());
    ASSERT_TRUE(late.Open());
    late.AskJoin("4", "late", 3);
    UntilAll(
        {a.get(), a2.get(), b.get(), &late}, [] { return false; }, 1s);
    EXPECT_EQ(late.Count("join"), 0);

    ASSERT_TRUE(redis.Restart());
    // The held join is answered once Redis is back (asked again, as the game does after its own
    // wait, should the hold have run out first).
    auto asked = std::chrono::steady_clock::now();
    const bool joined = UntilAll(
        {a.get(), a2.get(), b.get(), &late},
        [&] {
            if (late.Count("members") > 0) {
                return true;
            }
            if (std::chrono::steady_clock::now() - asked > 10s) {
                late.AskJoin("4", "late", 3);
                asked = std::chrono::steady_clock::now();
            }
            return false;
        },
        60s);
    ASSERT_TRUE(joined);
    EXPECT_FALSE(AnsweredWithAnInvalidChannel(late));
    // The relay between the servers resumes by itself.
    EXPECT_TRUE(RelayedAcross("across ", {&late}));
    // Each server has written its members back.
    ChatClient counter(two->Port());
    ASSERT_TRUE(counter.Open());
    auto members = counter.Join("5", "counter", 3);
    ASSERT_TRUE(members);
    std::sort(members->begin(), members->end());
    EXPECT_EQ(*members, (std::vector<std::string>{"a", "a2", "b", "counter", "late"}));
}

TEST_F(ChatServerRedisOutage, AHangingRedisDoesNotHoldUpTheRelay) {
    ::kill(redis.Pid(), SIGSTOP);  // it keeps its connections and answers nothing
    for (int i = 0; i < 5; ++i) {
        a->Say("frozen " + std::to_string(i), std::to_string(10 + i));
    }
    EXPECT_TRUE(UntilAll({a.get(), a2.get(), b.get()}, [&] { return Heard(*a2, "frozen 4"); }));
    ::kill(redis.Pid(), SIGCONT);
    EXPECT_TRUE(RelayedAcross("thawed "));
}

}  // namespace
}  // namespace pallamore::servertest
