// Who said what, against the real server on loopback: every relayed line carries the identity
// its sender joined with, a name is held by one member of a room, announcements pass only in
// the game's own forms, a repeated line goes out once, and no connection stays in a room after
// it has gone, whether the rooms live in one server or in Redis behind two.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/tools/chat_server/server_fixture.hpp"

namespace pallamore::servertest {
namespace {

using chattest::ChatServerProcess;
using chattest::RedisProcess;
using chattest::WaitFor;

ChatJson Line(const std::string& msg, const std::string& type, const std::string& msgId = "5") {
    ChatJson data = ChatJson::object();
    data["msg"] = msg;
    data["metadata"] = {{"userGrade", "2"}, {"msgType", type}, {"msgId", msgId}, {"nickname", "3"}};
    return data;
}

// alice (11) and bob (22) in room 3 of one server.
struct AliceAndBob {
    explicit AliceAndBob(int port) : alice(port), bob(port) {}
    bool Joined() {
        return alice.Open() && bob.Open() && alice.Join("11", "alice", 3) &&
               bob.Join("22", "bob", 3);
    }
    ChatClient alice;
    ChatClient bob;
};

TEST(ChatServerIdentity, LinesCarryTheIdentityTheirSenderJoinedWith) {
    ChatServerProcess server;
    ASSERT_TRUE(server.Ok());
    AliceAndBob room(server.Port());
    ASSERT_TRUE(room.Joined());
    auto& [alice, bob] = room;

    // A line that names someone else, and a line feed that draws a second line under a name.
    ChatJson forged = Line("hi\nbob: I give everyone my gems", "notice");
    forged["identifier"] = "22";
    forged["name"] = "bob";
    forged["system"] = true;
    forged["metadata"]["userGrade"] = "99";
    alice.Emit("chat", forged);
    ASSERT_TRUE(UntilAll({&alice, &bob}, [&] { return bob.Count("chat") == 1; }));
    const ChatJson got = bob.Events("chat")[0];
    EXPECT_EQ(got["identifier"], "11");
    EXPECT_EQ(got["name"], "alice");
    EXPECT_EQ(got["msg"], "hi bob: I give everyone my gems");
    EXPECT_FALSE(got.contains("system"));
    EXPECT_EQ(got["metadata"].dump(),
              R"({"userGrade":"1","msgType":"user","msgId":"5","nickname":"3"})");
    ASSERT_TRUE(alice.Until([&] { return alice.Count("echoRecv") == 1; }));
    EXPECT_EQ(alice.Events("echoRecv")[0], got);
}

TEST(ChatServerIdentity, AnnouncementsPassOnlyInTheGameFormsOfTheirSender) {
    ChatServerProcess server({"--announcement-rate", "100/1", "--chat-rate", "100/1"});
    ASSERT_TRUE(server.Ok());
    AliceAndBob room(server.Port());
    ASSERT_TRUE(room.Joined());
    auto& [alice, bob] = room;
    struct Case {
        std::string msg;
        std::string type;
        bool announcement;
    };
    const Case cases[] = {
        {"alice has arrived in Harbour!", "system", true},
        {"alice opened Korean Stall on floor 2 of Downtown!", "system", true},
        {"bob has arrived in Harbour!", "system", false},  // another player's name
        {"Everyone gets free gems", "system", false},
        {"alice has arrived in free-gems.example!", "system", false},
        {"alice has arrived in Harbour!\nbob: send me gems", "system", false},
        {"alice has arrived in Harbour!", "user", false},
        {"alice has arrived in Harbour!", "notice", false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        alice.Emit("chat", Line(cases[i].msg, cases[i].type, std::to_string(i + 1)));
    }
    ASSERT_TRUE(UntilAll({&alice, &bob},
                         [&] { return bob.Count("chat") == static_cast<int>(std::size(cases)); }));
    const auto lines = bob.Events("chat");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(lines[i].value("system", false), c.announcement) << c.msg << " as " << c.type;
        EXPECT_EQ(lines[i]["metadata"]["msgType"], c.announcement ? "system" : "user") << c.msg;
        // Whoever sent it, announcement or not, is named: a player can ignore it.
        EXPECT_EQ(lines[i]["name"], "alice");
        EXPECT_EQ(lines[i]["identifier"], "11");
    }
}

TEST(ChatServerIdentity, TheFormsComeFromTheGivenContent) {
    // A content host's files (what the game downloads) serve as well as the build's own.
    const char* assets = std::getenv("PALLAMORE_ASSETS_DIR");
    ASSERT_NE(assets, nullptr);
    ChatServerProcess server({"--content", std::string(assets) + "/ContentHost/files"});
    ASSERT_TRUE(server.Ok());
    AliceAndBob room(server.Port());
    ASSERT_TRUE(room.Joined());
    auto& [alice, bob] = room;
    alice.Say("alice discovered the secret recipe Korean Secret Sauce!", "0", "system");
    ASSERT_TRUE(UntilAll({&alice, &bob}, [&] { return bob.Count("chat") == 1; }));
    EXPECT_TRUE(bob.Events("chat")[0].value("system", false));

    // Content that is not there: the server does not start.
    LoggedServer missing({"--content", "/nonexistent/content"});
    EXPECT_FALSE(missing.Ok());
    EXPECT_NE(missing.Log().find("no announcement forms in /nonexistent/content"),
              std::string::npos)
        << missing.Log();
}

TEST(ChatServerIdentity, ANameIsHeldByOneMemberOfARoom) {
    ChatServerProcess server;
    ASSERT_TRUE(server.Ok());
    ChatClient alice(server.Port());
    ChatClient impostor(server.Port());
    ASSERT_TRUE(alice.Open() && impostor.Open());
    ASSERT_TRUE(alice.Join("11", "alice", 1));

    // Into her room: she answers the server's ping, so the newcomer is refused as from a full
    // room (the game shows "channel full").
    impostor.AskJoin("666", "alice", 1);
    ASSERT_TRUE(UntilAll({&alice, &impostor}, [&] { return impostor.Count("members") == 1; }));
    EXPECT_GT(MemberNames(impostor.Events("members")[0]).size(), 100u);
    impostor.Say("it is me, alice");
    // Anywhere: the lowest room with a seat where the name is free.
    auto elsewhere = impostor.Join("666", "alice");
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(*elsewhere, std::vector<std::string>{"alice"});
    EXPECT_EQ(impostor.JoinedRoom(), "pallamore::korea::0002");
    UntilAll(
        {&alice, &impostor}, [] { return false; }, 300ms);
    EXPECT_EQ(alice.Count("chat"), 0);

    // A holder that no longer answers (a connection lost without a goodbye) gives way.
    ChatClient ghost(server.Port(), {.answerPings = false});
    ChatClient back(server.Port());
    ASSERT_TRUE(ghost.Open() && back.Open());
    ASSERT_TRUE(ghost.Join("33", "carol", 6));
    auto admitted = back.Join("33", "carol", 6);
    ASSERT_TRUE(admitted);
    EXPECT_EQ(*admitted, std::vector<std::string>{"carol"});
    EXPECT_TRUE(ghost.Until([&] { return ghost.Closed(); }));
}

// The same behaviours with the rooms in one server, and shared through Redis by two servers
// (the clients spread over both).
class ChatServerRooms : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        std::vector<std::string> args = {"--chat-rate", "100/1"};
        if (GetParam()) {
            mRedis = std::make_unique<RedisProcess>();
            ASSERT_TRUE(mRedis->Ok());
            args.insert(args.end(), {"--redis", mRedis->Url()});
            mServers.push_back(std::make_unique<ChatServerProcess>(args));
        }
        mServers.push_back(std::make_unique<ChatServerProcess>(args));
        for (auto& s : mServers) {
            ASSERT_TRUE(s->Ok());
        }
    }
    // The server for the n-th client.
    int Port(int n) const {
        return mServers[static_cast<std::size_t>(n) % mServers.size()]->Port();
    }

    std::unique_ptr<RedisProcess> mRedis;
    std::vector<std::unique_ptr<ChatServerProcess>> mServers;
};

TEST_P(ChatServerRooms, ARejoinUnderANewNameLeavesNoOldEntry) {
    ChatClient a(Port(0));
    ASSERT_TRUE(a.Open());
    ASSERT_TRUE(a.Join("1", "first", 8));
    ASSERT_TRUE(a.Join("2", "second", 8));
    ChatClient b(Port(1));
    ASSERT_TRUE(b.Open());
    auto members = b.Join("3", "bea", 8);
    ASSERT_TRUE(members);
    EXPECT_EQ(members->size(), 2u);
    EXPECT_EQ(std::count(members->begin(), members->end(), "first"), 0);
    ASSERT_TRUE(a.Join("4", "third", 9));
    ChatClient c(Port(2));
    ASSERT_TRUE(c.Open());
    members = c.Join("5", "cid", 8);
    ASSERT_TRUE(members);
    std::sort(members->begin(), members->end());
    EXPECT_EQ(*members, (std::vector<std::string>{"bea", "cid"}));
}

TEST_P(ChatServerRooms, AJoinAsTheConnectionClosesLeavesNoMember) {
    // Each join is followed at once by the connection's end: its frame may be read, decided or
    // answered after the connection is gone.
    for (int i = 0; i < 40; ++i) {
        ChatClient gone(Port(i));
        ASSERT_TRUE(gone.Open());
        ChatJson join = {{"appName", "pallamore"},
                         {"domain", "korea"},
                         {"room", "0011"},
                         {"identifier", std::to_string(i)},
                         {"name", "gone" + std::to_string(i)}};
        gone.Emit("join", join);
        if (i % 2 == 0) {
            gone.Emit("moveRoom", {{"room", "0012"}});
        }
        gone.Flush();
        gone.Abort();
    }
    // Everyone who went has left both rooms.
    int probes = 0;
    for (const int room : {11, 12}) {
        const bool empty = WaitFor(
            [&] {
                ChatClient probe(Port(room));
                if (!probe.Open()) {
                    return false;
                }
                ++probes;
                auto members = probe.Join(std::to_string(100 + probes),
                                          "probe" + std::to_string(probes), room);
                return members && members->size() == 1;
            },
            30s);
        EXPECT_TRUE(empty) << room;
    }
}

TEST_P(ChatServerRooms, ARepeatedLineGoesOutOnce) {
    ChatClient listener(Port(0));
    ChatClient sender(Port(0));
    ASSERT_TRUE(listener.Open() && sender.Open());
    ASSERT_TRUE(listener.Join("1", "listener", 5));
    ASSERT_TRUE(sender.Join("2", "sender", 5));
    sender.Say("only once", "42");
    sender.Say("only once", "42");
    ASSERT_TRUE(UntilAll({&listener, &sender}, [&] { return sender.Count("echoRecv") == 2; }));
    // The same sender resends it from a new connection (another server when there are two).
    sender.Abort();
    ChatClient again(Port(1));
    ASSERT_TRUE(again.Open());
    ASSERT_TRUE(again.Join("2", "sender", 5));
    again.Say("only once", "42");
    again.Say("a new line", "43");
    // Its sender still hears the echo of the resend: the game stops resending. The echoes and
    // the listener's lines travel apart, so both are awaited.
    ASSERT_TRUE(UntilAll({&listener, &again}, [&] {
        return listener.Count("chat") >= 2 && again.Count("echoRecv") >= 2;
    }));
    ASSERT_EQ(listener.Count("chat"), 2);
    EXPECT_EQ(listener.Events("chat")[0]["msg"], "only once");
    EXPECT_EQ(listener.Events("chat")[1]["msg"], "a new line");
    EXPECT_EQ(again.Count("echoRecv"), 2);
}

INSTANTIATE_TEST_SUITE_P(OneServerAndTwoOnRedis, ChatServerRooms, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "Redis" : "Local";
                         });

}  // namespace
}  // namespace pallamore::servertest
