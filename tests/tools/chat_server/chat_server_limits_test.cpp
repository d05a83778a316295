// The chat server's limits against the real server on loopback: the budget of every kind of
// frame, a room's relay rate, connections in all and per address (handshakes included), the
// handshake and idle time-outs, a slow reader's write queue, and running out of descriptors.
#include <gtest/gtest.h>

#include <memory>

#include "tests/tools/chat_server/server_fixture.hpp"

namespace pallamore::servertest {
namespace {

using chattest::ChatServerProcess;
using chattest::WaitFor;

std::string Digits(int room) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", room);
    return text;
}

int CountFrames(const ChatClient& client, const std::string& text) {
    int n = 0;
    for (const std::string& f : client.Frames()) {
        n += f == text ? 1 : 0;
    }
    return n;
}

// Budgets that do not refill within a test: what passes is exactly the budget.
TEST(ChatServerRates, EveryKindOfFrameHasItsBudget) {
    ChatServerProcess server({"--chat-rate", "3/3600", "--ping-rate", "2/3600", "--join-rate",
                              "4/3600", "--announcement-rate", "1/3600", "--room-rate", "1000/1"});
    ASSERT_TRUE(server.Ok());
    struct Case {
        const char* kind;
        // What the speaker sends after both have joined room 5; what the listener (or the
        // speaker itself) then counts.
        std::function<void(ChatClient& speaker)> send;
        std::function<int(const ChatClient& speaker, const ChatClient& listener)> count;
        int expected;
    };
    const Case cases[] = {
        {"chat lines",
         [](ChatClient& s) {
             for (int i = 0; i < 6; ++i) {
                 s.Say("line " + std::to_string(i), std::to_string(100 + i));
             }
         },
         [](const ChatClient&, const ChatClient& l) { return l.Count("chat"); }, 3},
        {"pings",
         [](ChatClient& s) {
             for (int i = 0; i < 5; ++i) {
                 s.Send("2");
             }
         },
         [](const ChatClient& s, const ChatClient&) { return CountFrames(s, "3"); }, 2},
        // The join into room 5 took one of the four.
        {"joins and moves",
         [](ChatClient& s) {
             for (int i = 0; i < 5; ++i) {
                 s.Emit("moveRoom", {{"room", Digits(10 + i)}});
             }
         },
         [](const ChatClient& s, const ChatClient&) { return s.Count("members") - 1; }, 3},
        // One announcement; the next ones are the sender's own lines (within the chat budget).
        {"announcements",
         [](ChatClient& s) {
             for (int i = 0; i < 3; ++i) {
                 s.Say("speaker has arrived in Harbour!", "0", "system");
             }
         },
         [](const ChatClient&, const ChatClient& l) {
             int marked = 0;
             for (const ChatJson& c : l.Events("chat")) {
                 marked += c.value("system", false) ? 1 : 0;
             }
             return marked * 10 + l.Count("chat");
         },
         13},
    };
    int n = 0;
    for (const Case& c : cases) {
        ChatClient speaker(server.Port());
        ChatClient listener(server.Port());
        ASSERT_TRUE(speaker.Open() && listener.Open()) << c.kind;
        ++n;
        ASSERT_TRUE(listener.Join(std::to_string(n * 2), "listener" + std::to_string(n), 5));
        ASSERT_TRUE(speaker.Join(std::to_string(n * 2 + 1), "speaker", 5));
        c.send(speaker);
        // What passes arrives; a moment more shows whether anything beyond it does.
        UntilAll({&speaker, &listener}, [&] { return c.count(speaker, listener) >= c.expected; });
        UntilAll(
            {&speaker, &listener}, [] { return false; }, 500ms);
        EXPECT_EQ(c.count(speaker, listener), c.expected) << c.kind;
    }
}

TEST(ChatServerRates, ARoomRelaysAtMostItsBudget) {
    ChatServerProcess server({"--room-rate", "5/3600", "--chat-rate", "100/1"});
    ASSERT_TRUE(server.Ok());
    ChatClient listener(server.Port());
    ASSERT_TRUE(listener.Open());
    ASSERT_TRUE(listener.Join("1", "listener", 7));
    std::vector<std::unique_ptr<ChatClient>> speakers;
    for (int i = 0; i < 3; ++i) {
        speakers.push_back(std::make_unique<ChatClient>(server.Port()));
        ASSERT_TRUE(speakers.back()->Open());
        ASSERT_TRUE(speakers.back()->Join(std::to_string(10 + i), "s" + std::to_string(i), 7));
    }
    for (int line = 0; line < 4; ++line) {
        for (auto& s : speakers) {
            s->Say("flood", std::to_string(line));
        }
    }
    std::vector<ChatClient*> all = {&listener};
    for (auto& s : speakers) {
        all.push_back(s.get());
    }
    UntilAll(all, [&] { return listener.Count("chat") >= 5; });
    UntilAll(
        all, [] { return false; }, 500ms);
    EXPECT_EQ(listener.Count("chat"), 5);
}

// A line the room's budget dropped did not go out: its resend gets no echo (which would tell
// the sender it went out) while the budget is spent, and it goes out when sent again where there
// is budget (here the sender's rejoin into another room).
TEST(ChatServerRates, ALineTheRoomDroppedIsNotConfirmedWhenSentAgain) {
    ChatServerProcess server({"--room-rate", "1/3600", "--chat-rate", "100/1"});
    ASSERT_TRUE(server.Ok());
    ChatClient listener(server.Port());
    ChatClient speaker(server.Port());
    ASSERT_TRUE(listener.Open() && speaker.Open());
    ASSERT_TRUE(listener.Join("1", "listener", 7));
    ASSERT_TRUE(speaker.Join("2", "speaker", 7));
    speaker.Say("goes out", "1");
    speaker.Say("dropped", "2");
    speaker.Say("dropped", "2");  // the game's resend
    ASSERT_TRUE(UntilAll({&listener, &speaker}, [&] { return speaker.Count("echoRecv") >= 1; }));
    UntilAll(
        {&listener, &speaker}, [] { return false; }, 500ms);
    EXPECT_EQ(speaker.Count("echoRecv"), 1);
    EXPECT_EQ(listener.Count("chat"), 1);

    ChatClient elsewhere(server.Port());
    ChatClient again(server.Port());
    ASSERT_TRUE(elsewhere.Open() && again.Open());
    ASSERT_TRUE(elsewhere.Join("3", "elsewhere", 8));
    speaker.Abort();
    ASSERT_TRUE(again.Join("2", "speaker", 8));
    again.Say("dropped", "2");
    ASSERT_TRUE(UntilAll({&elsewhere, &again}, [&] {
        return elsewhere.Count("chat") == 1 && again.Count("echoRecv") == 1;
    }));
    EXPECT_EQ(elsewhere.Events("chat")[0]["msg"], "dropped");
}

TEST(ChatServerRates, TheDefaultChatRateIsAPlayers) {
    // The game lets a player send 3 lines within 5 seconds.
    ChatServerProcess server;
    ASSERT_TRUE(server.Ok());
    ChatClient speaker(server.Port());
    ChatClient listener(server.Port());
    ASSERT_TRUE(speaker.Open() && listener.Open());
    ASSERT_TRUE(listener.Join("1", "listener", 3));
    ASSERT_TRUE(speaker.Join("2", "speaker", 3));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        speaker.Say("quick " + std::to_string(i), std::to_string(i));
    }
    UntilAll({&speaker, &listener}, [&] { return listener.Count("chat") >= 3; });
    UntilAll(
        {&speaker, &listener}, [] { return false; }, 500ms);
    // The budget refills by 3 lines every 5 seconds while the test runs.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(listener.Count("chat"), 3);
    EXPECT_LE(listener.Count("chat"), 3 + static_cast<int>(seconds * 3 / 5));
}

TEST(ChatServerConnections, LimitsCountHandshakesInAllAndPerAddress) {
    struct Case {
        std::vector<std::string> args;
        int allowed;
    };
    const Case cases[] = {
        {{"--max-connections-per-address", "3"}, 3},
        {{"--max-connections", "4", "--max-connections-per-address", "100"}, 4},
    };
    for (const Case& c : cases) {
        ChatServerProcess server(c.args);
        ASSERT_TRUE(server.Ok());
        // Connections that never finish their handshake hold their place.
        std::vector<std::unique_ptr<SilentConnection>> silent;
        for (int i = 0; i < c.allowed; ++i) {
            silent.push_back(std::make_unique<SilentConnection>(server.Port()));
            ASSERT_TRUE(silent.back()->Connected());
        }
        ChatClient refused(server.Port());
        EXPECT_FALSE(refused.Open(5s)) << c.allowed;
        // One place freed: a client gets in (once the server has seen it go).
        silent.pop_back();
        bool admitted = WaitFor(
            [&] {
                ChatClient client(server.Port());
                return client.Open(5s) && client.Join("7", "late").has_value();
            },
            20s);
        EXPECT_TRUE(admitted) << c.allowed;
    }
}

TEST(ChatServerTimeouts, HandshakesAndIdleConnectionsAreClosed) {
    ChatServerProcess server({"--handshake-timeout-seconds", "1", "--idle-timeout-seconds", "5"});
    ASSERT_TRUE(server.Ok());
    SilentConnection silent(server.Port());
    ASSERT_TRUE(silent.Connected());
    EXPECT_TRUE(WaitFor([&] { return silent.Closed(); }, 20s));

    // Joined and then silent: closed. Joined and pinging as the game does: kept.
    ChatClient quiet(server.Port());
    ChatClient pinging(server.Port());
    ASSERT_TRUE(quiet.Open() && pinging.Open());
    ASSERT_TRUE(quiet.Join("1", "quiet", 2));
    ASSERT_TRUE(pinging.Join("2", "pinging", 2));
    auto lastPing = std::chrono::steady_clock::now();
    const bool closed = WaitFor([&] { return quiet.Closed(); }, 30s,
                                [&] {
                                    quiet.Pump();
                                    pinging.Pump();
                                    if (std::chrono::steady_clock::now() - lastPing > 200ms) {
                                        pinging.Send("2");
                                        lastPing = std::chrono::steady_clock::now();
                                    }
                                });
    EXPECT_TRUE(closed);
    EXPECT_FALSE(pinging.Closed());
    EXPECT_GT(CountFrames(pinging, "3"), 0);
}

TEST(ChatServerQueues, ASlowReaderIsDroppedNotBuffered) {
    ChatServerProcess server({"--max-queue-bytes", "65536", "--chat-rate", "1000/1", "--room-rate",
                              "1000/1", "--frame-rate", "1000/1"});
    ASSERT_TRUE(server.Ok());
    ChatClient slow(server.Port(), {.receiveBuffer = 4096});
    ChatClient watcher(server.Port());
    ChatClient talker(server.Port());
    ASSERT_TRUE(slow.Open() && watcher.Open() && talker.Open());
    ASSERT_TRUE(slow.Join("1", "slow", 4));
    ASSERT_TRUE(watcher.Join("2", "watcher", 4));
    ASSERT_TRUE(talker.Join("3", "talker", 4));
    slow.StopReading();
    const std::string line(3900, 'x');
    int sent = 0;
    // Far more than the queue and the socket buffers hold: the server lets the reader go. The
    // talker keeps within a few lines of the watcher, which thus never falls behind itself.
    const bool dropped = UntilAll(
        {&slow, &watcher, &talker},
        [&] {
            while (sent < 5000 && watcher.Count("chat") + 8 > sent) {
                ++sent;
                talker.Say(line, std::to_string(sent));
            }
            for (const ChatJson& left : watcher.Events("left")) {
                if (left.value("name", "") == "slow") {
                    return true;
                }
            }
            return false;
        },
        60s);
    EXPECT_TRUE(dropped) << sent << " lines sent";
    EXPECT_FALSE(watcher.Closed());
}

TEST(ChatServerDescriptors, ConnectionsBeyondTheDescriptorsAreTurnedAwayWithoutSpinning) {
    LoggedServer server({"--max-connections", "1000", "--max-connections-per-address", "1000",
                         "--handshake-timeout-seconds", "120"},
                        64);
    ASSERT_TRUE(server.Ok());
    // One line at start says how many connections the limit leaves.
    const std::string log = server.Log();
    const std::string note = "leaves room for about";
    ASSERT_NE(log.find(note), std::string::npos) << log;
    EXPECT_EQ(log.find(note), log.rfind(note));
    EXPECT_NE(log.find("fewer than --max-connections 1000"), std::string::npos) << log;

    // Far more connections than descriptors: those beyond the room are closed at once, the
    // others wait for their handshake.
    std::vector<std::unique_ptr<SilentConnection>> hoard;
    for (int i = 0; i < 100; ++i) {
        hoard.push_back(std::make_unique<SilentConnection>(server.Port()));
    }
    auto turnedAway = [&] {
        return std::count_if(hoard.begin(), hoard.end(), [](auto& c) { return c->Closed(); });
    };
    EXPECT_TRUE(WaitFor([&] { return turnedAway() >= 40; }, 20s)) << turnedAway();
    const auto before = CpuTime(server.Pid());
    std::this_thread::sleep_for(2s);
    const auto used = CpuTime(server.Pid()) - before;
    EXPECT_LT(used.count(), 500) << "ms of CPU in 2 s while the connections wait";
    EXPECT_LT(turnedAway(), 100);

    hoard.clear();
    const bool serving = WaitFor(
        [&] {
            ChatClient client(server.Port());
            return client.Open(5s) && client.Join("9", "after").has_value();
        },
        30s);
    EXPECT_TRUE(serving) << server.Log();
}

}  // namespace
}  // namespace pallamore::servertest
