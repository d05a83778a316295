#pragma once

#include <string>

namespace pallamore {

// What the HUD needs of services that arrive with later parts of the game (sound, adverts, chat,
// local notifications, leaving the application, the link opener), reached as
// engine::Services().Get<HudPort>(). The defaults are what the HUD does alone: sound through the
// scene's SoundManager, notifications through the platform facade, quitting through the main
// loop, links through the dialogs' link opener, no adverts and no chat.
class HudPort {
  public:
    virtual ~HudPort() = default;

    // Sound effects by FX number (Button 0, Collect_Btn 1, Collect_Coin 2) and the mute switch.
    virtual void PlayFx(int fx, float delaySeconds);
    virtual void SetMuted(bool muted);
    // Adverts: a reward video is on screen.
    virtual bool IsShowingRewardVideo() const { return false; }
    // The chat window: open (active), closing it, and switching the chat on or off.
    virtual bool IsChatWindowActive() const { return false; }
    virtual void CloseChatWindow() {}
    virtual void EnableChat(bool on) { (void)on; }
    // Local notifications.
    virtual void AddLocalPush(const std::string& key, const std::string& date,
                              const std::string& msg);
    virtual void RemoveLocalPush(const std::string& key);
    // Leaving the application: the main loop quits after the frame.
    virtual void QuitApplication();
    virtual void OpenUrl(const std::string& url);
};

}  // namespace pallamore
