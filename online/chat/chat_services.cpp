/*
 * Connects the interface's chat port to the chat manager singleton and to the chat window and
 * ticker objects in the scene. Settings, user data and word checks go to the manager, while the
 * two scene objects are looked up by path at each use, so no pointer to them is kept between
 * calls. A dismissal raised by the dialog comes back through the installed port to CloseWindow,
 * which then tells the registered listener. Every scene lookup may yield null, and the calls then
 * do the part that needs no object.
 */
#include "online/chat/chat_services.hpp"

#include <memory>

#include "core/player/user_data_manager.hpp"
#include "core/ports/world_ports.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/world.hpp"
#include "online/chat/chat_manager.hpp"
#include "online/chat/chat_mini_bar.hpp"
#include "online/chat/chat_player_port.hpp"
#include "online/chat/dialog_chat.hpp"

namespace pallamore {

namespace {

// The scene objects of the game scene's chat, shown or hidden.
engine::GameObject* SceneObject(std::string_view path) {
    engine::World* world = engine::World::CurrentOrNull();
    return world != nullptr ? world->FindPath(path) : nullptr;
}

engine::GameObject* ChatWindowObject() {
    return SceneObject("UI Root/TopBar/Dialog_Chat");
}

ChatMiniBar* Ticker() {
    engine::GameObject* object = SceneObject("UI Root/TopBar/DlgChatControl");
    return object != nullptr ? object->GetComponent<ChatMiniBar>() : nullptr;
}

}  // namespace

bool ZuChatPort::IsChatOn() const {
    return ZuChatManager::Instance().IsChatOn();
}

void ZuChatPort::EnableChat(bool on) {
    ZuChatManager::Instance().SetIsChatOn(on);
    // The window goes first, so its dismiss callback runs before the ticker is told that the chat
    // is off.
    if (!on) {
        CloseWindow();
    }
    if (ChatMiniBar* ticker = Ticker()) {
        ticker->EnableChat(on);
    }
}

bool ZuChatPort::IsWindowActive() const {
    // The window object's own state (the HUD also shows it for its one-frame set-up).
    if (const engine::GameObject* window = ChatWindowObject()) {
        return window->ActiveSelf();
    }
    // Without a scene object the flag is the only record of the window's state; OpenWindow sets it
    // even then.
    return mWindowOpen;
}

void ZuChatPort::OpenWindow() {
    mWindowOpen = true;
    if (engine::GameObject* window = ChatWindowObject()) {
        window->SetActive(true);
        if (auto* dialog = window->GetComponent<DialogChat>()) {
            // Captures nothing and finds the port again when it fires, so the dialog holds no
            // pointer to this object.
            dialog->OnDisMiss = [] { OnlinePorts::Chat().CloseWindow(); };
        }
    }
    // Opening the chat checks the connection (and reconnects when needed).
    ZuChatManager::Instance().VerifyingConnection(0);
}

void ZuChatPort::CloseWindow() {
    engine::GameObject* window = ChatWindowObject();
    // Must be asked before the flag is cleared, because IsWindowActive falls back on it. Closing a
    // closed window ends here without a callback.
    if (!IsWindowActive()) {
        return;
    }
    mWindowOpen = false;
    if (window != nullptr) {
        window->SetActive(false);
    }
    if (mOnDismiss) {
        mOnDismiss();
    }
}

void ZuChatPort::SetOnWindowDismiss(std::function<void()> onDismiss) {
    mOnDismiss = std::move(onDismiss);
}

std::int32_t ZuChatPort::UserId() const {
    return ZuChatManager::Instance().User().userId();
}

void ZuChatPort::ResetUserName(const std::string& name) {
    ZuChatManager::Instance().ResetUserName(name);
}

void ZuChatPort::ApplySettings(const ChatSettings& settings) {
    ZuChatManager& chat = ZuChatManager::Instance();
    // An empty domain name, a negative duration or an empty colour text leaves the present value
    // alone; the two maximums are applied unconditionally.
    if (!settings.domainName.empty()) {
        chat.SetDomainName(settings.domainName);
    }
    chat.SetMaxUser(settings.maxUserInChannel);
    chat.SetMaxChannel(settings.maxChannel);
    if (settings.systemMessageDuration >= 0.0f) {
        if (ChatMiniBar* ticker = Ticker()) {
            ticker->SetSystemMessageDuration(settings.systemMessageDuration);
        }
    }
    auto& colors = chat.ChatColor();
    auto apply = [](ColorRef& color, const std::string& text) {
        if (!text.empty()) {
            color.SetColorByDecimal(text);  // a text that does not parse keeps the default
        }
    };
    apply(colors[static_cast<std::size_t>(ChatMessageColor::ChatMsgSystem)], settings.systemColor);
    apply(colors[static_cast<std::size_t>(ChatMessageColor::ChatMsgNormal)], settings.normalColor);
    // Relies on the six grade colours being consecutive in the enum: index 2 lands on 3 + 2 = 5,
    // which is ChatMsgGrade3.
    for (std::size_t grade = 0; grade < 6; ++grade) {
        apply(colors[static_cast<std::size_t>(ChatMessageColor::ChatMsgGrade1) + grade],
              settings.gradeColors[grade]);
    }
}

bool ZuChatPort::HasSlangList() const {
    return !ZuChatManager::Instance().Slang().Empty();
}

void ZuChatPort::SendSystemMessage(const std::string& message) {
    ZuChatManager::Instance().SendSystemMessage(message);
}

std::string ZuChatPort::UserName() const {
    return ZuChatManager::Instance().User().Identity().userName;
}

bool ZuChatPort::FindSlang(std::string_view text) const {
    return ZuChatManager::Instance().Slang().FindSlang(text);
}

void InstallChatServices() {
    OnlinePorts::InstallChat(std::make_shared<ZuChatPort>());
    engine::Services().Install<PlayerChatPort>(std::make_shared<ZuChatPlayerPort>());
}

}  // namespace pallamore
