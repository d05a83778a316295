#pragma once

// The game scene with the chat window and the ticker of the game's own layouts, the chat port of
// the online layer and the player's chat switched on. Lines reach the chat manager as the
// socket's handler receives them, so the views run without a network unless a test connects.

#include <cstdint>
#include <string>

#include "engine/scene/game_object.hpp"
#include "engine/ui/label.hpp"
#include "online/chat/chat_manager.hpp"
#include "online/chat/chat_mini_bar.hpp"
#include "online/chat/dialog_chat.hpp"
#include "tests/interface/menus/screen_fixture.hpp"

namespace pallamore::testing {

inline constexpr const char* kWindow = "UI Root/TopBar/Dialog_Chat";
inline constexpr const char* kChatInput =
    "UI Root/TopBar/Dialog_Chat/wndTranslation/BottomBar/ChatInput";
inline constexpr const char* kSend = "UI Root/TopBar/Dialog_Chat/wndTranslation/BottomBar/BtnSend";
inline constexpr const char* kChannelInput =
    "UI Root/TopBar/Dialog_Chat/wndTranslation/TopBar/InputCh";
inline constexpr const char* kChannelButton =
    "UI Root/TopBar/Dialog_Chat/wndTranslation/TopBar/BtnChgCh";
inline constexpr const char* kTicker = "UI Root/TopBar/DlgChatControl";
inline constexpr const char* kTickerText = "UI Root/TopBar/DlgChatControl/MiniChatBar/Txt";

class ChatScreen : public GameScreen {
  protected:
    void EditPlayer(MsgUser& user) override;
    void TearDown() override;

    DialogChat& Window();
    ChatMiniBar& Ticker();
    engine::Label& TickerLabel();
    ZuChatManager& Chat() { return ZuChatManager::Instance(); }

    // A line as the server relays it: another player's (grade, nickname icon), or an
    // announcement.
    void Receive(const std::string& name, const std::string& text, std::int32_t grade = 2,
                 std::uint32_t nickname = 0);
    void ReceiveAnnouncement(const std::string& text, std::uint32_t nickname = 0);
    // The window's own list shown again from the manager's history.
    void ReloadWindow();
    // Opens the window as the HUD's chat button does.
    void OpenWindow();
    // Types the line into the chat input and presses send.
    void Send(const std::string& line);
    // The label of the row that shows `index`, or null.
    engine::GameObject* Row(int index);
    std::string LastItemText();
    std::uint32_t FirstNickname();
};

}  // namespace pallamore::testing
