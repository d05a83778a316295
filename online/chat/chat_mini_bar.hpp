#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/render/geometry.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"
#include "online/chat/chat_records.hpp"

namespace engine {
class Button;
class Label;
class Sprite;
class Widget;
}  // namespace engine

namespace pallamore {

// The one-line chat bar of the HUD ("UI Root/TopBar/DlgChatControl"): the newest chat line in
// its sender's grade colour with the sender's nickname icon, a system announcement held for a
// few seconds of game time against ordinary lines, the connection state while there is none,
// lines cut to the bar's width with "...", and the alert for a full or unknown channel. Beside
// the bar sits the button that opens the chat window; the bar takes the button's room while the
// button is hidden.
class ChatMiniBar : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.ChatMiniBar";
    static void Describe(engine::TypeBuilder<ChatMiniBar>& type);

    static constexpr float kDefaultSystemMessageDuration = 5.0f;

    // The HUD switches the chat on or off.
    void EnableChat(bool bEnable);
    float SystemMessageDuration() const { return _forceDispSysMsgDuration; }
    void SetSystemMessageDuration(float seconds) { _forceDispSysMsgDuration = seconds; }

    // The ticker delegate's body (the manager calls it through MiniChatHandler).
    void OnMiniChatMessage(int handleType, const ChatItemPtr& item);

    bool IsHoldingNotice() const { return _bDispNotice; }
    engine::GameObject* PopupAlert() const { return _popupAlert.Get(); }
    // The line as the bar would show it (the label's own width counts, not `limitWidth`).
    std::string TruncateStringByLocaleLabel(const std::string& orgStr, int limitWidth = 0);

    void ReleaseNotice();

  protected:
    void OnStart() override;
    void OnLateUpdate() override;

  private:
    void Bind();
    void SetDelegate();
    void ShowChatIcon(bool bShow);
    void SetText(const ChatItemPtr& ci, bool bRetreive);
    void SetNotice();
    void ActiveChatBtn(bool bActive);
    void EnableChatBtn(bool bEnable);
    void RetreiveLastChat();
    void UpdateMiniBar();
    void ShowRangeAlert(bool reAutoJoinOnDismiss);
    // Puts `mShown` on the bar: icon, room, the cut line, colour.
    void LayOut();

    // The line the bar shows (laid out at most once a frame beyond the frame's first).
    struct Line {
        std::string text;
        engine::Color color;
        std::uint32_t iconId = 0;
    };

    engine::Handle<engine::Label> _miniChatTxt;
    engine::Handle<engine::Widget> _wdgMiniChat;
    engine::Handle<engine::Widget> _wdgMiniChatBar;
    engine::Handle<engine::Widget> _wdgChatBarBg;
    engine::Handle<engine::Widget> _wdgChatBarTxt;
    engine::Handle<engine::Widget> _wdgChatBtn;
    engine::Handle<engine::Widget> _wdgChatIcon;
    engine::Handle<engine::Sprite> _miniChatIcon;
    engine::Handle<engine::GameObject> _popupAlert;
    engine::Handle<engine::Button> _chatBtn;
    bool _bDispNotice = false;
    float _forceDispSysMsgDuration = kDefaultSystemMessageDuration;
    Line mShown;
    std::int64_t mLaidOutFrame = -1;
    bool mLayOutPending = false;
};

}  // namespace pallamore
