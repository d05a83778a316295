#pragma once

#include <optional>

#include "data/records/user_records.hpp"
#include "interface/ports/online_ports.hpp"

namespace pallamore {

// The HUD's sign-in: the login manager's chain (game services, the backend, the cloud read);
// the achievement screen of the game services when signed in.
class LoginSignInPort final : public SignInPort {
  public:
    void LoginGameCenter(std::function<void()> onFinished) override;
    void ShowAchievementUI(std::function<void()> onClosed) override;
};

// What the sign-in found in the cloud, as the login manager holds it. Main thread only.
class LoginCloudPort final : public CloudPort {
  public:
    bool CloudLoggedIn() const override;
    // A copy held here, refreshed from the login manager on every call.
    const MsgUser* UserCloudData() const override;

  private:
    mutable std::optional<MsgUser> mCloudData;
};

// Installs both ports (the game's start-up).
void InstallSignInPorts();

}  // namespace pallamore
