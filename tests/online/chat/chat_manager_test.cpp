// The chat manager against the chat server and scripted servers on loopback: automatic join and
// welcome, relay and own echo, announcements, full and invalid channels, the join time-out, the
// resend after a rejoin, moves while a join is pending, what a line says when it cannot go out,
// and the rules for received lines and ignored senders.
#include "online/chat/chat_manager.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "core/player/user_data_manager.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/log.hpp"
#include "platform/properties/platform_settings.hpp"
#include "tests/online/chat/chat_test_support.hpp"
#include "tests/online/chat/chat_threads_end.hpp"

namespace pallamore {
namespace {

using namespace std::chrono_literals;
using chattest::TestPki;
using chattest::WaitFor;

// What the window and ticker delegates received.
struct Seen {
    std::vector<std::pair<int, ChatItemPtr>> window;
    std::vector<std::pair<int, ChatItemPtr>> ticker;
    int WindowCount(ChatDlgMassageHandlerType t) const {
        int n = 0;
        for (auto& [k, i] : window) {
            n += k == static_cast<int>(t) ? 1 : 0;
        }
        return n;
    }
    int TickerCount(MiniChatMassageHandlerType t) const {
        int n = 0;
        for (auto& [k, i] : ticker) {
            n += k == static_cast<int>(t) ? 1 : 0;
        }
        return n;
    }
    std::vector<ChatItemPtr> Messages() const {
        std::vector<ChatItemPtr> out;
        for (auto& [k, i] : window) {
            if (k == static_cast<int>(ChatDlgMassageHandlerType::SetMessage)) {
                out.push_back(i);
            }
        }
        return out;
    }
};

class ChatManagerTest : public ::testing::Test {
  protected:
    void SetUp() override { PlatformSettings::Reset(); }
    void TearDown() override {
        for (auto* object : mObjects) {
            object->Destroy();
        }
        mWorld.Step(0.016);
        PlatformSettings::Reset();
    }
    // A manager on its own object (only the first one is the registered instance).
    ZuChatManager& Make(const std::string& host, const std::string& name, Seen& seen,
                        std::shared_ptr<const ChatClock> clock = nullptr) {
        PlatformSettings::Get().chatHost = host;
        PlatformSettings::Get().chatCaFile = TestPki::Get().caCert.string();
        engine::GameObject& object = engine::GameObject::Create("chat-" + name);
        mObjects.push_back(&object);
        ZuChatManager& manager = object.AddComponent<ZuChatManager>();
        if (clock) {
            manager.SetClock(std::move(clock));
        }
        manager.User().setUserName(name);
        manager.User().setUserId(static_cast<std::int32_t>(name.size()) * 1000 + 7);
        manager.User().setUserGrade(2);
        manager.SetChatDlgHandler(
            [&seen](int t, const ChatItemPtr& i) { seen.window.emplace_back(t, i); });
        manager.SetMiniChatHandler(
            [&seen](int t, const ChatItemPtr& i) { seen.ticker.emplace_back(t, i); });
        return manager;
    }
    bool Frames(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 30s) {
        return WaitFor(condition, timeout, [this] { mWorld.Step(0.016); });
    }
    // Frames until the window was told the chat is on (the first join is done).
    bool InTheChannel(const Seen& seen) {
        return Frames([&] { return seen.WindowCount(ChatDlgMassageHandlerType::EnableChat) == 1; });
    }

    engine::World mWorld;
    std::vector<engine::GameObject*> mObjects;
};

ChatItemPtr LastOfType(const Seen& seen, ChatItem::ChatItemType type) {
    ChatItemPtr found;
    for (const auto& item : seen.Messages()) {
        if (item && item->Type() == type) {
            found = item;
        }
    }
    return found;
}

TEST_F(ChatManagerTest, JoinsAChannelRelaysAndRecognisesItsOwnEcho) {
    chattest::ChatServerProcess server;
    ASSERT_TRUE(server.Ok());
    Seen sa, sb;
    ZuChatManager& a = Make(server.Host(), "alice", sa);
    ZuChatManager& b = Make(server.Host(), "bob", sb);
    ASSERT_TRUE(Frames([&] {
        return sa.WindowCount(ChatDlgMassageHandlerType::EnableChat) == 1 &&
               sb.WindowCount(ChatDlgMassageHandlerType::EnableChat) == 1;
    }));
    // The server gave the lowest channel with room; the welcome names it in four digits.
    EXPECT_EQ(a.User().currChannel(), 1);
    auto welcome = LastOfType(sa, ChatItem::ChatItemType::JoinChatItem);
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->Msg(), "Connected to channel 0001");
    EXPECT_EQ(sa.TickerCount(MiniChatMassageHandlerType::SetJoin), 1);
    EXPECT_EQ(a.ChatList().size(), 1u);
    // The join's steps are done (among them the resend of what was queued, nothing yet).
    ASSERT_TRUE(Frames([&] { return a.Status() == 0 && b.Status() == 0; }));

    a.SendInstantMessage("hello   ");
    a.SendInstantMessage("   \n");  // white space only: nothing is sent
    ASSERT_TRUE(Frames([&] {
        return LastOfType(sa, ChatItem::ChatItemType::UserChatItem) &&
               LastOfType(sb, ChatItem::ChatItemType::UserChatItem);
    }));
    auto own = LastOfType(sa, ChatItem::ChatItemType::UserChatItem);
    EXPECT_TRUE(own->IsMyMsg());
    EXPECT_EQ(own->Msg(), "hello   ");
    auto theirs = std::dynamic_pointer_cast<UserChatItem>(
        LastOfType(sb, ChatItem::ChatItemType::UserChatItem));
    EXPECT_FALSE(theirs->IsMyMsg());
    EXPECT_EQ(theirs->UserName(), "alice");
    EXPECT_EQ(theirs->UserID(), std::to_string(a.User().userId()));
    EXPECT_EQ(theirs->UserGrade(), 2);
    // Received lines reach the ticker first, then the window.
    EXPECT_EQ(sb.ticker.back().second, theirs);

    // An announcement in one of the game's forms, naming its sender, is marked by the server;
    // any other is shown as the sender's own line.
    b.SendSystemMessage("bob has arrived in Harbour!");
    b.SendSystemMessage("Everyone gets free gems");
    ASSERT_TRUE(Frames([&] { return sa.Messages().size() >= 4; }));
    auto system = LastOfType(sa, ChatItem::ChatItemType::SystemChatItem);
    ASSERT_TRUE(system);
    EXPECT_EQ(system->Msg(), "bob has arrived in Harbour!");
    auto forged = LastOfType(sa, ChatItem::ChatItemType::UserChatItem);
    EXPECT_EQ(forged->Msg(), "Everyone gets free gems");
    EXPECT_EQ(forged->UserName(), "bob");

    // With chat switched off, user lines are not recorded; announcements still are.
    const std::size_t before = a.ChatList().size();
    a.SetIsChatOn(false);
    b.SendInstantMessage("ignored while off");
    b.SendSystemMessage("bob has arrived in Hillside!");
    ASSERT_TRUE(Frames([&] { return a.ChatList().size() == before + 1; }));
    EXPECT_EQ(a.ChatList().back()->Type(), ChatItem::ChatItemType::SystemChatItem);
}

TEST_F(ChatManagerTest, FullChannelClosesAndTheDismissedPopupJoinsAgain) {
    chattest::ChatServerProcess server({"--max-members", "2"});
    ASSERT_TRUE(server.Ok());
    Seen s1, s2, s3;
    ZuChatManager& m1 = Make(server.Host(), "m1", s1);
    ZuChatManager& m2 = Make(server.Host(), "m2", s2);
    for (ZuChatManager* m : {&m1, &m2}) {
        m->SetMaxUser(2);
    }
    ASSERT_TRUE(Frames([&] {
        return s1.WindowCount(ChatDlgMassageHandlerType::EnableChat) == 1 &&
               s2.WindowCount(ChatDlgMassageHandlerType::EnableChat) == 1;
    }));
    ZuChatManager& m3 = Make(server.Host(), "m3", s3);
    m3.SetMaxUser(2);
    ASSERT_TRUE(Frames([&] { return s3.WindowCount(ChatDlgMassageHandlerType::EnableChat) == 1; }));
    EXPECT_EQ(m3.User().currChannel(), 2);  // channel 1 is full: the server picked 2

    // A move into the full channel: closed, the popup, chat disabled.
    m3.MoveRoom(1);
    ASSERT_TRUE(
        Frames([&] { return s3.TickerCount(MiniChatMassageHandlerType::PopupFailedJoin) == 1; }));
    EXPECT_EQ(m3.User().currChannel(), 0);
    EXPECT_TRUE(m3.IsStatOn(ZuChatManager::STAT_REQ_REAUTOJOIN));
    ASSERT_TRUE(Frames([&] { return !m3.IsAlive(); }));
    // Dismissing the popup reconnects and joins channel 0 again.
    m3.ReserveReAutoJoin();
    ASSERT_TRUE(Frames([&] { return s3.WindowCount(ChatDlgMassageHandlerType::EnableChat) == 2; }));
    EXPECT_EQ(m3.User().currChannel(), 2);

    // A channel above MaxChannel is not even asked for.
    m3.JoinChannel(10000);
    ASSERT_TRUE(Frames(
        [&] { return s3.TickerCount(MiniChatMassageHandlerType::PopupInvalidChannel) == 1; }));
}

TEST_F(ChatManagerTest, UnansweredJoinTimesOutAfterTenSeconds) {
    std::atomic<int> joins{0};
    std::atomic<bool> done{false};
    // The server stays silent until the test ends (at most 30 s, for a loaded machine).
    chattest::ScriptedServer silent([&joins, &done](chattest::ScriptedServer::Connection& c) {
        c.Send(R"(0{"sid":"s"})");
        for (int i = 0; i < 1000 && !done; ++i) {
            if (auto frame = c.Read(30ms); frame && frame->rfind("42[\"join\"", 0) == 0) {
                ++joins;
            }
        }
    });
    // The wait counts real time (the chat clock), whatever the game's clock does.
    auto clock = std::make_shared<chattest::ManualChatClock>();
    auto gameClock = std::make_shared<engine::ManualClock>(1'700'000'000'000);
    engine::ScopedClock scoped(gameClock);
    Seen seen;
    ZuChatManager& m = Make(silent.Host(), "carol", seen, clock);
    ASSERT_TRUE(Frames([&] { return m.IsStatOn(ZuChatManager::STAT_JOINING); }));
    EXPECT_TRUE(m.IsStatOn(ZuChatManager::STAT_AUTOJOIN));
    gameClock->AdvanceMillis(3'600'000);  // an hour of game time is no network wait
    mWorld.Step(0.016);
    EXPECT_TRUE(m.IsStatOn(ZuChatManager::STAT_JOINING));
    clock->AdvanceMillis(10'000);  // exactly 10 s: still waiting
    mWorld.Step(0.016);
    EXPECT_TRUE(m.IsStatOn(ZuChatManager::STAT_JOINING));
    clock->AdvanceMillis(1);
    ASSERT_TRUE(
        Frames([&] { return seen.WindowCount(ChatDlgMassageHandlerType::DisableChat) >= 1; }));
    EXPECT_FALSE(m.IsStatOn(ZuChatManager::STAT_JOINING | ZuChatManager::STAT_AUTOJOIN));
    EXPECT_FALSE(m.IsConnect());
    EXPECT_EQ(joins.load(), 1);  // the second "open" sent nothing
    done = true;
}

// A chat server played by the test: every connection opens, each "join" is answered with the
// room `room` and, while `answerMembers` holds, a member list; "chat" lines are echoed to their
// sender unless `dropOnFirstChat` ends the first connection on its first line (the line lost).
struct PlayedServer {
    std::string room = "0005";
    std::atomic<bool> answerJoin{true};
    std::atomic<bool> answerMembers{true};
    std::atomic<bool> dropOnFirstChat{false};
    std::atomic<bool> done{false};
    std::atomic<int> connections{0};
    chattest::FrameLog log;
    std::unique_ptr<chattest::ScriptedServer> server;

    PlayedServer() {
        server = std::make_unique<chattest::ScriptedServer>(
            [this](chattest::ScriptedServer::Connection& c) { Play(c); });
    }
    ~PlayedServer() {
        done = true;
        server.reset();
    }
    std::string Host() const { return server->Host(); }

    void Play(chattest::ScriptedServer::Connection& c) {
        const int mine = ++connections;
        c.Send(R"(0{"sid":"played"})");
        ChatJson self = ChatJson::object();
        bool membersSent = false;
        bool joined = false;
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (!done.load() && std::chrono::steady_clock::now() < end) {
            if (joined && !membersSent && answerMembers.load()) {
                ChatJson members = {{"members", ChatJson::array({self})}};
                c.Send(*EncodeChatEvent("members", &members));
                membersSent = true;
            }
            std::optional<std::string> frame = c.Read(20ms);
            if (!frame) {
                continue;
            }
            log.Add(*frame);
            if (frame->rfind("42", 0) != 0) {
                continue;
            }
            const ChatJson event = ChatJson::parse(frame->substr(2), nullptr, false);
            if (!event.is_array() || event.size() != 2) {
                continue;
            }
            if (event[0] == "join" && answerJoin.load()) {
                self = {{"identifier", event[1]["identifier"]}, {"name", event[1]["name"]}};
                ChatJson answer = {{"room", "pallamore::korea::" + room}};
                c.Send(*EncodeChatEvent("join", &answer));
                joined = true;
            } else if (event[0] == "chat") {
                if (mine == 1 && dropOnFirstChat.load()) {
                    return;  // the connection ends with the line unanswered
                }
                ChatJson echo = event[1];
                echo["identifier"] = self["identifier"];
                echo["name"] = self["name"];
                c.Send(*EncodeChatEvent("echoRecv", &echo));
            }
        }
    }
};

// The "chat" frames the played server received, in order.
std::vector<std::string> ChatFrames(const PlayedServer& played) {
    std::vector<std::string> out;
    for (const std::string& f : played.log.All()) {
        if (f.rfind(R"(42["chat")", 0) == 0) {
            out.push_back(f);
        }
    }
    return out;
}

// Lines that left just before the connection broke are sent again after the automatic rejoin
// (the server drops a repeat of the same sender and message id), every one in the order typed:
// a second line typed before the echo of the first does not give the first up. Their echoes are
// the player's own and clear them.
TEST_F(ChatManagerTest, TheRejoinResendsEveryQueuedLineInOrderEvenWhenTheyLeftBefore) {
    PlayedServer played;
    played.dropOnFirstChat = true;
    Seen seen;
    ZuChatManager& m = Make(played.Host(), "alice", seen);
    ASSERT_TRUE(InTheChannel(seen));
    EXPECT_EQ(m.User().currChannel(), 5);
    m.SendInstantMessage("are you there?");  // the server drops the connection on it
    m.SendInstantMessage("hello?");
    ASSERT_TRUE(Frames([&] { return played.connections.load() == 2; }));
    // The settings change while the websocket's thread joins again.
    m.SetDomainName("korea");
    m.SetMaxChannel(9999);
    const auto own = [&] {
        std::vector<std::string> out;
        for (const auto& item : m.ChatList()) {
            if (item->Type() == ChatItem::ChatItemType::UserChatItem && item->IsMyMsg()) {
                out.push_back(item->Msg());
            }
        }
        return out;
    };
    ASSERT_TRUE(Frames([&] { return own().size() == 2; }));
    EXPECT_EQ(own(), (std::vector<std::string>{"are you there?", "hello?"}));
    // The first went out on the broken connection, then both again in order.
    const std::vector<std::string> chats = ChatFrames(played);
    ASSERT_EQ(chats.size(), 3u);
    EXPECT_EQ(chats[0], chats[1]);  // the same line with the same id
    EXPECT_NE(chats[2].find(R"("msg":"hello?")"), std::string::npos);
    // The rejoin re-entered channel 5: one welcome only, from the first join.
    int welcomes = 0;
    for (const auto& item : seen.Messages()) {
        welcomes += item && item->Type() == ChatItem::ChatItemType::JoinChatItem ? 1 : 0;
    }
    EXPECT_EQ(welcomes, 1);
    EXPECT_EQ(played.log.CountStarting(
                  R"(42["join",{"appName":"pallamore","domain":"korea","room":"0005")"),
              1);
}

// Lines that never get an echo are kept only up to a bound: the line beyond it gives up the
// oldest, and the window names it.
TEST_F(ChatManagerTest, UnansweredLinesBeyondTheBoundAreGivenUpWithANotice) {
    chattest::ScriptedServer silent([](chattest::ScriptedServer::Connection&) {},
                                    chattest::ScriptedServer::Mode::SilentTcp);
    engine::ScopedLogCapture quiet;
    Seen seen;
    ZuChatManager& m = Make(silent.Host(), "frank", seen);
    mWorld.Step(0.016);
    const auto givenUp = [&] {
        std::vector<std::string> out;
        for (const auto& item : seen.Messages()) {
            if (item->Msg().rfind("Not sent: ", 0) == 0) {
                out.push_back(item->Msg());
            }
        }
        return out;
    };
    for (std::size_t i = 0; i < ZuChatManager::kMaxPendingLines; ++i) {
        m.SendInstantMessage("line " + std::to_string(i));
    }
    EXPECT_TRUE(givenUp().empty());
    m.SendInstantMessage("one more");
    EXPECT_EQ(givenUp(),
              (std::vector<std::string>{R"(Not sent: "line 0" (too many lines unanswered).)"}));
}

// A move asked for while a join is still pending checks the connection but sends no
// "moveRoom"; once in the channel, a move is sent.
TEST_F(ChatManagerTest, MoveRoomWhileAJoinIsPendingSendsNoMove) {
    PlayedServer played;
    played.room = "0007";
    played.answerMembers = false;
    Seen seen;
    ZuChatManager& m = Make(played.Host(), "bob", seen);
    ASSERT_TRUE(Frames([&] { return m.User().currChannel() == 7; }));
    ASSERT_TRUE(m.IsStatOn(ZuChatManager::STAT_JOINING));
    m.MoveRoom(5);
    for (int i = 0; i < 10; ++i) {
        mWorld.Step(0.016);
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(played.log.CountStarting(R"(42["moveRoom")"), 0);
    EXPECT_TRUE(m.IsStatOn(ZuChatManager::STAT_JOINING));
    EXPECT_EQ(m.User().currChannel(), 7);
    EXPECT_TRUE(m.IsConnect());

    played.answerMembers = true;
    ASSERT_TRUE(
        Frames([&] { return seen.WindowCount(ChatDlgMassageHandlerType::EnableChat) == 1; }));
    m.MoveRoom(5);
    EXPECT_TRUE(m.IsStatOn(ZuChatManager::STAT_JOINING));
    ASSERT_TRUE(
        WaitFor([&] { return played.log.Count(R"(42["moveRoom",{"room":"0005"}])") == 1; }, 10s));
}

// With the join still unanswered and no channel yet, the move's connection check finds the
// socket connected without a channel: it closes the transport and disables the chat.
TEST_F(ChatManagerTest, MoveRoomBeforeAnyChannelClosesTheTransport) {
    PlayedServer played;
    played.answerJoin = false;
    Seen seen;
    ZuChatManager& m = Make(played.Host(), "dora", seen);
    ASSERT_TRUE(Frames([&] { return m.IsAlive() && m.IsStatOn(ZuChatManager::STAT_JOINING); }));
    m.MoveRoom(5);
    EXPECT_FALSE(m.IsConnect());
    EXPECT_TRUE(m.IsStatOn(ZuChatManager::STAT_CHAT_DISABLE));  // shown once the join ends
    mWorld.Step(0.016);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(played.log.CountStarting(R"(42["moveRoom")"), 0);
    EXPECT_EQ(played.log.CountStarting("41"), 1);  // the transport said goodbye
}

// A line typed while the chat never connected does not vanish without a word: a notice in the
// window says why.
TEST_F(ChatManagerTest, ALineSentWhileNeverConnectedSaysWhy) {
    const TestPki& pki = TestPki::Get();
    chattest::ScriptedServer foreign([](chattest::ScriptedServer::Connection&) {},
                                     chattest::ScriptedServer::Mode::Websocket, pki.otherServerCert,
                                     pki.otherServerKey);
    chattest::ScriptedServer silent([](chattest::ScriptedServer::Connection&) {},
                                    chattest::ScriptedServer::Mode::SilentTcp);
    struct Case {
        std::string host;
        const char* notice;
    };
    const Case cases[] = {
        {foreign.Host(),
         "Not sent yet: the chat server's certificate was refused. It goes out once you are in "
         "a channel."},
        {silent.Host(),
         "Not sent yet: the chat server does not answer. It goes out once you are in a channel."},
        {"", "Chat is unavailable: no chat server is set up."},
    };
    engine::ScopedLogCapture quiet;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        Seen seen;
        ZuChatManager& m = Make(c.host, "eve" + std::to_string(++n), seen);
        mWorld.Step(0.016);
        if (!c.host.empty()) {
            ASSERT_TRUE(
                Frames([&] { return m.ChatCompo()->LastFailure() != ChatSocketFailure::None; }));
        }
        m.SendInstantMessage("hello?");
        const auto messages = seen.Messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back()->Type(), ChatItem::ChatItemType::NoticeChatItem);
        EXPECT_EQ(messages.back()->Msg(), c.notice);
    }
}

TEST_F(ChatManagerTest, NoChatHostLeavesTheChatUnavailable) {
    Seen seen;
    ZuChatManager& m = Make("", "dave", seen);
    mWorld.Step(0.016);
    EXPECT_EQ(m.ChatCompo(), nullptr);
    EXPECT_FALSE(m.IsAlive());
    m.MoveRoom(3);
    m.SendInstantMessage("nobody hears");
    m.SendSystemMessage("nor this");
    mWorld.Step(0.016);
    EXPECT_EQ(m.User().currChannel(), 0);
}

TEST(ChatManagerRules, ColoursIgnoredNamesAndMarkedLines) {
    engine::World world;
    engine::GameObject& object = engine::GameObject::Create("chat-rules");
    ZuChatManager& m = object.AddComponent<ZuChatManager>();
    struct Case {
        std::int32_t grade;
        std::string hex;
    };
    for (const Case& c : {Case{1, "5AE22B"}, Case{6, "FF1E3E"}, Case{99, "FFC81F"},
                          Case{0, "F9F2F2"}, Case{7, "F9F2F2"}}) {
        EXPECT_EQ(m.GetColoredChatByGrade(c.grade), c.hex) << c.grade;
    }
    EXPECT_FLOAT_EQ(m.GetRGBColoredChatByGrade(99).r, 1.0f);

    // A received user line is masked like the player's own.
    m.Slang().LoadSlangs({{1, "abc"}});
    ChatJson line = ChatJson::parse(
        R"({"identifier":"5","name":"x,y","msg":"xabcx","metadata":{"userGrade":"3","msgType":"user","msgId":"9"}})");
    m.OnWSChat("chat", ChatData(line));
    ASSERT_EQ(m.ChatList().size(), 1u);
    EXPECT_EQ(m.ChatList().back()->Msg(), "x***x");
    EXPECT_EQ(m.ChatList().back()->Type(), ChatItem::ChatItemType::UserChatItem);
    // Lines that lack a key are dropped whole.
    for (const char* bad : {R"({"msg":"a"})", R"({"msg":"a","metadata":{"msgType":"user"}})",
                            R"({"msg":"a","metadata":{"msgType":"user","msgId":"1"}})",
                            R"({"msg":1,"metadata":{}})"}) {
        m.OnWSChat("chat", ChatData(ChatJson::parse(bad)));
    }
    EXPECT_EQ(m.ChatList().size(), 1u);

    // A name with a comma survives the comma-joined ignore list.
    UserDataManager& users = UserDataManager::instance();
    EXPECT_TRUE(m.ShouldDisplayMsg(m.ChatList().back()));
    users.AddIgnoreList(ZuChatManager::IgnoreListName("x,y"));
    EXPECT_FALSE(m.ShouldDisplayMsg(m.ChatList().back()));
    EXPECT_TRUE(m.ShouldDisplayMsg(std::make_shared<UserChatItem>("1", "x", "hi", 0)));
    EXPECT_TRUE(m.ShouldDisplayMsg(std::make_shared<UserChatItem>("1", "y", "hi", 0)));
    m.ChatList().back()->SetIsMyMsg(true);
    EXPECT_TRUE(m.ShouldDisplayMsg(m.ChatList().back()));
    users.RemoveIgnoreList(ZuChatManager::IgnoreListName("x,y"));
    EXPECT_EQ(ZuChatManager::IgnoreListName("a%,b"), "a%25%2Cb");

    // Local notices fall back to their built-in texts.
    m.ShowChatBlockedMessage(13);
    EXPECT_EQ(m.ChatList().back()->Msg(), "Chat room is available in 13");
    m.ShowUserIgnoredMessage("bob", true);
    EXPECT_EQ(m.ChatList().back()->Msg(), "Ignored [bob]");

    // The history is bounded.
    for (std::size_t i = 0; i < ZuChatManager::kMaxHistory + 10; ++i) {
        m.ShowUserIgnoredMessage("n" + std::to_string(i), false);
    }
    EXPECT_EQ(m.ChatList().size(), ZuChatManager::kMaxHistory);
    object.Destroy();
    world.Step(0.016);
}

// What a received line becomes: its kind is its own "msgType" (the server decides which lines
// may be announcements), user lines are masked and announcements and notices are not, every
// text is one line, and numbers are read as decimals.
TEST(ChatManagerReceive, KindsTextsAndNumbers) {
    PlatformSettings::Reset();
    engine::World world;
    engine::GameObject& object = engine::GameObject::Create("chat-receive");
    ZuChatManager& m = object.AddComponent<ZuChatManager>();
    m.Slang().LoadSlangs({{1, "abc"}});
    struct Case {
        const char* json;
        ChatItem::ChatItemType type;
        const char* msg;
        std::int32_t grade;
        std::uint32_t nickname;
    };
    using T = ChatItem::ChatItemType;
    const Case cases[] = {
        {R"({"identifier":"5","name":"eve","msg":"xabcx","metadata":{"userGrade":"+3","msgType":"user","msgId":"1","nickname":" 12"}})",
         T::UserChatItem, "x***x", 3, 12},
        {R"({"msg":"xabcx news","metadata":{"msgType":"system","msgId":"0","nickname":"7"}})",
         T::SystemChatItem, "xabcx news", 0, 7},
        {R"({"msg":"xabcx","system":true,"metadata":{"msgType":"system","msgId":"0"}})",
         T::SystemChatItem, "xabcx", 0, 0},
        {R"({"msg":"a\nb","metadata":{"msgType":"notice","msgId":"0"}})", T::NoticeChatItem, "a b",
         0, 0},
        {R"({"identifier":"5","name":"eve","msg":"one\r\ntwo\t\u0001three\u2028","metadata":{"userGrade":"x","msgType":"user","msgId":"2","nickname":"-1"}})",
         T::UserChatItem, "one two three", 0, 0},
        {R"({"identifier":"5","name":"eve","msg":"  \n \u0007","metadata":{"userGrade":"1","msgType":"user","msgId":"3"}})",
         T::None, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const std::size_t before = m.ChatList().size();
        m.OnWSChat("chat", ChatData(ChatJson::parse(c.json)));
        if (c.msg == nullptr) {
            EXPECT_EQ(m.ChatList().size(), before);
            continue;
        }
        ASSERT_EQ(m.ChatList().size(), before + 1);
        const ChatItemPtr& item = m.ChatList().back();
        EXPECT_EQ(item->Type(), c.type);
        EXPECT_EQ(item->Msg(), c.msg);
        if (const auto* user = dynamic_cast<const UserChatItem*>(item.get())) {
            EXPECT_EQ(user->UserGrade(), c.grade);
            EXPECT_EQ(user->Nickname(), c.nickname);
        }
        if (const auto* system = dynamic_cast<const SystemChatItem*>(item.get())) {
            EXPECT_EQ(system->Nickname(), c.nickname);
        }
    }
    object.Destroy();
    world.Step(0.016);
}

// Websocket errors: the first five after an "open" are only counted, the sixth and every later
// one empty the ticker (one per step: the bit is set again by each error).
TEST(ChatManagerErrors, TheSixthErrorAndEveryLaterOneEmptyTheTicker) {
    PlatformSettings::Reset();
    engine::World world;
    engine::GameObject& object = engine::GameObject::Create("chat-errors");
    ZuChatManager& m = object.AddComponent<ZuChatManager>();
    int emptied = 0;
    m.SetMiniChatHandler([&emptied](int type, const ChatItemPtr& item) {
        if (type == static_cast<int>(MiniChatMassageHandlerType::SetText) && item &&
            item->Type() == ChatItem::ChatItemType::NoticeChatItem && item->Msg().empty()) {
            ++emptied;
        }
    });
    world.Step(0.016);
    std::vector<int> seen;
    auto error = [&] {
        m.OnWSConn("error", ChatData());
        m.Step();
        seen.push_back(emptied);
    };
    for (int i = 0; i < 7; ++i) {
        error();
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 0, 0, 1, 2}));
    m.OnWSConn("open", ChatData());  // counting starts again
    seen.clear();
    for (int i = 0; i < 6; ++i) {
        error();
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 2, 2, 2, 2, 3}));
    object.Destroy();
    world.Step(0.016);
}

}  // namespace
}  // namespace pallamore

#include "core/ports/world_ports.hpp"
#include "engine/scene/service_slots.hpp"
#include "online/chat/chat_services.hpp"

namespace pallamore {
namespace {

TEST(ChatServices, PortsReachTheManager) {
    engine::World world;
    PlatformSettings::Reset();
    InstallChatServices();
    ChatPort& port = OnlinePorts::Chat();
    ChatSettings settings;
    settings.domainName = "china";
    settings.maxUserInChannel = 50;
    settings.maxChannel = 9000;
    settings.systemColor = "1.2.3";
    settings.normalColor = "not a colour";
    settings.gradeColors[0] = "300.0.0";
    port.ApplySettings(settings);
    ZuChatManager& chat = ZuChatManager::Instance();
    EXPECT_EQ(chat.DomainName(), "china");
    EXPECT_EQ(chat.MaxUser(), 50);
    EXPECT_EQ(chat.MaxChannel(), 9000);
    EXPECT_EQ(chat.GetColoredChatByGrade(99), "010203");
    EXPECT_EQ(chat.GetColoredChatByGrade(0), "F9F2F2");  // unparsable: the default stays
    EXPECT_EQ(chat.GetColoredChatByGrade(1), "2C0000");

    // The player manager writes the chat user through its hook.
    PlayerChatPort& player = engine::Services().Get<PlayerChatPort>();
    ChatUserInfo* info = player.ChatUser();
    ASSERT_EQ(info, &chat.User().Identity());
    player.UpdateChatUserName("newname");
    EXPECT_EQ(chat.User().userName(), "newname");
    EXPECT_EQ(port.UserId(), 0);

    // The switch, and the window's dismissal when the chat is switched off.
    int dismissed = 0;
    port.SetOnWindowDismiss([&dismissed] { ++dismissed; });
    port.OpenWindow();
    EXPECT_TRUE(port.IsWindowActive());
    port.EnableChat(false);
    EXPECT_FALSE(port.IsChatOn());
    EXPECT_FALSE(port.IsWindowActive());
    EXPECT_EQ(dismissed, 1);
    // Without a chat host the world's announcement goes nowhere, quietly.
    engine::Services().Get<WorldOnlinePort>().SendSystemMessage("bought");

    engine::Services().Reset<PlayerChatPort>();
    OnlinePorts::ResetToDefaults();
    engine::Services().Reset<WorldOnlinePort>();
}

}  // namespace
}  // namespace pallamore
