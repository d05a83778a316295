#pragma once

#include <string>

#include "core/ports/player_ports.hpp"

namespace pallamore {

// The player manager's chat hooks over the chat manager: its local user and the rename.
class ZuChatPlayerPort final : public PlayerChatPort {
  public:
    ChatUserInfo* ChatUser() override;
    void UpdateChatUserName(const std::string& userName) override;
};

}  // namespace pallamore
