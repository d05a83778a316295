/*
 * Connects the interface's sign-in and cloud ports to the login manager. InstallSignInPorts
 * registers one port of each kind; their sign-in and cloud calls then look up
 * LoginManager::Instance() anew, so the ports keep no login state but a copy of the last cloud
 * record.
 */
#include "online/startup/sign_in_ports.hpp"

#include <memory>

#include "online/cloud/game_services.hpp"
#include "online/startup/login_manager.hpp"
#include "platform/native/device_facades.hpp"

namespace pallamore {

void LoginSignInPort::LoginGameCenter(std::function<void()> onFinished) {
    LoginManager& login = LoginManager::Instance();
    // The chain keeps the completion it began with; it may run on a worker thread.
    login.SetOnCheckCloudDataCompleted([onFinished] {
        if (onFinished) {
            onFinished();
        }
    });
    login.LoginGameCenter();
    // Emptying the slot keeps a chain begun elsewhere from ending in this caller's onFinished.
    login.SetOnCheckCloudDataCompleted(nullptr);
}

void LoginSignInPort::ShowAchievementUI(std::function<void()> onClosed) {
    if (!KobalGameCenter::Instance().DidGameCenterAuthenticationComplete()) {
        return;
    }
    CurrentGameServices()->ShowAchievementsUI(std::move(onClosed));
}

bool LoginCloudPort::CloudLoggedIn() const {
    return LoginManager::Instance().CloudLoggedIn();
}

const MsgUser* LoginCloudPort::UserCloudData() const {
    mCloudData = LoginManager::Instance().UserCloudData();
    // The pointer refers to mCloudData, so the next call overwrites or empties what it points to.
    return mCloudData ? &*mCloudData : nullptr;
}

void InstallSignInPorts() {
    OnlinePorts::InstallSignIn(std::make_shared<LoginSignInPort>());
    OnlinePorts::InstallCloud(std::make_shared<LoginCloudPort>());
}

}  // namespace pallamore
