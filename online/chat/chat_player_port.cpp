/*
 * Forwards the player manager's chat calls to the chat manager, exposing its own identity record
 * rather than a copy.
 */
#include "online/chat/chat_player_port.hpp"

#include "online/chat/chat_manager.hpp"

namespace pallamore {

ChatUserInfo* ZuChatPlayerPort::ChatUser() {
    return &ZuChatManager::Instance().User().Identity();
}

void ZuChatPlayerPort::UpdateChatUserName(const std::string& userName) {
    ZuChatManager::Instance().UpdateUserName(userName);
}

}  // namespace pallamore
