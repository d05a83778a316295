// The game's chat end to end: the game scene (HUD, chat window, ticker, the registered chat
// manager) joins pallamore-chat-server on loopback and talks with a second chat client, over one
// server and over two servers that share their rooms through redis. The player opens the window
// with the HUD's chat button, types and sends; the other side's lines and announcements reach
// the window and the ticker. Screenshots of both are left next to the binary.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/scene/game_object.hpp"
#include "engine/ui/ui_testing.hpp"
#include "interface/ports/online_ports.hpp"
#include "platform/properties/platform_settings.hpp"
#include "tests/online/chat/chat_test_support.hpp"
#include "tests/online/chat/chat_threads_end.hpp"
#include "tests/online/chat/chat_views_fixture.hpp"

namespace pallamore::testing {
namespace {

using namespace std::chrono_literals;

// What the other player's client heard.
struct Heard {
    std::vector<std::string> lines;
};

class ChatEndToEnd : public ChatScreen {
  protected:
    void Connect(const std::string& host) {
        mHost = host;
        PlatformSettings::Get().chatHost = host;
        PlatformSettings::Get().chatCaFile = chattest::TestPki::Get().caCert.string();
    }
    void EditPlayer(MsgUser& user) override {
        ChatScreen::EditPlayer(user);
        Connect(mHost);
    }
    void TearDown() override {
        if (mPeerObject != nullptr) {
            mPeerObject->Destroy();
            Frames(1);
        }
        ChatScreen::TearDown();
    }
    bool Until(const std::function<bool()>& condition) {
        return chattest::WaitFor(condition, 20s, [this] { Frames(1); });
    }
    // The other player: a chat client of its own on `host`, named "bob".
    ZuChatManager& Peer(const std::string& host, Heard& heard) {
        Connect(host);
        mPeerObject = &engine::GameObject::Create("peer-chat");
        ZuChatManager& peer = mPeerObject->AddComponent<ZuChatManager>();
        peer.User().setUserName("bob");
        peer.User().setUserId(4242);
        peer.User().setUserGrade(3);
        peer.SetDomainName(Chat().DomainName());  // the rooms of the game's language
        peer.SetChatDlgHandler([&heard](int type, const ChatItemPtr& item) {
            if (type == static_cast<int>(ChatDlgMassageHandlerType::SetMessage) && item) {
                heard.lines.push_back(item->UserName() + ": " + item->Msg());
            }
        });
        return peer;
    }
    static bool HeardLine(const Heard& heard, const std::string& line) {
        for (const auto& l : heard.lines) {
            if (l == line) {
                return true;
            }
        }
        return false;
    }
    bool WindowShows(const std::string& text) {
        for (const auto& item : Window().ChatItems()) {
            if (item->Msg() == text) {
                return true;
            }
        }
        return false;
    }

    void Talk(const std::string& peerHost, const std::string& shotPrefix) {
        ASSERT_TRUE(Until([&] { return Chat().IsAlive() && Chat().User().currChannel() != 0; }))
            << "the game did not join a channel";
        const std::int32_t channel = Chat().User().currChannel();
        Heard heard;
        ZuChatManager& peer = Peer(peerHost, heard);
        ASSERT_TRUE(Until([&] { return peer.User().currChannel() != 0; }));
        ASSERT_EQ(peer.User().currChannel(), channel);

        // The HUD's chat button opens the window. (Paths are built by appending: GCC 12 misreads
        // a temporary string plus a literal here as out of bounds.)
        Tap(std::string(kTicker).append("/BtnChat"));
        ASSERT_TRUE(Until([] { return OnlinePorts::Chat().IsWindowActive(); }));

        peer.SendInstantMessage("hello from the other restaurant");
        ASSERT_TRUE(Until([&] { return WindowShows("hello from the other restaurant"); }));
        Send("hi bob, how is business?");
        ASSERT_TRUE(Until([&] { return HeardLine(heard, "tester: hi bob, how is business?"); }));
        ASSERT_TRUE(Until([&] { return WindowShows("hi bob, how is business?"); }));
        EXPECT_TRUE(Window().ChatItems().back()->IsMyMsg());
        peer.SendInstantMessage("busy! three new chefs today");
        ASSERT_TRUE(Until([&] { return WindowShows("busy! three new chefs today"); }));
        Frames(2);
        Shot(shotPrefix + "_window");

        // The window closes; the ticker shows the newest line, then holds an announcement.
        Tap(std::string(kWindow).append("/wndTranslation/TopBar/BtnClose"));
        EXPECT_FALSE(OnlinePorts::Chat().IsWindowActive());
        EXPECT_EQ(TickerLabel().Text(), "bob : busy! three new chefs today");
        peer.SendSystemMessage("bob has arrived in Harbour!");
        ASSERT_TRUE(Until([&] { return Ticker().IsHoldingNotice(); }));
        EXPECT_EQ(TickerLabel().Text(), "bob has arrived in Harbour!");
        peer.SendInstantMessage("did you see that?");
        ASSERT_TRUE(Until([&] { return WindowShows("did you see that?"); }));
        EXPECT_EQ(TickerLabel().Text(), "bob has arrived in Harbour!");
        Frames(2);
        Shot(shotPrefix + "_ticker");
        StepFor(5.2);
        EXPECT_EQ(TickerLabel().Text(), "bob : did you see that?");
    }

    std::string mHost;
    engine::GameObject* mPeerObject = nullptr;
};

class OneServer : public ChatEndToEnd {
  protected:
    void SetUp() override {
        ASSERT_TRUE(mServer.Ok());
        mHost = mServer.Host();
        ChatEndToEnd::SetUp();
    }
    chattest::ChatServerProcess mServer;
};

TEST_F(OneServer, TheGameAndAnotherPlayerChatThroughTheWindowAndTheTicker) {
    Talk(mServer.Host(), "chat_e2e_one_server");
}

class TwoServers : public ChatEndToEnd {
  protected:
    void SetUp() override {
        ASSERT_TRUE(mRedis.Ok());
        mOne = std::make_unique<chattest::ChatServerProcess>(
            std::vector<std::string>{"--redis", mRedis.Url()});
        mTwo = std::make_unique<chattest::ChatServerProcess>(
            std::vector<std::string>{"--redis", mRedis.Url()});
        ASSERT_TRUE(mOne->Ok() && mTwo->Ok());
        mHost = mOne->Host();
        ChatEndToEnd::SetUp();
    }
    chattest::RedisProcess mRedis;
    std::unique_ptr<chattest::ChatServerProcess> mOne;
    std::unique_ptr<chattest::ChatServerProcess> mTwo;
};

TEST_F(TwoServers, PlayersOnTwoServersSharingRoomsChat) {
    Talk(mTwo->Host(), "chat_e2e_two_servers");
}

}  // namespace
}  // namespace pallamore::testing
