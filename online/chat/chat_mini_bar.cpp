/*
 * Turns the chat manager's messages into the single line shown on the HUD's chat bar. The manager
 * calls the delegate installed by OnStart; OnMiniChatMessage then raises an alert, resets the bar
 * or passes a line to SetText, which keeps its text, colour and icon in mShown. LayOut puts mShown
 * on the widgets, at once for a frame's first line and from OnLateUpdate for later ones. A system
 * line starts a timed hold that refuses other kinds of line, and its end brings back the newest
 * history entry.
 */
#include "online/chat/chat_mini_bar.hpp"

#include <cmath>
#include <set>

#include "core/gamedata/string_table.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "online/chat/chat_manager.hpp"
#include "online/chat/chat_text.hpp"
#include "online/chat/dialog_chat.hpp"

namespace pallamore {
namespace {

constexpr int kGradeSystem = 99;

// Looks the component up only when the handle is empty, so repeated calls are cheap. An empty path
// means the root object itself. The result is still null when the lookup finds nothing, so callers
// check before use.
template <typename T>
T* Rebind(engine::Handle<T>& handle, engine::GameObject& root, std::string_view path) {
    if (handle.Get() == nullptr) {
        handle = engine::Handle<T>(path.empty() ? root.GetComponent<T>()
                                                : root.FindChildComponent<T>(path));
    }
    return handle.Get();
}

// The first `units` UTF-16 units of `text`, never half of a surrogate pair.
std::string LeadingUnits(const std::u16string& text, std::size_t units) {
    // A cut right after a high surrogate would leave half a character, so that unit is dropped
    // too. For "A" followed by an emoji (three units), a request for two units yields only "A".
    if (units > 0 && units < text.size() && text[units - 1] >= 0xD800 &&
        text[units - 1] <= 0xDBFF) {
        --units;
    }
    return FromUtf16(std::u16string_view(text).substr(0, units));
}

}  // namespace

void ChatMiniBar::Describe(engine::TypeBuilder<ChatMiniBar>& type) {
    // The registered method name must stay equal to the string that SetNotice gives to CancelCall
    // and CallLater.
    type.Field("systemMessageDuration", &ChatMiniBar::_forceDispSysMsgDuration)
        .Method("ReleaseNotice", &ChatMiniBar::ReleaseNotice);
}

// Runs at the start of EnableChat and OnMiniChatMessage as well as in OnStart, so neither depends
// on OnStart having run first. The same object can be bound twice, once as a widget for resizing
// and once as the label, sprite or button.
void ChatMiniBar::Bind() {
    engine::GameObject& self = Owner();
    Rebind(_miniChatTxt, self, "MiniChatBar/Txt");
    Rebind(_wdgMiniChat, self, "");
    Rebind(_wdgMiniChatBar, self, "MiniChatBar");
    Rebind(_wdgChatBarBg, self, "MiniChatBar/Bg");
    Rebind(_wdgChatBarTxt, self, "MiniChatBar/Txt");
    Rebind(_wdgChatBtn, self, "BtnChat");
    // The icon moves with the text when the bar is resized.
    Rebind(_wdgChatIcon, self, "MiniChatBar/IconProfile");
    Rebind(_miniChatIcon, self, "MiniChatBar/IconProfile");
    Rebind(_chatBtn, self, "BtnChat");
}

void ChatMiniBar::OnStart() {
    Bind();
    SetDelegate();
    ShowChatIcon(false);
}

void ChatMiniBar::SetDelegate() {
    // The manager keeps this function, so it captures a handle instead of a bare pointer: once the
    // bar is gone, Get gives null and the message is dropped.
    engine::Handle<ChatMiniBar> handle(this);
    ZuChatManager::Instance().SetMiniChatHandler([handle](int handleType, const ChatItemPtr& ci) {
        if (ChatMiniBar* bar = handle.Get()) {
            bar->OnMiniChatMessage(handleType, ci);
        }
    });
}

void ChatMiniBar::EnableChat(bool bEnable) {
    Bind();
    ActiveChatBtn(bEnable);
}

// Keeps at most one alert open by destroying the previous one. The hint shows the upper channel
// bound, for example "1~9999" with the manager's default setting.
void ChatMiniBar::ShowRangeAlert(bool reAutoJoinOnDismiss) {
    if (engine::GameObject* previous = _popupAlert.Get()) {
        previous->Destroy();
    }
    const std::string sub =
        ChatText("str.chat.msg.channel.failed.bound.sub", "(Available to connect : 1~{0})",
                 {std::to_string(ZuChatManager::Instance().MaxChannel())});
    engine::GameObject* alert =
        Utils::ShowChatPopupAlert(ChatText("str.chat.msg.channel.failed.bound.main",
                                           "Channel is full or\nunavailable to connect"),
                                  sub.c_str());
    _popupAlert = engine::Handle<engine::GameObject>(alert);
    if (!reAutoJoinOnDismiss) {
        return;
    }
    // Only a failed join takes this path: dismissing its alert asks the manager for another
    // automatic join. An invalid channel leaves the join state alone.
    if (auto* popup = alert != nullptr ? alert->GetComponent<DialogPopupAlert>() : nullptr) {
        popup->OnDisMiss = [] { ZuChatManager::Instance().ReserveReAutoJoin(); };
    }
}

void ChatMiniBar::OnMiniChatMessage(int handleType, const ChatItemPtr& item) {
    Bind();
    switch (static_cast<MiniChatMassageHandlerType>(handleType)) {
        case MiniChatMassageHandlerType::PopupFailedJoin:
            ShowRangeAlert(true);
            break;
        case MiniChatMassageHandlerType::PopupInvalidChannel:
            ShowRangeAlert(false);
            break;
        case MiniChatMassageHandlerType::DisableOpenChat:
            UpdateMiniBar();
            break;
        case MiniChatMassageHandlerType::SetJoin:
            // With an empty history and a live connection UpdateMiniBar writes no line, so the
            // previous channel's text is blanked here.
            if (engine::Label* label = _miniChatTxt.Get()) {
                label->SetText("");
            }
            ShowChatIcon(false);
            UpdateMiniBar();
            break;
        case MiniChatMassageHandlerType::SetText:
            if (item && ZuChatManager::Instance().ShouldDisplayMsg(item)) {
                SetText(item, false);
            }
            // The button is enabled even when the line itself is missing or filtered out.
            EnableChatBtn(true);
            break;
        default:
            break;
    }
}

void ChatMiniBar::ShowChatIcon(bool bShow) {
    engine::Sprite* icon = _miniChatIcon.Get();
    if (icon != nullptr && icon->Owner().ActiveSelf() != bShow) {
        icon->Owner().SetActive(bShow);
    }
}

// bRetreive marks a line replayed from the history. Such a line never starts a hold; otherwise a
// system line that is still the newest would be held again each time its own hold ended.
void ChatMiniBar::SetText(const ChatItemPtr& ci, bool bRetreive) {
    if (!ci) {
        return;
    }
    std::string text;
    engine::Color color = engine::colors::kWhite;
    std::uint32_t iconId = 0;
    const auto type = ci->Type();
    const bool system = type == ChatItem::ChatItemType::SystemChatItem;
    switch (type) {
        case ChatItem::ChatItemType::SystemChatItem:
            text = ChatShownMessage(*ci);
            color = ChatUiColor(kGradeSystem);
            iconId = ChatIconNickname(*ci);
            break;
        case ChatItem::ChatItemType::NoticeChatItem:
            text = ChatShownMessage(*ci);
            color = ChatUiColor(kGradeSystem);
            break;
        case ChatItem::ChatItemType::UserChatItem: {
            const auto* user = dynamic_cast<const UserChatItem*>(ci.get());
            text = ChatShownName(*ci) + " : " + ChatShownMessage(*ci);
            color = ChatUiColor(user != nullptr ? user->UserGrade() : 0);
            iconId = ChatIconNickname(*ci);
            break;
        }
        default:
            break;
    }
    // A refused line is not queued here. ReleaseNotice later shows whatever is newest in the
    // history by then.
    if (!system && _bDispNotice) {
        return;  // the held announcement stays
    }
    if (text.empty() || _wdgMiniChatBar.Get() == nullptr || _miniChatTxt.Get() == nullptr) {
        return;
    }
    mShown = Line{std::move(text), color, iconId};
    if (system && !bRetreive) {
        SetNotice();
    }
    // The first line of a frame is laid out at once; a busy room's further lines of the same
    // frame only replace what the frame's end lays out (the bar shows one line at a time).
    const std::int64_t frame = GetWorld().Clock().FrameCount();
    if (frame != mLaidOutFrame) {
        mLaidOutFrame = frame;
        LayOut();
    } else {
        mLayOutPending = true;
    }
}

void ChatMiniBar::OnLateUpdate() {
    if (mLayOutPending) {
        LayOut();
    }
}

void ChatMiniBar::LayOut() {
    // Cleared before the label check, so a missing label does not cause another attempt every
    // frame.
    mLayOutPending = false;
    engine::Label* label = _miniChatTxt.Get();
    if (label == nullptr) {
        return;
    }
    // The icon and the label's room first, so that the line is cut to the room it will have.
    engine::Sprite* icon = _miniChatIcon.Get();
    const bool iconShown = icon != nullptr && ChatSetNicknameSprite(*icon, mShown.iconId);
    ShowChatIcon(iconShown);
    // With an icon the label moves 36 units along x and gives up 40 units of width.
    label->Owner().SetLocalPosition(iconShown ? engine::Vec3{-244.0f, 0.0f, 0.0f}
                                              : engine::Vec3{-280.0f, 0.0f, 0.0f});
    label->SetSize(iconShown ? 530.0f : 570.0f, 55.0f);
    label->SetText(TruncateStringByLocaleLabel(mShown.text));
    label->SetColor(mShown.color);
}

// Measures with the label itself: it sets candidate texts, reads their printed size and puts the
// former text back before returning. The label must therefore already have its final width and
// font size.
std::string ChatMiniBar::TruncateStringByLocaleLabel(const std::string& orgStr, int limitWidth) {
    (void)limitWidth;
    engine::Label* label = _miniChatTxt.Get();
    if (orgStr.empty() || label == nullptr) {
        return orgStr;
    }
    const std::string before = label->Text();
    const float a = static_cast<float>(label->FontSize());
    const float w = label->Width();
    label->SetText(orgStr);
    const float p = label->PrintedSize().x;
    // Text is kept whole only if two font sizes of room remain. With width 530 and font size 20,
    // it may print up to 490 wide.
    if (w >= p + 2.0f * a) {
        label->SetText(before);
        return orgStr;
    }
    const std::u16string units = ToUtf16(orgStr);
    // The first guess allows one font size per unit: 530 / 20 gives 26 units. A font size of zero
    // starts from the whole text.
    std::size_t n = a > 0.0f ? static_cast<std::size_t>(std::max(0.0f, w / a)) : units.size();
    n = std::min(n, units.size());
    // A character printing wider than one font size could make the search swing between two
    // lengths: a length tried before ends it, with the shorter of the two.
    std::set<std::size_t> tried;
    std::string result;
    // Adds or removes one unit at a time until the free room lies between one and two font sizes,
    // which leaves space for the dots. At width 530 and font size 20 the head must print 490 to
    // 510 wide; with units 10 wide the search climbs from 26 to 49.
    for (;;) {
        tried.insert(n);
        const std::string head = LeadingUnits(units, n);
        label->SetText(head);
        const float c = label->PrintedSize().x;
        std::size_t next = n;
        if (w > c + 2.0f * a && n < units.size()) {
            next = n + 1;
        } else if (w < c + a && n > 0) {
            next = n - 1;
        } else {
            result = head + "...";
            break;
        }
        if (tried.count(next) != 0) {
            result = LeadingUnits(units, std::min(n, next)) + "...";
            break;
        }
        n = next;
    }
    label->SetText(before);
    return result;
}

void ChatMiniBar::SetNotice() {
    // A second announcement restarts the hold. With the default 5 seconds, announcements at 0 and
    // 3 seconds are released at 8; without the cancel, the first call would end the hold at 5.
    CancelCall("ReleaseNotice");
    CallLater("ReleaseNotice", _forceDispSysMsgDuration);
    _bDispNotice = true;
    engine::LogDebug("Set Notice");
}

void ChatMiniBar::ReleaseNotice() {
    // The flag must drop first, or SetText would refuse an ordinary line fetched from the history.
    _bDispNotice = false;
    RetreiveLastChat();
}

void ChatMiniBar::RetreiveLastChat() {
    const auto& history = ZuChatManager::Instance().ChatList();
    if (!history.empty()) {
        SetText(history.back(), true);
    }
}

// While the chat is alive the newest history line is shown. Otherwise the current channel decides
// the text: nonzero means connecting, zero means no connection. That text is a notice item, so it
// starts no hold and is itself refused during one.
void ChatMiniBar::UpdateMiniBar() {
    if (_miniChatTxt.Get() == nullptr) {
        return;
    }
    ZuChatManager& chat = ZuChatManager::Instance();
    if (chat.IsAlive()) {
        RetreiveLastChat();
        return;
    }
    const std::string text =
        chat.User().currChannel() != 0
            ? ChatText("str.chat.msg.channel.connect", "connecting to channel......")
            : ChatText("str.chat.msg.channel.noconnection", "No Connection");
    SetText(std::make_shared<NoticeChatItem>(ChatItem::ChatItemType::NoticeChatItem, text), false);
}

void ChatMiniBar::EnableChatBtn(bool bEnable) {
    engine::Button* button = _chatBtn.Get();
    if (button != nullptr && button->Enabled() != bEnable) {
        button->SetEnabled(bEnable);
    }
}

void ChatMiniBar::ActiveChatBtn(bool bActive) {
    engine::Widget* ticker = _wdgMiniChat.Get();
    engine::Widget* bar = _wdgMiniChatBar.Get();
    engine::Widget* button = _wdgChatBtn.Get();
    engine::Widget* bg = _wdgChatBarBg.Get();
    engine::Widget* txt = _wdgChatBarTxt.Get();
    engine::Widget* icon = _wdgChatIcon.Get();
    // All six widgets are required before anything changes, so the bar is never left partly
    // resized.
    if (ticker == nullptr || bar == nullptr || button == nullptr || bg == nullptr ||
        txt == nullptr || icon == nullptr) {
        return;
    }
    // The target width always starts from the whole ticker, so repeating a call with the same
    // state moves nothing. For a ticker of 800 and a button of 101, the bar gets 800 + 1 - 101 =
    // 700.
    float w = ticker->Width();
    if (bActive) {
        w = w + 1.0f - button->Width();
    }
    const float s = bar->Width();
    const float sx = txt->Owner().LocalScale().x;
    auto move = [](engine::GameObject& object, float dx) {
        engine::Vec3 p = object.LocalPosition();
        p.x += std::trunc(dx);
        object.SetLocalPosition(p);
    };
    // The bar and its children shift by opposite amounts, which keeps the icon and text in place.
    // Going from 800 to 700 moves the bar by -50 and both children by +50; truncation toward zero
    // keeps odd differences symmetric.
    move(bar->Owner(), (w - s) / 2.0f);
    move(icon->Owner(), (s - w) / 2.0f);
    move(txt->Owner(), (s - w) / 2.0f);
    bar->SetWidth(w);
    bg->SetWidth(w);
    // The text has its own scale, so its width is divided by it and rounded: 700 at scale 0.5
    // becomes 1400. A zero scale uses the bar's width as it is.
    txt->SetWidth(std::floor((sx != 0.0f ? w / sx : w) + 0.5f));
    button->Owner().SetActive(bActive);
    RetreiveLastChat();
}

}  // namespace pallamore
