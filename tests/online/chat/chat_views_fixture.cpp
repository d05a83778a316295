/*
 * Puts the player's chat into the game scene and feeds it lines by hand. EditPlayer registers the
 * online components, installs the chat services and turns on the chat_activate preference, so an
 * override has to call it too. Receive and ReceiveAnnouncement build the message object and pass
 * it to the manager's OnWSChat, from where it reaches the window and the ticker. The accessors
 * find those views by scene path at each call, so nothing is cached between frames.
 */
#include "tests/online/chat/chat_views_fixture.hpp"

#include "core/gamedata/game_data_manager.hpp"
#include "engine/ui/ui_testing.hpp"
#include "interface/ports/online_ports.hpp"
#include "interface/tableview/ui_infinite_table_view.hpp"
#include "online/chat/chat_services.hpp"
#include "online/components/online_components.hpp"
#include "platform/properties/platform_settings.hpp"

namespace pallamore::testing {

void ChatScreen::EditPlayer(MsgUser& user) {
    (void)user;
    RegisterOnlineComponents();
    InstallChatServices();
    mPrefs->SetInt("chat_activate", 1);
}

// The scene goes down first, while the platform settings it was run with still hold; a chat host
// or CA file set by a test is then dropped.
void ChatScreen::TearDown() {
    GameScreen::TearDown();
    PlatformSettings::Reset();
}

DialogChat& ChatScreen::Window() {
    engine::GameObject* object = World().FindPath(kWindow);
    EXPECT_NE(object, nullptr);
    return *object->GetComponent<DialogChat>();
}

ChatMiniBar& ChatScreen::Ticker() {
    return *World().FindPath(kTicker)->GetComponent<ChatMiniBar>();
}

engine::Label& ChatScreen::TickerLabel() {
    return *World().FindPath(kTickerText)->GetComponent<engine::Label>();
}

void ChatScreen::Receive(const std::string& name, const std::string& text, std::int32_t grade,
                         std::uint32_t nickname) {
    // Static, so numbering runs on from test to test and starts at 1; announcements use the fixed
    // id 0.
    static int id = 0;
    ChatJson data = ChatJson::object();
    data["msg"] = text;
    // Derived from the name alone: two lines from "bob" share "id-bob" and so count as one sender.
    data["identifier"] = "id-" + name;
    data["name"] = name;
    data["metadata"] = {{"msgType", "user"},
                        {"msgId", std::to_string(++id)},
                        {"userGrade", std::to_string(grade)},
                        {"nickname", std::to_string(nickname)}};
    Chat().OnWSChat("chat", ChatData(data));
}

void ChatScreen::ReceiveAnnouncement(const std::string& text, std::uint32_t nickname) {
    ChatJson data = ChatJson::object();
    data["msg"] = text;
    data["metadata"] = {
        {"msgType", "system"}, {"msgId", "0"}, {"nickname", std::to_string(nickname)}};
    Chat().OnWSChat("chat", ChatData(data));
}

void ChatScreen::ReloadWindow() {
    Window().OnChatDlgMessage(static_cast<int>(ChatDlgMassageHandlerType::Clear), nullptr);
}

void ChatScreen::OpenWindow() {
    OnlinePorts::Chat().OpenWindow();
    Frames(1);
}

void ChatScreen::Send(const std::string& line) {
    ASSERT_TRUE(engine::UiTesting::TypeText(World(), kChatInput, line));
    // The tap can be blocked by something in front of the button; the path it hit and the tree are
    // then printed.
    const engine::TapResult tap = engine::UiTesting::Tap(World(), kSend);
    EXPECT_FALSE(tap.blocked) << "the tap went to \"" << tap.hitPath << "\"\n"
                              << engine::UiTesting::DumpTree(World());
}

engine::GameObject* ChatScreen::Row(int index) {
    UIInfiniteTableView* list = Window().ListView();
    UIInfiniteTableCellItem* cell = list != nullptr ? list->CellForIndex(index) : nullptr;
    return cell != nullptr ? cell->TargetObject() : nullptr;
}

std::string ChatScreen::LastItemText() {
    const auto& items = Window().ChatItems();
    // A marker instead of back(), which is undefined on an empty list.
    return items.empty() ? std::string("<empty>") : items.back()->Msg();
}

std::uint32_t ChatScreen::FirstNickname() {
    const auto& nicknames = GameDataManager::instance().nicknames();
    return nicknames.empty() ? 0u : nicknames.front().uid;
}

}  // namespace pallamore::testing
