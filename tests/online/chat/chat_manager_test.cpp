// The chat manager against the chat server on loopback: automatic join and welcome, relay and
// own echo, server-marked announcements, full and invalid channels, the join time-out, and the
// rules that hide ignored senders.
#include "online/chat/chat_manager.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "core/player/user_data_manager.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/log.hpp"
#include "platform/properties/platform_settings.hpp"
#include "tests/online/chat/chat_test_support.hpp"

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
    ZuChatManager& Make(const std::string& host, const std::string& name, Seen& seen) {
        PlatformSettings::Get().chatHost = host;
        PlatformSettings::Get().chatCaFile = TestPki::Get().caCert.string();
        engine::GameObject& object = engine::GameObject::Create("chat-" + name);
        mObjects.push_back(&object);
        ZuChatManager& manager = object.AddComponent<ZuChatManager>();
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
    auto clock = std::make_shared<engine::ManualClock>(1'700'000'000'000);
    engine::ScopedClock scoped(clock);
    Seen seen;
    ZuChatManager& m = Make(silent.Host(), "carol", seen);
    ASSERT_TRUE(Frames([&] { return m.IsStatOn(ZuChatManager::STAT_JOINING); }));
    EXPECT_TRUE(m.IsStatOn(ZuChatManager::STAT_AUTOJOIN));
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

    // A received line: masked like the player's own; a "notice" without the server's mark is
    // the sender's line.
    m.Slang().LoadSlangs({{1, "abc"}});
    ChatJson line = ChatJson::parse(
        R"({"identifier":"5","name":"x,y","msg":"xabcx","metadata":{"userGrade":"3","msgType":"notice","msgId":"9"}})");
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
