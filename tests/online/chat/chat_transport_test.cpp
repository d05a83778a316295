// The chat transport against the chat server and scripted servers on loopback: TLS
// verification, the wire frames, ping and pong, reconnection, and malformed frames.
#include "online/chat/chat_transport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "engine/system/log.hpp"
#include "tests/online/chat/chat_test_support.hpp"
#include "tests/online/chat/chat_threads_end.hpp"

namespace pallamore {
namespace {

using namespace std::chrono_literals;
using chattest::TestPki;
using chattest::WaitFor;

// Records every event a transport raises, by name. The record outlives the recorder, since the
// transport's threads may still raise events while a test ends.
class Recorder {
  public:
    explicit Recorder(VyChatCompo& t) : mState(std::make_shared<State>()) {
        for (const char* name : {"open", "close", "error", "connect", "disconnect", "join",
                                 "members", "chat", "echoRecv", "left", "probe", "message"}) {
            t.On(name, ChatCallback{this, name, [state = mState](const ChatEvent& e) {
                                        std::lock_guard lock(state->mutex);
                                        state->events.push_back(e);
                                    }});
        }
    }
    int Count(const std::string& name) const { return static_cast<int>(Named(name).size()); }
    std::vector<ChatEvent> Named(const std::string& name) const {
        std::lock_guard lock(mState->mutex);
        std::vector<ChatEvent> out;
        for (const auto& e : mState->events) {
            if (e.name == name) {
                out.push_back(e);
            }
        }
        return out;
    }

  private:
    struct State {
        std::mutex mutex;
        std::vector<ChatEvent> events;
    };
    std::shared_ptr<State> mState;
};

std::unique_ptr<VyChatCompo> MakeTransport(
    const std::string& host, const std::filesystem::path& ca = TestPki::Get().caCert) {
    ChatWebSocket::Options options;
    options.caFile = ca.string();
    options.handshakeTimeoutMs = 3000;
    auto t = std::make_unique<VyChatCompo>(VyChatCompo::UrlForHost(host), options);
    t->delayUnitMs = 20;
    return t;
}

// Two started transports, each with its recorder of events; Pump() runs a frame of both.
struct TwoClients {
    TwoClients(const std::string& hostA, const std::string& hostB)
        : a(MakeTransport(hostA)), b(MakeTransport(hostB)), ra(*a), rb(*b) {
        a->Init();
        b->Init();
    }
    void Pump() const {
        a->Update();
        b->Update();
    }

    std::unique_ptr<VyChatCompo> a, b;
    Recorder ra, rb;
};

ChatJson JoinData(const std::string& id, const std::string& name, const char* room = nullptr) {
    ChatJson data = ChatJson::object();
    data["appName"] = "pallamore";
    data["domain"] = "korea";
    if (room != nullptr) {
        data["room"] = room;
    }
    data["identifier"] = id;
    data["name"] = name;
    return data;
}

TEST(ChatTransportFrames, EventFramesAreCompactAndOrdered) {
    ChatJson data = ChatJson::object();
    data["room"] = "0012";
    EXPECT_EQ(*EncodeChatEvent("moveRoom", &data), R"(42["moveRoom",{"room":"0012"}])");
    ChatJson odd = ChatJson::object();
    odd["z"] = "a\"b\\c";
    odd["a"] = "x";
    EXPECT_EQ(*EncodeChatEvent("join", &odd), R"(42["join",{"z":"a\"b\\c","a":"x"}])");
    EXPECT_EQ(*EncodeChatEvent("ping", nullptr), R"(42["ping"])");
    EXPECT_EQ(*EncodeChatEvent("ask", nullptr, 7), R"(427["ask"])");
    ChatJson bad = ChatJson::object();
    bad["msg"] = std::string("\xFF");
    EXPECT_FALSE(EncodeChatEvent("chat", &bad));
}

TEST(ChatTransportDelays, ErrorsDoubleTheDelayUpTo64AndOpenResetsIt) {
    VyChatCompo t(VyChatCompo::UrlForHost("127.0.0.1:1"));
    std::vector<int> seen;
    engine::ScopedLogCapture quiet;
    for (int i = 0; i < 8; ++i) {
        t.OnError("test");
        seen.push_back(t.ReconnectDelay());
    }
    EXPECT_EQ(seen, (std::vector<int>{4, 8, 16, 32, 64, 64, 64, 64}));
    t.OnMessage(R"(0{"sid":"abc"})");
    EXPECT_EQ(t.ReconnectDelay(), 2);
    EXPECT_EQ(t.sid(), "abc");
}

// An open packet counts whatever its body holds; only a string "sid" is kept from it.
TEST(ChatTransportInbound, AnOpenPacketOpensWhateverItsBodyHolds) {
    VyChatCompo t(VyChatCompo::UrlForHost("127.0.0.1:1"));
    Recorder r(t);
    t.OnMessage(R"(0{"sid":"first"})");
    engine::ScopedLogCapture quiet;
    for (const char* frame : {"0not json", "0{\"sid\":", "0[]", "0{\"sid\":5}", "0"}) {
        SCOPED_TRACE(frame);
        t.OnError("test");  // the delay grows, so that the open's reset shows
        const int before = r.Count("open");
        t.OnMessage(frame);
        EXPECT_EQ(r.Count("open"), before + 1);
        EXPECT_EQ(t.ReconnectDelay(), 2);
        EXPECT_EQ(t.sid(), "first");
    }
}

// A packet id is read whatever its length: the event still arrives, and an acknowledgement with
// an id no emit of ours ever had is ignored.
TEST(ChatTransportInbound, LongPacketIdsAreRead) {
    VyChatCompo t(VyChatCompo::UrlForHost("127.0.0.1:1"));
    Recorder r(t);
    int acked = 0;
    t.Emit("ask", [&acked](const ChatJson&) { ++acked; });
    t.OnMessage(R"(4212345678901["probe",{"i":1}])");
    t.OnMessage(R"(42123456789012345678901234567890["probe",{"i":2}])");
    t.OnMessage(R"(4312345678901["late"])");
    t.OnMessage(R"(434294967297["wrapped"])");  // 2^32 + 1: not the id 1 of the pending ask
    t.Update();
    const auto probes = r.Named("probe");
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[0].data["i"], 1);
    EXPECT_EQ(probes[1].data["i"], 2);
    EXPECT_EQ(acked, 0);
    EXPECT_EQ(t.PendingAckCount(), 1u);
    t.OnMessage(R"(431["yes"])");
    t.Update();
    EXPECT_EQ(acked, 1);
}

// Acknowledged emits wait for their ack; the oldest pending one is dropped once it is 1800 s
// old (one a frame, its callback never called), and an ack arriving after that is ignored.
TEST(ChatTransportAcks, PendingAcksExpireAfter1800Seconds) {
    auto clock = std::make_shared<chattest::ManualChatClock>();
    VyChatCompo t(VyChatCompo::UrlForHost("127.0.0.1:1"), {}, {}, clock);
    EXPECT_FLOAT_EQ(t.ackExpirationTime, 1800.0f);
    std::vector<std::string> answered;
    auto answer = [&answered](const char* name) {
        return [&answered, name](const ChatJson& json) { answered.push_back(name + json.dump()); };
    };
    t.Emit("first", answer("first"));  // id 1
    clock->AdvanceMillis(1000);
    t.Emit("second", answer("second"));                      // id 2
    t.Emit("third", ChatJson{{"k", "v"}}, answer("third"));  // id 3
    ASSERT_EQ(t.PendingAckCount(), 3u);

    t.OnMessage(R"(432[{"ok":true}])");
    t.Update();
    EXPECT_EQ(answered, std::vector<std::string>{R"(second[{"ok":true}])"});
    EXPECT_EQ(t.PendingAckCount(), 2u);

    clock->AdvanceMillis(1'800'000 - 1001);  // the first is 1799.999 s old
    t.Update();
    EXPECT_EQ(t.PendingAckCount(), 2u);
    clock->AdvanceMillis(1);
    t.Update();
    EXPECT_EQ(t.PendingAckCount(), 1u);  // the first went
    t.Update();
    EXPECT_EQ(t.PendingAckCount(), 1u);  // the third is 999 ms younger
    t.OnMessage(R"(431["too late"])");
    t.Update();
    EXPECT_EQ(answered.size(), 1u);
    clock->AdvanceMillis(1000);
    t.Update();
    EXPECT_EQ(t.PendingAckCount(), 0u);
    t.OnMessage(R"(433["too late"])");
    t.Update();
    EXPECT_EQ(answered.size(), 1u);
}

// Received events wait in a bounded queue: the oldest go first, and one Update raises a fixed
// number of them, the rest on the next frames, in arrival order.
TEST(ChatTransportInbound, AFloodKeepsTheNewestEventsAndRaisesThemAFewAFrame) {
    VyChatCompo t(VyChatCompo::UrlForHost("127.0.0.1:1"));
    Recorder r(t);
    const int sent = static_cast<int>(VyChatCompo::kMaxQueuedEvents) + 100;
    for (int i = 0; i < sent; ++i) {
        t.OnMessage(R"(42["probe",{"i":)" + std::to_string(i) + "}]");
    }
    EXPECT_EQ(t.QueuedEventCount(), VyChatCompo::kMaxQueuedEvents);
    EXPECT_EQ(t.DroppedEventCount(), 100u);
    engine::ScopedLogCapture log;
    t.Update();
    EXPECT_EQ(r.Count("probe"), static_cast<int>(VyChatCompo::kMaxEventsPerUpdate));
    EXPECT_EQ(log.Records().size(), 1u);  // the loss is logged once, not per event
    while (t.QueuedEventCount() > 0) {
        t.Update();
    }
    const auto probes = r.Named("probe");
    ASSERT_EQ(probes.size(), VyChatCompo::kMaxQueuedEvents);
    for (std::size_t i = 0; i < probes.size(); ++i) {
        ASSERT_EQ(probes[i].data["i"], static_cast<int>(i) + 100);
    }
}

TEST(ChatTransportHandlers, OffRemovesTheFirstEqualCallbackAndEmptyNames) {
    VyChatCompo t(VyChatCompo::UrlForHost("127.0.0.1:1"));
    int a = 0;
    int b = 0;
    ChatCallback first{&a, "A", [&a](const ChatEvent&) { ++a; }};
    ChatCallback second{&b, "B", [&b](const ChatEvent&) { ++b; }};
    t.On("x", first);
    t.On("x", first);
    t.On("x", second);
    t.Off("x", ChatCallback{&b, "C", {}});  // never registered: nothing
    t.EmitEvent(ChatEvent{"x", nullptr});
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    t.Off("x", first);
    t.EmitEvent(ChatEvent{"x", nullptr});
    EXPECT_EQ(a, 3);
    // A failing handler does not stop the next one.
    t.On("y", ChatCallback{&a, "T", [](const ChatEvent&) { throw std::runtime_error("x"); }});
    t.On("y", second);
    t.EmitEvent(ChatEvent{"y", nullptr});
    EXPECT_EQ(b, 3);
}

class ChatTransportServerTest : public ::testing::Test {
  protected:
    chattest::ChatServerProcess mServer;
};

TEST_F(ChatTransportServerTest, JoinsRelaysAndEchoes) {
    ASSERT_TRUE(mServer.Ok());
    TwoClients clients(mServer.Host(), mServer.Host("localhost"));
    auto& [a, b, ra, rb] = clients;
    auto pump = [&] { clients.Pump(); };
    // The websocket's open and the Engine.IO open packet: two "open" events per connection.
    ASSERT_TRUE(WaitFor([&] { return ra.Count("open") == 2 && rb.Count("open") == 2; }, 10s, pump));
    EXPECT_FALSE(a->sid().empty());
    ASSERT_TRUE(WaitFor([&] { return ra.Count("connect") == 1; }, 5s, pump));
    // Alice is in the room before Bob joins, so Bob's member list holds both.
    a->Emit("join", JoinData("11", "alice", "0012"));
    ASSERT_TRUE(WaitFor([&] { return ra.Count("members") == 1; }, 5s, pump));
    ASSERT_TRUE(WaitFor([&] { return rb.Count("connect") == 1; }, 5s, pump));
    b->Emit("join", JoinData("22", "bob", "0012"));
    ASSERT_TRUE(WaitFor([&] { return rb.Count("members") == 1; }, 5s, pump));
    EXPECT_EQ(ra.Named("join")[0].data["room"], "pallamore::korea::0012");
    EXPECT_EQ(rb.Named("members")[0].data["members"].size(), 2u);

    ChatJson msg = ChatJson::object();
    msg["msg"] = "hello";
    msg["metadata"] = {{"userGrade", "1"}, {"msgType", "user"}, {"msgId", "5"}, {"nickname", "0"}};
    a->Emit("chat", msg);
    ASSERT_TRUE(
        WaitFor([&] { return ra.Count("echoRecv") == 1 && rb.Count("chat") == 1; }, 5s, pump));
    const ChatJson got = rb.Named("chat")[0].data;
    EXPECT_EQ(got["identifier"], "11");
    EXPECT_EQ(got["name"], "alice");
    EXPECT_EQ(got["msg"], "hello");
    EXPECT_EQ(got["metadata"]["msgId"], "5");
    EXPECT_EQ(ra.Count("chat"), 0);  // the sender gets its echo only

    // A move leaves the old room: the other member hears "left".
    ChatJson move = ChatJson::object();
    move["room"] = "0013";
    a->Emit("moveRoom", move);
    ASSERT_TRUE(WaitFor([&] { return rb.Count("left") == 1 && ra.Count("join") == 2; }, 5s, pump));
    EXPECT_EQ(ra.Named("join")[1].data["room"], "pallamore::korea::0013");

    // Close says goodbye and ends both threads: nothing reconnects.
    a->Close();
    ASSERT_TRUE(WaitFor([&] { return ra.Count("close") >= 1; }, 5s, pump));
    std::this_thread::sleep_for(200ms);
    pump();
    EXPECT_EQ(ra.Count("open"), 2);
    EXPECT_FALSE(a->IsConnected());
}

// A message larger than one TLS record (16 KiB) is written in several records and read back
// across them; it arrives whole, and the sender's close still ends cleanly.
TEST(ChatServerTls, RelaysAMessageSpanningSeveralRecords) {
    chattest::ChatServerProcess server({"--max-message-bytes", "65536"});
    ASSERT_TRUE(server.Ok());
    TwoClients clients(server.Host(), server.Host());
    auto& [a, b, ra, rb] = clients;
    auto pump = [&] { clients.Pump(); };
    ASSERT_TRUE(
        WaitFor([&] { return ra.Count("connect") == 1 && rb.Count("connect") == 1; }, 10s, pump));
    a->Emit("join", JoinData("11", "alice", "0007"));
    b->Emit("join", JoinData("22", "bob", "0007"));
    ASSERT_TRUE(
        WaitFor([&] { return ra.Count("members") == 1 && rb.Count("members") == 1; }, 5s, pump));

    std::string big(40000, 'x');
    for (std::size_t i = 0; i < big.size(); i += 997) {
        big[i] = static_cast<char>('a' + i % 26);  // a misplaced record would show
    }
    ChatJson msg = ChatJson::object();
    msg["msg"] = big;
    msg["metadata"] = {{"userGrade", "1"}, {"msgType", "user"}, {"msgId", "9"}, {"nickname", "0"}};
    a->Emit("chat", msg);
    ASSERT_TRUE(
        WaitFor([&] { return ra.Count("echoRecv") == 1 && rb.Count("chat") == 1; }, 5s, pump));
    EXPECT_EQ(rb.Named("chat")[0].data["msg"], big);
    EXPECT_EQ(ra.Named("echoRecv")[0].data["msg"], big);

    a->Close();
    ASSERT_TRUE(WaitFor([&] { return ra.Count("close") >= 1 && rb.Count("left") == 1; }, 5s, pump));
    b->Close();
}

// The server answers every ping within the (shortened) ping time-out, so the connection stays:
// a ping left unanswered would close it after 1 s, long before the wait ends. The server answers
// at most a few pings in ten seconds by default; this one answers the test's ten a second.
TEST(ChatTransportPing, AnsweredPingsKeepTheConnection) {
    chattest::ChatServerProcess server({"--ping-rate", "50/1"});
    ASSERT_TRUE(server.Ok());
    auto t = MakeTransport(server.Host());
    t->pingInterval = 0.1f;
    t->pingTimeout = 1.0f;
    Recorder r(*t);
    t->Init();
    ASSERT_TRUE(WaitFor([&] { return r.Count("connect") == 1; }, 10s, [&] { t->Update(); }));
    std::this_thread::sleep_for(3s);  // thirty ping cycles, three ping time-outs long
    t->Update();
    EXPECT_EQ(r.Count("close"), 0);
    EXPECT_EQ(r.Count("open"), 2);
    t->Close();
}

TEST(ChatTransportTls, RefusesAnotherAuthorityAndAWrongHostName) {
    struct Case {
        const char* name;
        std::filesystem::path cert, key, ca;
        std::string host;  // "127.0.0.1" or "localhost"
        bool opens;
    };
    const TestPki& pki = TestPki::Get();
    const Case cases[] = {
        {"trusted", pki.serverCert, pki.serverKey, pki.caCert, "127.0.0.1", true},
        {"other authority", pki.otherServerCert, pki.otherServerKey, pki.caCert, "127.0.0.1",
         false},
        {"no extra authority", pki.serverCert, pki.serverKey, "", "127.0.0.1", false},
        {"wrong host", pki.localhostOnlyCert, pki.localhostOnlyKey, pki.caCert, "127.0.0.1", false},
        {"right host", pki.localhostOnlyCert, pki.localhostOnlyKey, pki.caCert, "localhost", true},
    };
    for (const Case& c : cases) {
        chattest::ChatServerProcess server({}, c.cert, c.key);
        ASSERT_TRUE(server.Ok()) << c.name;
        auto t = MakeTransport(server.Host(c.host), c.ca);
        Recorder r(*t);
        engine::ScopedLogCapture quiet;
        t->Init();
        const bool opened = WaitFor([&] { return r.Count("open") > 0 || r.Count("error") > 1; },
                                    10s, [&] { t->Update(); }) &&
                            r.Count("open") > 0;
        EXPECT_EQ(opened, c.opens) << c.name;
        if (!c.opens) {
            EXPECT_GE(r.Count("error"), 1) << c.name;
        }
        t->Close();
    }
}

TEST(ChatTransportReconnect, RefusedHandshakesDoubleTheDelayAndDropsReconnect) {
    {
        chattest::ScriptedServer refusing([](chattest::ScriptedServer::Connection&) {},
                                          chattest::ScriptedServer::Mode::DropTcp);
        auto t = MakeTransport(refusing.Host());
        t->delayUnitMs = 5;
        Recorder r(*t);
        engine::ScopedLogCapture quiet;
        t->Init();
        ASSERT_TRUE(WaitFor([&] { return r.Count("error") >= 4; }, 10s, [&] { t->Update(); }));
        EXPECT_EQ(r.Count("open"), 0);
        EXPECT_GE(t->ReconnectDelay(), 16);
        EXPECT_GE(refusing.Accepted(), 4);
        t->Close();
    }
    {
        // A server that ends every connection right after the handshake: "close", then the
        // socket thread connects again.
        chattest::ScriptedServer dropping(
            [](chattest::ScriptedServer::Connection& c) { c.Send(R"(0{"sid":"s1"})"); });
        auto t = MakeTransport(dropping.Host());
        Recorder r(*t);
        engine::ScopedLogCapture quiet;
        t->Init();
        ASSERT_TRUE(WaitFor([&] { return r.Count("close") >= 2 && dropping.Accepted() >= 2; }, 10s,
                            [&] { t->Update(); }));
        EXPECT_GE(r.Count("open"), 2);
        t->Close();
    }
}

TEST(ChatTransportPing, NoPongClosesAfterThePingTimeout) {
    std::atomic<int> pings{0};
    chattest::ScriptedServer silent([&pings](chattest::ScriptedServer::Connection& c) {
        c.Send(R"(0{"sid":"quiet"})");
        for (int i = 0; i < 200; ++i) {
            if (auto frame = c.Read(20ms)) {
                pings += *frame == "2" ? 1 : 0;
            }
            if (pings.load() > 0 && i > 100) {
                break;
            }
        }
    });
    auto t = MakeTransport(silent.Host());
    EXPECT_FLOAT_EQ(t->pingTimeout, 10.0f);  // the default wait
    t->pingTimeout = 0.3f;
    t->pingInterval = 0.05f;
    Recorder r(*t);
    engine::ScopedLogCapture quiet;
    t->Init();
    ASSERT_TRUE(WaitFor([&] { return r.Count("close") >= 1; }, 10s, [&] { t->Update(); }));
    EXPECT_GE(pings.load(), 1);
    t->Close();
}

// Reads frames into `frames` until `done` or 20 s, answering each ping with `answer` when set.
void ReadAll(chattest::ScriptedServer::Connection& c, chattest::FrameLog& frames,
             const std::atomic<bool>& done, const char* answer = nullptr) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!done.load() && std::chrono::steady_clock::now() < end) {
        if (auto frame = c.Read(20ms)) {
            if (answer != nullptr && *frame == "2") {
                c.Send(answer);
            }
            frames.Add(std::move(*frame));
        }
    }
}

TEST(ChatTransportClose, CloseSaysGoodbyeWithDisconnectThenClose) {
    chattest::FrameLog frames;
    std::atomic<bool> done{false};
    chattest::ScriptedServer server([&](chattest::ScriptedServer::Connection& c) {
        c.Send(R"(0{"sid":"bye"})");
        ReadAll(c, frames, done);
    });
    auto t = MakeTransport(server.Host());
    Recorder r(*t);
    t->Init();
    ASSERT_TRUE(WaitFor([&] { return r.Count("open") == 2; }, 10s));
    t->Emit("chat", ChatJson{{"msg", "last words"}});
    t->Close();
    ASSERT_TRUE(WaitFor([&] { return frames.Talk().size() >= 3; }, 10s));
    EXPECT_EQ(frames.Talk(),
              (std::vector<std::string>{R"(42["chat",{"msg":"last words"}])", "41", "1"}));
    done = true;
}

TEST(ChatTransportAcks, AnAcknowledgedEmitCarriesItsIdAndItsAnswerReachesTheCallback) {
    chattest::FrameLog frames;
    std::atomic<bool> done{false};
    chattest::ScriptedServer server([&](chattest::ScriptedServer::Connection& c) {
        c.Send(R"(0{"sid":"ack"})");
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!done.load() && std::chrono::steady_clock::now() < end) {
            if (auto frame = c.Read(20ms)) {
                const bool ask = frame->rfind("42", 0) == 0;
                frames.Add(std::move(*frame));
                if (ask) {
                    c.Send(R"(431[{"ok":1}])");
                }
            }
        }
    });
    auto t = MakeTransport(server.Host());
    Recorder r(*t);
    t->Init();
    ASSERT_TRUE(WaitFor([&] { return r.Count("open") == 2; }, 10s));
    std::vector<ChatJson> answers;
    t->Emit("ask", ChatJson{{"q", "x"}},
            [&answers](const ChatJson& json) { answers.push_back(json); });
    ASSERT_TRUE(WaitFor([&] { return !answers.empty(); }, 10s, [&] { t->Update(); }));
    EXPECT_EQ(frames.Talk(), std::vector<std::string>{R"(421["ask",{"q":"x"}])"});
    EXPECT_EQ(answers[0], ChatJson::parse(R"([{"ok":1}])"));
    EXPECT_EQ(t->PendingAckCount(), 0u);
    done = true;
    t->Close();
}

// The server's own ping is answered from the receiving thread at once: also while the
// transport's threads are suspended, and whether or not the ping thread ever pinged.
TEST(ChatTransportPing, AServerPingIsAnsweredWithAPongAtOnce) {
    chattest::FrameLog frames;
    std::atomic<bool> ping{false};
    std::atomic<bool> done{false};
    chattest::ScriptedServer server([&](chattest::ScriptedServer::Connection& c) {
        c.Send(R"(0{"sid":"p"})");
        while (!ping.load() && !done.load()) {
            c.Read(20ms);
        }
        c.Send("2");
        ReadAll(c, frames, done);
    });
    auto t = MakeTransport(server.Host());
    Recorder r(*t);
    t->Init();
    // No Update runs: the ping thread never sees the websocket connected and never pings.
    ASSERT_TRUE(WaitFor([&] { return r.Count("open") == 2; }, 10s));
    t->SuspendThread();
    ping = true;
    ASSERT_TRUE(WaitFor([&] { return frames.Count("3") == 1; }, 10s));
    EXPECT_EQ(frames.Count("2"), 0);
    t->ResumeThread();
    done = true;
    t->Close();
}

// A Close and a Connect between two frames: the last frame saw the websocket up, yet the new
// connection's ping thread pings only once the new link is up, and that link stays: no ping is
// refused, no missing pong closes it, the server sees no third connection.
TEST(ChatTransportPing, AReconnectBetweenTwoFramesPingsOnlyTheNewLink) {
    std::atomic<int> links{0};
    std::atomic<int> pingsOnSecond{0};
    std::atomic<bool> done{false};
    chattest::ScriptedServer server([&](chattest::ScriptedServer::Connection& c) {
        const int link = ++links;
        c.Send(R"(0{"sid":"again"})");
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!done.load() && std::chrono::steady_clock::now() < end) {
            const std::optional<std::string> frame = c.Read(20ms);
            if (frame == "1") {
                return;
            }
            if (frame == "2") {
                c.Send("3");
                pingsOnSecond += link == 2 ? 1 : 0;
            }
        }
    });
    auto t = MakeTransport(server.Host());
    t->pingInterval = 0.05f;
    t->pingTimeout = 5.0f;
    Recorder r(*t);
    engine::ScopedLogCapture log;
    t->Init();
    ASSERT_TRUE(WaitFor([&] { return r.Count("connect") == 1; }, 10s, [&] { t->Update(); }));
    t->Close();
    ASSERT_TRUE(WaitFor([&] { return !t->socket()->IsConnected(); }, 10s));
    const int errorsBefore = r.Count("error");
    t->Connect();
    ASSERT_TRUE(WaitFor([&] { return pingsOnSecond.load() >= 3; }, 10s));
    EXPECT_EQ(r.Count("error"), errorsBefore);
    EXPECT_EQ(links.load(), 2);
    EXPECT_FALSE(log.Contains("no pong"));
    EXPECT_TRUE(t->socket()->IsConnected());
    done = true;
    t->Close();
}

// While suspended, neither thread pings nor reconnects (a pass already under way may finish);
// resuming goes on where each thread stopped.
TEST(ChatTransportSuspend, SuspendedThreadsNeitherPingNorReconnect) {
    std::atomic<int> pings{0};
    std::atomic<int> generation{0};
    std::atomic<bool> done{false};
    chattest::ScriptedServer server([&](chattest::ScriptedServer::Connection& c) {
        const int mine = generation.load();
        c.Send(R"(0{"sid":"s"})");
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (generation.load() == mine && !done.load() &&
               std::chrono::steady_clock::now() < end) {
            if (auto frame = c.Read(20ms); frame && *frame == "2") {
                ++pings;
                c.Send("3");
            }
        }
    });
    auto t = MakeTransport(server.Host());
    t->pingInterval = 0.05f;
    Recorder r(*t);
    t->Init();
    auto pump = [&] { t->Update(); };
    ASSERT_TRUE(WaitFor([&] { return pings.load() >= 2; }, 10s, pump));

    t->SuspendThread();
    const int pinged = pings.load();
    WaitFor([] { return false; }, 1000ms, pump);
    EXPECT_LE(pings.load(), pinged + 1);

    const int accepted = server.Accepted();
    ++generation;  // the server ends the connection
    ASSERT_TRUE(WaitFor([&] { return r.Count("close") == 1; }, 10s, pump));
    WaitFor([] { return false; }, 1000ms, pump);
    EXPECT_LE(server.Accepted(), accepted + 1);

    t->ResumeThread();
    ASSERT_TRUE(
        WaitFor([&] { return server.Accepted() > accepted && r.Count("open") >= 4; }, 10s, pump));
    const int resumed = pings.load();
    EXPECT_TRUE(WaitFor([&] { return pings.load() > resumed; }, 10s, pump));
    done = true;
    t->Close();
}

// Destroying the transport while its socket thread is inside a handshake that hangs waits for
// nothing: the attempt is cancelled and ends on the socket thread, and nothing of it reaches
// the destroyed transport's handlers.
TEST(ChatTransportTeardown, DestroyingDuringAHungHandshakeWaitsForNothing) {
    chattest::ScriptedServer silent([](chattest::ScriptedServer::Connection&) {},
                                    chattest::ScriptedServer::Mode::SilentTcp);
    ChatWebSocket::Options options;
    options.caFile = TestPki::Get().caCert.string();
    options.handshakeTimeoutMs = 60000;
    auto t = std::make_unique<VyChatCompo>(VyChatCompo::UrlForHost(silent.Host()), options);
    Recorder r(*t);
    t->Init();
    ASSERT_TRUE(WaitFor([&] { return silent.HeldOpen() == 1; }, 10s));

    // Should the destruction wait for the handshake, the watchdog ends the handshake after 15 s
    // (and the test fails) rather than letting it wait its minute.
    std::atomic<bool> destroyed{false};
    std::atomic<bool> watchdogFired{false};
    std::thread watchdog([&] {
        if (!WaitFor([&] { return destroyed.load(); }, 15s)) {
            watchdogFired = true;
            silent.ReleaseHeld();
        }
    });
    t.reset();
    destroyed = true;
    watchdog.join();
    EXPECT_FALSE(watchdogFired.load());
    ASSERT_TRUE(WaitFor([&] { return silent.HeldOpen() == 0; }, 10s));  // the attempt ended
    // ... and so do the threads, by themselves, freeing what they shared with the transport.
    EXPECT_TRUE(chattest::ChatThreadsEnded(10s));
    EXPECT_EQ(r.Count("error"), 0);
    EXPECT_EQ(r.Count("open"), 0);
}

TEST(ChatTransportInbound, MalformedFramesChangeNothing) {
    const std::vector<std::string> bad = {
        "",  // empty text frame
        "9",
        "x42[\"probe\"]",
        "4",
        "49",
        "42",
        "42[",
        "42{\"a\":1}",
        "42[1,{}]",
        "42[\"probe\",1]",
        "42[\"probe\",{},{}]",
        "42[]",
        "451-",
        "45x-[\"probe\"]",
        "42/chat",
        "42[\"open\"]",
        "42[\"close\"]",
        "42[\"error\",{}]",
        "42[\"connect\"]",
        "43[\"unasked\"]",
        "42" + std::string(40, '[') + std::string(40, ']'),
        "42[\"probe\",{\"pad\":\"" + std::string(70 * 1024, 'p') + "\"}]",
    };
    chattest::ScriptedServer script([&bad](chattest::ScriptedServer::Connection& c) {
        c.Send(R"(0{"sid":"first"})");
        for (std::size_t i = 0; i < bad.size(); ++i) {
            c.Send(bad[i]);
            c.Send("42[\"probe\",{\"i\":" + std::to_string(i) + "}]");
        }
        c.Read(3s);  // wait for the client's close
    });
    auto t = MakeTransport(script.Host());
    Recorder r(*t);
    engine::ScopedLogCapture log;
    t->Init();
    ASSERT_TRUE(WaitFor([&] { return r.Count("probe") == static_cast<int>(bad.size()); }, 10s,
                        [&] { t->Update(); }))
        << r.Count("probe") << " probes";
    const auto probes = r.Named("probe");
    for (std::size_t i = 0; i < probes.size(); ++i) {
        EXPECT_EQ(probes[i].data["i"], static_cast<int>(i));
    }
    EXPECT_EQ(t->sid(), "first");
    EXPECT_EQ(r.Count("open"), 2);
    EXPECT_EQ(r.Count("close"), 0);
    EXPECT_EQ(r.Count("error"), 0);
    EXPECT_EQ(t->socket()->DroppedFrames(), 1u);  // the 70 KiB frame
    bool logged = false;
    for (const auto& line : log.Records()) {
        logged = logged || line.line.find("more than 65536 bytes") != std::string::npos;
    }
    EXPECT_TRUE(logged);
    t->Close();
}

}  // namespace
}  // namespace pallamore

namespace pallamore {
namespace {

TEST(ChatServerRedis, TwoServersShareRoomsThroughRedis) {
    chattest::RedisProcess redis;
    ASSERT_TRUE(redis.Ok());
    chattest::ChatServerProcess one({"--redis", redis.Url()});
    chattest::ChatServerProcess two({"--redis", redis.Url()});
    ASSERT_TRUE(one.Ok() && two.Ok());
    TwoClients clients(one.Host(), two.Host());
    auto& [a, b, ra, rb] = clients;
    auto pump = [&] { clients.Pump(); };
    ASSERT_TRUE(WaitFor([&] { return ra.Count("open") == 2 && rb.Count("open") == 2; }, 10s, pump));
    a->Emit("join", JoinData("11", "alice"));  // no room: the lowest channel with space
    ASSERT_TRUE(WaitFor([&] { return ra.Count("members") == 1; }, 5s, pump));
    b->Emit("join", JoinData("22", "bob"));
    ASSERT_TRUE(WaitFor([&] { return rb.Count("members") == 1; }, 5s, pump));
    EXPECT_EQ(rb.Named("join")[0].data["room"], "pallamore::korea::0001");
    EXPECT_EQ(rb.Named("members")[0].data["members"].size(), 2u);  // alice is on the other server

    ChatJson msg = ChatJson::object();
    msg["msg"] = "across";
    msg["metadata"] = {{"userGrade", "1"}, {"msgType", "user"}, {"msgId", "1"}, {"nickname", "0"}};
    a->Emit("chat", msg);
    ASSERT_TRUE(WaitFor([&] { return rb.Count("chat") == 1; }, 5s, pump));
    EXPECT_EQ(rb.Named("chat")[0].data["name"], "alice");
    EXPECT_EQ(ra.Count("chat"), 0);
    // Leaving on one server is heard on the other.
    a->Close();
    ASSERT_TRUE(WaitFor([&] { return rb.Count("left") == 1; }, 5s, pump));
    b->Close();
    EXPECT_EQ(one.Stop(), 0);
    EXPECT_EQ(two.Stop(), 0);
}

TEST(ChatServerCommandLine, RefusesBadArgumentsAndStopsCleanly) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const TestPki& pki = TestPki::Get();
    const Case cases[] = {
        {{"--listen", "127.0.0.1"}, 2},
        {{"--listen", "127.0.0.1:0", "--cert", pki.serverCert.string()}, 2},
        {{"--listen", "127.0.0.1:0", "--cert", pki.serverCert.string(), "--key",
          pki.serverKey.string(), "--max-members", "0"},
         2},
        {{"--bogus", "1"}, 2},
        {{"--listen", "127.0.0.1:0", "--cert", "/nonexistent.pem", "--key", pki.serverKey.string()},
         1},
        {{"--listen", "127.0.0.1:0", "--cert", pki.serverCert.string(), "--key",
          pki.serverKey.string(), "--redis", "redis://127.0.0.1:1"},
         1},
    };
    for (const Case& c : cases) {
        chattest::ChildProcess p(PALLAMORE_CHAT_SERVER_PATH, c.args);
        // Generous bounds: a loaded machine starts a sanitized server slowly.
        EXPECT_FALSE(p.ReadLine(20s));
        EXPECT_TRUE(WaitFor([&] { return !p.Running(); }, 20s));
        EXPECT_EQ(p.Stop(), c.status) << c.args[0];
    }
    chattest::ChatServerProcess ok;
    ASSERT_TRUE(ok.Ok());
    EXPECT_NE(ok.Port(), 0);
    EXPECT_EQ(ok.Stop(), 0);  // SIGTERM ends it cleanly
}

}  // namespace
}  // namespace pallamore
