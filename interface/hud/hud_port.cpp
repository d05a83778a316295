/*
 * Passes the HUD's sound, notification, quit and link requests on to the services that carry them
 * out, and keeps no state of its own. Sound requests are dropped while there is no SoundManager,
 * and the link opener is looked up again at each call.
 */
#include "interface/hud/hud_port.hpp"

#include "core/world/sound_manager.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/world.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "platform/native/device_facades.hpp"

namespace pallamore {

void HudPort::PlayFx(int fx, float delaySeconds) {
    SoundManager* sound = SoundManager::instance;
    if (sound == nullptr) {
        return;
    }
    const auto clip = static_cast<SoundManager::FX>(fx);
    // A delay of zero or less plays the clip at once instead of going through the delayed call.
    if (delaySeconds > 0.0f) {
        sound->PlayFxAfterDelay(clip, delaySeconds);
    } else {
        sound->PlayFx(clip, false);
    }
}

void HudPort::SetMuted(bool muted) {
    if (SoundManager* sound = SoundManager::instance) {
        sound->SetMuted(muted);
    }
}

void HudPort::AddLocalPush(const std::string& key, const std::string& date,
                           const std::string& msg) {
    KobalGameLocalPush::AddLocalPush(key, date, msg, 1, "");
}

void HudPort::RemoveLocalPush(const std::string& key) {
    KobalGameLocalPush::RemoveLocalPush(key);
}

void HudPort::QuitApplication() {
    engine::Application::Quit();
}

void HudPort::OpenUrl(const std::string& url) {
    engine::Services().Get<DialogPort>().OpenUrl(url);
}

}  // namespace pallamore
