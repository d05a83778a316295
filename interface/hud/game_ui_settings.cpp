// The HUD controller: Settings menus, sound and effects switches, the pause rule and local
// notifications.
#include "data/records/text_keys.hpp"
#include "interface/hud/game_ui.hpp"
#include "interface/hud/game_ui_internal.hpp"

namespace pallamore {

using namespace hud_detail;

// ---- Settings ----------------------------------------------------------------------------------

void GameUI::PlayFx(int fx, float delay) const {
    Hud().PlayFx(fx, delay);
}

// Flips the menu and ties its automatic closing to it: opening starts a three-second timer for
// hideMethod, closing cancels it. hideMethod must be the name under which that menu's own hide
// method is called.
void GameUI::ToggleMenu(engine::Handle<engine::GameObject>& menu, std::string_view hideMethod) {
    if (mIsTutorialShowing) {
        return;
    }
    engine::GameObject* object = menu.Get();
    if (object == nullptr) {
        return;
    }
    PlayFx(kFxButton);
    object->SetActive(!object->ActiveSelf());
    // Read after the flip, so true means that the menu has just opened.
    if (object->ActiveSelf()) {
        CallLater(hideMethod, 3.0f);
    } else {
        CancelCall(hideMethod);
    }
}

void GameUI::OnBtnSetting() {
    ToggleMenu(mSettingMenu, "HideSettingMenu");
}
void GameUI::OnBtnGameCenter() {
    ToggleMenu(mGamecenterMenu, "HideGameCenterMenu");
}

void GameUI::HideSettingMenu() {
    // Drops a timer still pending. Without this, a menu opened at 0 s, hidden at 1 s and reopened
    // at 2 s would close at 3 s instead of 5 s.
    CancelCall("HideSettingMenu");
    if (engine::GameObject* menu = mSettingMenu.Get(); menu != nullptr && menu->ActiveSelf()) {
        menu->SetActive(false);
    }
}

void GameUI::HideGameCenterMenu() {
    CancelCall("HideGameCenterMenu");
    if (engine::GameObject* menu = mGamecenterMenu.Get(); menu != nullptr && menu->ActiveSelf()) {
        menu->SetActive(false);
    }
}

// Each tap on a switch gives the menu three more seconds, counted from that tap.
void GameUI::RearmSettingHide() {
    CancelCall("HideSettingMenu");
    CallLater("HideSettingMenu", 3.0f);
}

void GameUI::SetToggleImage(std::string_view button, const std::string& sprite) {
    // The button name is appended to the kSettingMenu path, so only buttons of the settings menu
    // can be reached.
    engine::GameObject* object = Owner().FindChild(std::string(kSettingMenu) + std::string(button));
    if (object == nullptr) {
        return;
    }
    if (auto* image = object->GetComponent<engine::Sprite>()) {
        image->SetSpriteName(sprite);
    }
    if (auto* control = object->GetComponent<engine::Button>()) {
        // The button gets the same sprite as the image, and its enabled state is passed back
        // unchanged.
        Utils::SetButtonState(control, sprite, control->Enabled());
    }
}

void GameUI::OnBtnEnableCoinFx() {
    if (IsDialogShowing()) {
        return;
    }
    PlayFx(kFxButton);
    RearmSettingHide();
    auto& property = KobalGameProperty::Instance();
    // The fallback is true here, in OnBtnCollect and in CheckCoinFxBtnImage. They must agree, or a
    // player without a stored value would see an icon that does not match the coins.
    property.SetBool("show_coin_fx", !property.GetBool("show_coin_fx", true), true);
    CheckCoinFxBtnImage();
}

void GameUI::OnBtnEnableSound() {
    MsgUser* user = User();
    if (IsDialogShowing() || user == nullptr) {
        return;
    }
    // Played before the mute is switched, so the click follows the old setting: it sounds when
    // turning the sound off.
    PlayFx(kFxButton);
    RearmSettingHide();
    user->is_muted = !user->is_muted;
    UserDataManager::instance().SaveUser();
    Hud().SetMuted(user->is_muted);
    CheckSoundBtnImage();
}

void GameUI::OnBtnEnablePush() {
    MsgUser* user = User();
    if (IsDialogShowing() || user == nullptr) {
        return;
    }
    PlayFx(kFxButton);
    RearmSettingHide();
    // The flag means refusal, so true is the off state and shows icn_alarmOff.
    user->refused_localpush = !user->refused_localpush;
    UserDataManager::instance().SaveUser();
    // A refusal also withdraws these two notifications, which may already be scheduled.
    if (user->refused_localpush) {
        RemovePush("localpush_full");
        RemovePush("localpush_search_finished");
    }
    CheckPushBtnImage();
}

void GameUI::CheckCoinFxBtnImage() {
    SetToggleImage("BtnFx", KobalGameProperty::Instance().GetBool("show_coin_fx", true)
                                ? "icn_fxOn"
                                : "icn_fxOff");
}

void GameUI::CheckSoundBtnImage() {
    const MsgUser* user = User();
    // Without a user the icon falls back to sound on.
    SetToggleImage("BtnSound", user != nullptr && user->is_muted ? "icn_soundOff" : "icn_soundOn");
}

void GameUI::CheckPushBtnImage() {
    const MsgUser* user = User();
    SetToggleImage("BtnPush",
                   user != nullptr && user->refused_localpush ? "icn_alarmOff" : "icn_alarmOn");
}

// ---- Notifications and the pause rule ----------------------------------------------------------

void GameUI::AddLocalPush() {
    // Without the weekday text nothing is scheduled, and entries set earlier stay as they are.
    if (!Utils::HasText(text_keys::kStrLocalpushWeekday)) {
        return;
    }
    const PushFireTimes times{
        SettingText("localpush_fire_time_weekday1"), SettingText("localpush_fire_time_weekday2"),
        SettingText("localpush_fire_time_weekend1"), SettingText("localpush_fire_time_weekend2")};
    const auto entries = BuildWeekSchedule(engine::DefaultClock().Now(), times,
                                           UiText(text_keys::kStrLocalpushWeekday),
                                           UiText(text_keys::kStrLocalpushWeekend));
    // Old entries are all removed before any is added. In a single loop, a key occurring twice
    // would delete the entry just added.
    for (const LocalPushEntry& entry : entries) {
        RemovePush(entry.key);
    }
    for (const LocalPushEntry& entry : entries) {
        AddPush(entry.key, entry.date, entry.text);
    }
}

void GameUI::OnPause(bool paused) {
    if (paused) {
        OnAppPaused();
    } else {
        OnAppResumed();
    }
}

void GameUI::OnAppPaused() {
    MsgUser* user = User();
    if (mIsTutorialShowing || user == nullptr) {
        return;
    }
    const engine::LocalDateTime now = engine::DefaultClock().Now();
    // Stored before the refusal test, because OnAppResumed needs the time even when notifications
    // are off.
    user->enter_background_time = now.ToText();
    if (user->refused_localpush) {
        return;
    }
    // The old notification is replaced, so after several pauses only the latest delay counts.
    RemovePush("localpush_full");
    AddPush("localpush_full", FormatPushTime(now.AddSeconds(kGoldFullPushDelaySeconds)),
            UiText(text_keys::kStrLocalpushGoldFull));
}

// Brings skills and hiring up to date, then works out the time away from enter_background_time and
// fills the stores if it was long enough.
void GameUI::OnAppResumed() {
    if (ActiveSkillManager* skills = ActiveSkillManager::instance) {
        StartTask(skills->CheckCooltimes());
    }
    if (HireManager* hire = HireManager::instance) {
        hire->CheckState();
    }
    MsgUser* user = User();
    if (user != nullptr && !user->enter_background_time.IsNullOrEmpty()) {
        if (auto left = engine::LocalDateTime::Parse(user->enter_background_time.Str())) {
            // The stored text is local time, so it is converted before being compared with the UTC
            // clock. Stored as 10:00 in UTC+9 it is 01:00 UTC; at 01:30 UTC the difference is
            // 1,800,000 ms, or 1800 seconds away.
            const double away =
                static_cast<double>(engine::DefaultClock().UtcUnixMillis() -
                                    engine::DefaultTimeZone().ToUnix(*left) * 1000) /
                1000.0;
            if (IsAwayLongEnough(away) && !mIsTutorialShowing) {
                if (GameScene* scene = GameScene::Find()) {
                    scene->SetAllStoretoFull();
                }
            }
        }
        // Cleared even if the text could not be parsed or the time was too short, so one pause
        // cannot fill the stores twice.
        user->enter_background_time = "";
    }
    // The player is back, so the notification set by OnAppPaused has no more use.
    RemovePush("localpush_full");
}

void GameUI::RefreshControls() {
    CheckSoundBtnImage();
    CheckChatBtnImage();
    UpdateGoldLabel();
    UpdateDiaLabel();
    HideGameCenterMenu();
    HideSettingMenu();
    CheckSkillButtons();
    CheckAllBadegeToShow();
    ShowLocateCancelBtn(false);
}

// Brings the HUD in line with the current user data; ConfirmCloudChoice calls it after replacing
// that data, so the new data must be in place first.
void GameUI::Reset() {
    RefreshControls();
    UserDataManager::instance().UpdateChatUserInfo();
    if (HireManager* hire = HireManager::instance) {
        hire->CheckState();
    }
    if (mIsTutorialShowing) {
        FinishTutorial();
        mIsTutorialShowing = false;
    }
    // Shown again because the connection state of the previous data may not hold for this one.
    SetChildActive("TopBar/BtnFacebook", true);
    RemovePush("localpush_full");
    RemovePush("localpush_search_finished");
}

}  // namespace pallamore
