#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "interface/ports/online_ports.hpp"

namespace pallamore {

// The chat as the interface and the core reach it: the interface's chat port over
// ZuChatManager, and the player manager's chat hooks (the chat user and its name).
class ZuChatPort : public ChatPort {
  public:
    bool IsChatOn() const override;
    void EnableChat(bool on) override;
    bool IsWindowActive() const override;
    void OpenWindow() override;
    void CloseWindow() override;
    void SetOnWindowDismiss(std::function<void()> onDismiss) override;
    std::int32_t UserId() const override;
    void ResetUserName(const std::string& name) override;
    void SendSystemMessage(const std::string& message) override;
    std::string UserName() const override;
    void ApplySettings(const ChatSettings& settings) override;
    bool HasSlangList() const override;
    bool FindSlang(std::string_view text) const override;

  private:
    std::function<void()> mOnDismiss;
    bool mWindowOpen = false;
};

// Installs the chat port, the world's system-message hook (when no other online service has
// installed the world's port) and the player manager's chat hooks. Once, at start.
void InstallChatServices();

}  // namespace pallamore
