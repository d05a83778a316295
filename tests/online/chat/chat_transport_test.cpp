// The chat transport against the chat server and scripted servers on loopback: TLS
// verification, the wire frames, ping and pong, reconnection, and malformed frames.
#include "online/chat/chat_transport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "engine/system/log.hpp"
#include "tests/online/chat/chat_test_support.hpp"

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
    for (int i = 0; i < 8; ++i) {
        t.OnError("test");
        seen.push_back(t.reconnectDelay.load());
    }
    EXPECT_EQ(seen, (std::vector<int>{4, 8, 16, 32, 64, 64, 64, 64}));
    t.OnMessage(R"(0{"sid":"abc"})");
    EXPECT_EQ(t.reconnectDelay.load(), 2);
    EXPECT_EQ(t.sid(), "abc");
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

TEST_F(ChatTransportServerTest, PingIsAnsweredAndKeepsTheConnection) {
    ASSERT_TRUE(mServer.Ok());
    auto t = MakeTransport(mServer.Host());
    t->pingInterval = 0.05f;
    Recorder r(*t);
    t->Init();
    ASSERT_TRUE(WaitFor([&] { return r.Count("connect") == 1; }, 10s, [&] { t->Update(); }));
    std::this_thread::sleep_for(600ms);  // several ping cycles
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
        EXPECT_GE(t->reconnectDelay.load(), 16);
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

TEST(ChatTransportInbound, MalformedFramesChangeNothing) {
    const std::vector<std::string> bad = {
        "",  // empty text frame
        "9",
        "x42[\"probe\"]",
        "0not json",
        "0{\"sid\":",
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
        "4299999999999[\"probe\"]",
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
