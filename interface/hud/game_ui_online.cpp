// The HUD controller: online hooks: the one-time social-network reset, the cloud check and the
// choice of copies, the social warning, the age gate, the chat, the social network, the adverts,
// the game center and the swipe hint.
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "core/player/revenue.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/system/platform_info.hpp"
#include "interface/hud/game_ui.hpp"
#include "interface/hud/game_ui_internal.hpp"
#include "interface/prompts/date_picker.hpp"
#include "interface/prompts/nickname_popup.hpp"
#include "interface/prompts/select_data.hpp"
#include "interface/shop/shop_panel.hpp"

namespace pallamore {

using namespace hud_detail;

namespace {

// An analytics event with the playtime after its own pairs.
void LogWithPlaytime(const std::string& eventId, EventPairs pairs) {
    // The pairs were taken by value, so the playtime can be appended without touching the caller's
    // list.
    pairs.emplace_back("playtime", UserDataManager::instance().PlaytimeText());
    engine::Services().Get<PlayerPlatformPort>().LogEvent(eventId, pairs);
}

}  // namespace

// Runs in two parts: a reset guarded by cleared_facebook_data, then a check for an existing
// connection. A reset empties the friends list, so the second part cannot apply in the same call.
void GameUI::ResetSocialNetworkData() {
    MsgUser* user = User();
    if (user == nullptr) {
        return;
    }
    // One-time reset of the social-network data of older saves.
    if (!user->cleared_facebook_data) {
        user->recieved_facebook_reward = false;
        user->facebook_friends_saved = false;
        user->facebook_friends.clear();
        // The list holds pointers, so the loop edits the user's own chefs and applied chefs rather
        // than copies.
        for (auto* chefs : {&user->chefs, &user->applied_chefs}) {
            for (MsgUserChef& chef : *chefs) {
                if (chef.is_facebook_friend) {
                    chef.is_facebook_friend = false;
                    chef.facebook_uid = "";
                }
            }
        }
        // Set before the save, so that the flag is stored together with the cleared data and the
        // reset is not repeated on the next load.
        user->cleared_facebook_data = true;
        UserDataManager::instance().SaveUser();
    }
    // Already connected: the button goes and the social-network quests count as done. A uid
    // already in the list is not added again, so the list does not grow at every start.
    if (user->recieved_facebook_reward && user->facebook_friends_saved &&
        !user->facebook_friends.empty()) {
        SetChildActive("TopBar/BtnFacebook", false);
        for (const MsgQuest& quest : GameDataManager::instance().quests()) {
            if (quest.type != MsgQuest::QuestType::Facebook) {
                continue;
            }
            auto& done = user->completed_quest;
            if (std::find(done.begin(), done.end(), quest.uid) == done.end()) {
                done.push_back(quest.uid);
            }
        }
    }
}

// The fallback of false must match the one in OnBtnEnableChat and OnBtnChat, or the icon would
// disagree with what a tap does.
void GameUI::CheckChatBtnImage() {
    SetToggleImage("BtnChat", KobalGameProperty::Instance().GetBool("chat_activate", false)
                                  ? "icn_chatOn"
                                  : "icn_chatOff");
}

// ---- Cloud copy
// ----------------------------------------------------------------------------------

void GameUI::CheckCloudData() {
    if (Owner().ActiveInHierarchy()) {
        StartTask(CheckCloudDataTask());
    }
}

// Waits for the social warning to be dealt with, then compares the two copies. It either opens the
// choice dialog or settles the check without asking.
engine::Task GameUI::CheckCloudDataTask() {
    // Shared with the callback, which may run before ShowSocialWarning returns or after this task
    // has ended. In the first case the loop below does not wait at all.
    auto warned = std::make_shared<bool>(false);
    ShowSocialWarning([warned] { *warned = true; });
    while (!*warned) {
        co_await engine::NextFrame{};
    }
    const CloudPort& cloud = OnlinePorts::Cloud();
    // Ends without SettleCloudCheck, so this path leaves did_check_cloud_data as it was and does
    // not enable the cloud.
    if (!cloud.CloudLoggedIn()) {
        const std::string title = UiText("str.notice");
        const std::string msg = UiText("str.msg.cloud.not.connected.android");
        const std::string ok = UiText("str.ok");
        Utils::ShowDialog("UI/Dialog_Single", title.c_str(), msg.c_str(), ok.c_str(), nullptr,
                          false, false);
        co_return;
    }
    const MsgUser* copy = cloud.UserCloudData();
    const MsgUser* device = User();
    // The player is asked only if the cloud copy earns strictly more per second. With 500 in the
    // cloud and 400 on the device the dialog opens; with 500 on both, or with no cloud copy, the
    // device's data stays.
    if (copy != nullptr && device != nullptr &&
        Utils::CalcualteRevenuePerSec(*copy) > Utils::CalcualteRevenuePerSec(*device)) {
        ShowCloudDataExistDialog(*copy);
        co_return;
    }
    SettleCloudCheck();
}

// The common end of the cloud check, reached when no choice is needed or when the player has
// confirmed one. It records the check and only then enables the cloud.
void GameUI::SettleCloudCheck() {
    auto& property = KobalGameProperty::Instance();
    property.SetInt("did_check_cloud_data", 1, true);
    property.Save();
    UserDataManager::instance().SetCloudEnabled(true);
}

// Clears the menus, the dark panel and the tutorial overlay away, then offers both copies. The
// choice goes to ConfirmCloudChoice, which asks once more before anything is replaced.
void GameUI::ShowCloudDataExistDialog(const MsgUser& serverUserData) {
    HideAllMenu();
    if (engine::GameObject* dark = mDarkPanel.Get()) {
        dark->SetActive(false);
    }
    if (engine::GameObject* overlay = mTutorial.Get()) {
        overlay->SetActive(false);
    }
    engine::GameObject* dialog =
        ResourceManager::instance().LoadAndInstantiate("UI/Dialog_SelectData", RootDialog());
    auto* choice = dialog != nullptr ? dialog->GetComponent<Dialog_SelectData>() : nullptr;
    if (choice == nullptr) {
        if (dialog != nullptr) {
            dialog->Destroy();
        }
        return;
    }
    dialog->SetLocalPosition({0, 0, 0});
    dialog->SetLocalScale({1, 1, 1});
    choice->SetCloudData(serverUserData);
    // The dialog's callback may outlive the HUD, so it holds handles and tests them instead of
    // keeping raw pointers.
    engine::Handle<GameUI> self(this);
    engine::Handle<engine::GameObject> handle(dialog);
    choice->OnSelectData = [self, handle](bool useLocalData, const MsgUser& cloudData) {
        if (GameUI* ui = self.Get()) {
            ui->ConfirmCloudChoice(handle, useLocalData, cloudData);
        }
    };
}

// Asks for confirmation of the selected copy. cloudData is taken by value because the confirmation
// is answered later, when the caller's reference may no longer be valid.
void GameUI::ConfirmCloudChoice(engine::Handle<engine::GameObject> choice, bool useLocalData,
                                MsgUser cloudData) {
    if (engine::GameObject* dialog = choice.Get()) {
        // Hidden rather than destroyed, so that a cancelled confirmation can bring the same choice
        // dialog back.
        dialog->SetActive(false);
    }
    const std::string title = UiText("str.notice");
    const std::string msg =
        UiText(useLocalData ? "str.msg.overwrite.device.data" : "str.msg.overwrite.cloud.data");
    const std::string ok =
        UiText(useLocalData ? "str.button.use.device.data" : "str.button.use.cloud.data");
    const std::string cancel = UiText("str.cancel");
    engine::GameObject* confirm = Utils::ShowDialog("UI/Dialog", title.c_str(), msg.c_str(),
                                                    ok.c_str(), cancel.c_str(), false, false);
    auto* dialog = confirm != nullptr ? confirm->GetComponent<Dialog>() : nullptr;
    if (dialog == nullptr) {
        // Without a confirmation dialog nothing could be answered, so the choice is shown again
        // and no data changes.
        if (engine::GameObject* object = choice.Get()) {
            object->SetActive(true);
        }
        return;
    }
    dialog->AllowBackBtnOnTutorial = true;
    engine::Handle<GameUI> self(this);
    // The callback shares one copy of the save, so copying the std::function does not copy the
    // whole user record.
    auto cloud = std::make_shared<MsgUser>(std::move(cloudData));
    dialog->OnDissMiss = [self, choice, useLocalData, cloud](bool confirmed) {
        // Both handles are resolved when the answer comes, since the HUD or the choice dialog may
        // have been destroyed while the confirmation was open.
        GameUI* ui = self.Get();
        engine::GameObject* object = choice.Get();
        if (ui == nullptr) {
            return;
        }
        if (!confirmed) {
            // The player chooses again.
            if (object != nullptr) {
                object->SetActive(true);
            }
            return;
        }
        if (!useLocalData) {
            // The tutorial is finished while the device's data is still in place; after
            // ReplaceUserData it would act on the cloud user.
            if (ui->mIsTutorialShowing) {
                ui->FinishTutorial();
            }
            UserDataManager::instance().ReplaceUserData(*cloud);
            // The scene and then the HUD are reset after the replacement, so both rebuild from the
            // new data.
            if (GameScene* scene = GameScene::Find()) {
                scene->Reset();
            }
            ui->Reset();
        } else if (engine::GameObject* overlay = ui->mTutorial.Get()) {
            // Keeping the device's data resumes where the player was, so the overlay hidden by
            // ShowCloudDataExistDialog comes back.
            overlay->SetActive(true);
        }
        // Reached only after a confirmation, so a cancelled one leaves the cloud check open.
        ui->SettleCloudCheck();
        if (object != nullptr) {
            object->Destroy();
        }
        engine::Time::SetTimeScale(1.0f);
    };
}

// Calls done at once if the warning was ticked away earlier or its dialog cannot be built, so a
// waiting CheckCloudDataTask is not held up. Otherwise done follows half a second after the dialog
// closes.
void GameUI::ShowSocialWarning(std::function<void()> done) {
    auto& property = KobalGameProperty::Instance();
    if (property.GetBool("HAS_CHECKED_SOCIALWARN", false)) {
        done();
        return;
    }
    const std::string title = UiText("str.notice");
    const std::string msg = UiText("str.social.warning.message");
    // The layout's own caption stays on the button: an empty one would leave it blank.
    engine::GameObject* object = Utils::ShowDialog("UI/Dialog_Check_Single", title.c_str(),
                                                   msg.c_str(), nullptr, nullptr, false, false);
    auto* dialog = object != nullptr ? object->GetComponent<DialogCheckbox>() : nullptr;
    if (dialog == nullptr) {
        done();
        return;
    }
    dialog->SetCheckboxMessage(UiText("str.social.warning.checked"));
    engine::Handle<DialogCheckbox> box(dialog);
    engine::Handle<GameUI> self(this);
    dialog->OnDissMiss = [box, self, done](bool) {
        // Only a ticked box is remembered; closing the dialog without the tick makes the warning
        // appear again next time.
        if (const DialogCheckbox* checkbox = box.Get();
            checkbox != nullptr && checkbox->GetCheck()) {
            KobalGameProperty::Instance().SetBool("HAS_CHECKED_SOCIALWARN", true, true);
        }
        // The delay runs as a task of the HUD, so done is not called if the HUD has gone by then.
        if (GameUI* ui = self.Get()) {
            ui->StartTask(ui->AfterRealSeconds(0.5, done));
        }
    };
}

// The callback is a by-value parameter and so lives in the coroutine's own frame; a reference
// could dangle after the wait.
engine::Task GameUI::AfterRealSeconds(double seconds, std::function<void()> then) {
    co_await engine::WaitRealSeconds{seconds};
    then();
}

// ---- Age gate
// ------------------------------------------------------------------------------------

void GameUI::ShowDatePicker(std::function<void(bool isEligible)> callback) {
    // The callback gets the result of the age test only when a date is confirmed. Closing the
    // picker without OK, or failing to build it, leaves the callback uncalled, so callers must not
    // wait for it.
    engine::GameObject* object =
        ResourceManager::instance().LoadAndInstantiate("UI/Dialog_DatePicker", RootDialog());
    auto* picker = object != nullptr ? object->GetComponent<Dialog_DatePicker>() : nullptr;
    if (picker == nullptr) {
        return;
    }
    object->SetLocalPosition({0, 0, 0});
    object->SetLocalScale({1, 1, 1});
    picker->Initialize();
    picker->OnDisMiss = [callback](bool isOk, int year, int month, int day) {
        if (!isOk || !callback) {
            return;
        }
        callback(IsOldEnoughForChat(year, month, day, engine::DefaultClock().Now()));
    };
}

// ---- Chat
// ----------------------------------------------------------------------------------------

void GameUI::OnBtnEnableChat() {
    // Turning the chat off takes effect at once, while turning it on first goes through
    // ShowDatePicker.
    if (IsDialogShowing()) {
        return;
    }
    // Captures nothing and takes the HUD as an argument, so the date picker's callback can keep a
    // copy and pass in a HUD it has just checked.
    auto toggle = [](GameUI& ui) {
        ui.PlayFx(kFxButton);
        ui.RearmSettingHide();
        auto& property = KobalGameProperty::Instance();
        // Read again at this point, because the date picker may have been open for some time since
        // the tap.
        const bool on = !property.GetBool("chat_activate", false);
        // The switch's state is the property (mirrored in the chat).
        property.SetBool("chat_activate", on, true);
        ui.EnableChat(on);
        ui.CheckChatBtnImage();
    };
    if (KobalGameProperty::Instance().GetBool("chat_activate", false)) {
        toggle(*this);
        return;
    }
    // Turning the chat on asks the age every time; the answer is not kept.
    engine::Handle<GameUI> self(this);
    ShowDatePicker([self, toggle](bool isEligible) {
        GameUI* ui = self.Get();
        if (ui == nullptr) {
            return;
        }
        if (isEligible) {
            toggle(*ui);
            return;
        }
        const std::string title = UiText("str.notice");
        const std::string msg = Utils::GetLocalizedString("EmbedString", "str.chat.not.eligible")
                                    .value_or(UiText("str.chat.not.eligible"));
        Utils::ShowDialog("UI/Dialog_Single", title.c_str(), msg.c_str(), nullptr, nullptr, false,
                          false);
    });
}

// Switching off also covers a window that is still on its way: CloseWindow handles one already
// active, and CancelChatOpening handles one that ShowChatDialog has yet to open.
void GameUI::EnableChat(bool bEnable) {
    ChatPort& chat = OnlinePorts::Chat();
    if (!bEnable && chat.IsWindowActive()) {
        chat.CloseWindow();
    }
    if (!bEnable) {
        CancelChatOpening();
    }
    chat.EnableChat(bEnable);
}

engine::Task GameUI::StartChatDialog() {
    // The chat window sets itself up the first time it is active.
    engine::GameObject* window = mChatDialog.Get();
    // The window is kept active for one frame and then hidden again. The handle is resolved a
    // second time because the object may be destroyed during that frame.
    if (window == nullptr) {
        co_return;
    }
    window->SetActive(true);
    co_await engine::NextFrame{};
    if (engine::GameObject* again = mChatDialog.Get()) {
        again->SetActive(false);
    }
}

// Opens the window after two frames, with the chat settings applied in between. mChatWindowOpening
// marks this span, and clearing it is how CancelChatOpening stops the task.
engine::Task GameUI::ShowChatDialog() {
    // The world holds still under the window; closing it (or taking it back before it shows)
    // lets it drag again. A nickname asked first and closed without one leaves the world as it
    // was.
    if (GameScene* scene = GameScene::Find()) {
        scene->EnableScroll(false);
    }
    mChatWindowOpening = true;
    co_await engine::NextFrame{};
    // Cancelled during the first wait. Scrolling needs no release here, because CancelChatOpening
    // has already given it back.
    if (!mChatWindowOpening) {
        co_return;
    }
    UpdateChat();
    co_await engine::NextFrame{};
    // Tests and clears the flag in one step: if it was still set the window opens now, and from
    // then on IsWindowActive is what reports it.
    if (!std::exchange(mChatWindowOpening, false)) {
        co_return;
    }
    OnlinePorts::Chat().OpenWindow();
}

// Counts the frames before the window opens as well, so callers see it as up from the moment
// ShowChatDialog starts.
bool GameUI::IsChatWindowUp() const {
    return mChatWindowOpening || OnlinePorts::Chat().IsWindowActive();
}

void GameUI::CancelChatOpening() {
    // With no opening under way nothing changes, so scrolling is not released while an open window
    // or something else holds it.
    if (!std::exchange(mChatWindowOpening, false)) {
        return;
    }
    if (GameScene* scene = GameScene::Find()) {
        scene->EnableScroll(true);
    }
}

// Builds the settings from the game data, with a fallback where a record is missing. The colours
// are texts with dots between the numbers, such as 255.255.255 for white.
ChatSettings GameUI::ChatSettingsFromGameData() {
    ChatSettings settings;
    settings.appName = "pallamore";
    using L = engine::SystemLanguage;
    const L language = engine::CurrentSystemLanguage();
    // Korean keeps the domain name that ChatSettings starts with; Chinese gets china and the other
    // languages share others.
    if (language != L::Korean) {
        settings.domainName = language == L::Chinese ? "china" : "others";
    }
    auto setting = [](std::string_view key) { return GameDataManager::GetSetting(key); };
    const MsgSetting* users = setting("chat_max_user_in_channel");
    const MsgSetting* channels = setting("chat_max_channel");
    settings.maxUserInChannel = users != nullptr ? users->v_int : 100;
    settings.maxChannel = channels != nullptr ? channels->v_int : 9999;
    // The duration is taken over only if the HUD has the chat control that this path names.
    if (const MsgSetting* duration = setting("chat_force_display_system_message");
        duration != nullptr && Owner().FindChild("TopBar/DlgChatControl") != nullptr) {
        settings.systemMessageDuration = duration->v_float;
    }
    if (const MsgSetting* color = setting("chat_message_color_rgb_system")) {
        settings.systemColor = color->v_string.Str();
    }
    if (const MsgSetting* color = setting("chat_message_color_rgb_normal")) {
        settings.normalColor = color->v_string.Str();
    }
    for (int grade = 1; grade <= 6; ++grade) {
        const MsgSetting* color = setting("chat_message_color_rgb_grade" + std::to_string(grade));
        // Grades count from 1 and the array from 0, so grade 1 fills gradeColors[0] and grade 6
        // fills gradeColors[5]. The array must hold at least six entries.
        settings.gradeColors[grade - 1] =
            color != nullptr ? color->v_string.Str() : std::string("255.255.255");
    }
    return settings;
}

void GameUI::UpdateChat() {
    OnlinePorts::Chat().ApplySettings(ChatSettingsFromGameData());
    UserDataManager::instance().UpdateChatUserInfo();
}

void GameUI::OnBtnChat() {
    ChatPort& chat = OnlinePorts::Chat();
    // The window's two opening frames are not covered by IsWindowActive, which turns true only
    // once the window is open.
    if (IsDialogShowing() || chat.IsWindowActive() ||
        !KobalGameProperty::Instance().GetBool("chat_activate", false) || mIsTutorialShowing) {
        return;
    }
    if (IsMenuShowing()) {
        HideAllMenu();
    }
    auto& users = UserDataManager::instance();
    // Refreshed before UserId is read below, so that the decision rests on the current user.
    users.UpdateChatUserInfo();
    const MsgUser* user = User();
    const std::string name = user != nullptr ? user->name.Str() : std::string();
    // The chat opens directly only with a user id and a name free of square brackets. A name such
    // as Chef[1] has a bracket at position 4, so the nickname prompt comes first.
    if (chat.UserId() != 0 && name.find_first_of("[]") == std::string::npos) {
        StartTask(ShowChatDialog());
        return;
    }
    // An earlier prompt is removed first, so two of them cannot stand on screen together.
    if (engine::GameObject* previous = mChatPopup.Get()) {
        previous->Destroy();
    }
    engine::GameObject* popup = Utils::ShowChatPopupNick();
    mChatPopup = popup;
    auto* nick = popup != nullptr ? popup->GetComponent<DialogPopupNick>() : nullptr;
    if (nick == nullptr) {
        return;
    }
    engine::Handle<GameUI> self(this);
    nick->OnDissMiss = [self](const std::string& userName) {
        // The new name goes to the chat, then into the player's data, and is saved before the HUD
        // is tested. The name is therefore kept even if the HUD has gone; only the opening of the
        // window is dropped.
        OnlinePorts::Chat().ResetUserName(userName);
        if (MsgUser* player = User()) {
            player->name = userName;
        }
        UserDataManager::instance().SaveUser();
        if (GameUI* ui = self.Get()) {
            ui->StartTask(ui->ShowChatDialog());
        }
    };
}

// ---- Social network
// ------------------------------------------------------------------------------

void GameUI::OnBtnFacebook() {
    if (!IsMenuShowing() && !IsDialogShowing()) {
        LoginToFacebook();
    }
}

// Login takes two callbacks: the first acts only on a failure, and the second does the work of a
// completed login. The button is hidden first, so it cannot be tapped again meanwhile.
void GameUI::LoginToFacebook() {
    SetChildActive("TopBar/BtnFacebook", false);
    engine::Handle<GameUI> self(this);
    OnlinePorts::Social().Login(
        [self](bool success) {
            GameUI* ui = self.Get();
            if (success || ui == nullptr) {
                return;
            }
            const std::string title = UiText("str.notice");
            const std::string msg = UiText("str.msg.faceebook.connect.fail");
            const std::string ok = UiText("str.ok");
            const std::string cancel = UiText("str.cancel");
            Utils::ShowDialog("UI/Dialog_Single", title.c_str(), msg.c_str(), ok.c_str(),
                              cancel.c_str(), false, false);
            ui->SetLoadingVisible(false, nullptr);
            // The button comes back only on this failure path, so that the player can try again.
            ui->SetChildActive("TopBar/BtnFacebook", true);
            LogWithPlaytime("connect_facebook", {{"result", "fail"}});
        },
        [self] {
            GameUI* ui = self.Get();
            MsgUser* user = User();
            if (ui == nullptr || user == nullptr) {
                return;
            }
            // Lets one save cover both flags. On a first login both are set, the event is logged
            // and SaveUser runs once; on a later login both are already set, so there is no event
            // and no save.
            bool rewardedNow = false;
            if (!user->recieved_facebook_reward) {
                user->recieved_facebook_reward = true;
                rewardedNow = true;
                LogWithPlaytime("connect_facebook", {{"result", "success"}});
            }
            if (!user->facebook_friends_saved) {
                user->facebook_friends_saved = true;
                UserDataManager::instance().SaveUser();
            } else if (rewardedNow) {
                UserDataManager::instance().SaveUser();
            }
            ui->SetLoadingVisible(false, nullptr);
            if (QuestManager* quests = QuestManager::instance) {
                quests->FacebookLoggedIn();
            }
        });
}

// ---- Adverts
// -------------------------------------------------------------------------------------

void GameUI::RequestBannerAd() {
    OnlinePorts::Adverts().ShowBanner([](const std::string&) {});
    MsgUser* user = User();
    if (user == nullptr) {
        return;
    }
    // Raised before the event is logged, so the first click reports 1 rather than 0.
    ++user->banner_ad_click_count;
    LogWithPlaytime("click_banner_ad",
                    {{"click_count", std::to_string(user->banner_ad_click_count)}});
}

// Checks first and waits afterwards, so the button is right from the start. The loop has no exit
// of its own and lasts as long as the task does.
engine::Task GameUI::CheckAdReadyEverySecond() {
    while (true) {
        CheckAdReady();
        co_await engine::WaitSeconds{1.0};
    }
}

void GameUI::CheckAdReady() {
    // The advert button keeps its present state during the tutorial, whatever the adverts report.
    if (mIsTutorialShowing) {
        return;
    }
    // Shown only when the waiting interval is over and a video is ready; a change in either shows
    // up at the next check, about a second later.
    if (engine::GameObject* button = mBtnAd.Get()) {
        button->SetActive(!UserDataManager::instance().IsWaitingForVideoAdInterval() &&
                          OnlinePorts::Adverts().IsVideoAdReady());
    }
}

void GameUI::OnBtnAd() {
    if (IsMenuShowing() || IsDialogShowing()) {
        return;
    }
    PlayRewardVideo(true);
}

// ---- Game center
// ---------------------------------------------------------------------------------

void GameUI::OnBtnGameCenter() {
    if (mIsTutorialShowing) {
        return;
    }
    const bool signedIn = KobalGameCenter::Instance().DidGameCenterAuthenticationComplete();
    // Starts a sign-in only if none is running. While one is under way and not yet complete, a
    // further tap does nothing.
    if (!bProcessedLogin && !signedIn) {
        PlayFx(kFxButton);
        // Marked first: a sign-in that ends before the call returns (the desktop's) must find
        // this one in progress; the task then looks at its end from the next frame on.
        bProcessedLogin = true;
        StartTask(LoginProcess());
        return;
    }
    if (signedIn) {
        ToggleMenu(mGamecenterMenu, "HideGameCenterMenu");
    }
}

// Waits for the sign-in to end, then runs the button's handler again, which opens the menu if the
// player is now signed in. The cloud check follows whatever the outcome.
engine::Task GameUI::LoginProcess() {
    // The login manager may report the end on a worker thread: only the flag crosses over.
    auto done = std::make_shared<std::atomic<bool>>(false);
    OnlinePorts::SignIn().LoginGameCenter([done] { done->store(true); });
    // The end is looked at from the next frame on, also when it came during the call: the tap
    // that started the sign-in has then finished.
    do {
        co_await engine::NextFrame{};
    } while (!done->load());
    OnBtnGameCenter();
    CheckCloudData();
    // Cleared last: if the sign-in failed, OnBtnGameCenter above would otherwise find no sign-in
    // in progress and start another, over and over.
    bProcessedLogin = false;
}

void GameUI::OnBtnAchievement() {
    if (IsDialogShowing()) {
        return;
    }
    PlayFx(kFxButton);
    // Restarts the three seconds, so the menu does not close right after a tap inside it.
    CancelCall("HideGameCenterMenu");
    CallLater("HideGameCenterMenu", 3.0f);
    if (KobalGameCenter::Instance().DidGameCenterAuthenticationComplete()) {
        ShowAchievementUI([] {});
    }
    // Not signed in: the phones' own sign-in or notice; the desktop has neither.
}

void GameUI::ShowAchievementUI(std::function<void()> callback) {
    // Without a sign-in nothing opens and the callback is not called.
    if (KobalGameCenter::Instance().DidGameCenterAuthenticationComplete()) {
        OnlinePorts::SignIn().ShowAchievementUI(std::move(callback));
    }
}

void GameUI::OnBtnRanking() {
    PlayFx(kFxButton);
    CancelCall("HideGameCenterMenu");
    CallLater("HideGameCenterMenu", 3.0f);
}

// ---- Scroll hint
// ---------------------------------------------------------------------------------

void GameUI::ShowScrollTutorial() {
    // Shows the hint once per stored property. The property is set even if the prefab did not
    // load, so there is no second attempt.
    auto& property = KobalGameProperty::Instance();
    if (property.GetBool("did_show_scroll_tutorial", false)) {
        return;
    }
    if (engine::GameObject* hint = ResourceManager::instance().LoadAndInstantiate(
            "UI/Dialog_Tutorial_Scroll", RootDialog())) {
        hint->SetLocalPosition({0, 0, 0});
        hint->SetLocalScale({1, 1, 1});
    }
    property.SetBool("did_show_scroll_tutorial", true, true);
}

void GameUI::DismissScrollTutorial() {
    engine::GameObject* root = RootDialog();
    if (root == nullptr) {
        return;
    }
    // A copy of the list, because SetParent below takes children out of the root while the loop is
    // running.
    const std::vector<engine::GameObject*> children = root->Children();
    for (engine::GameObject* child : children) {
        // Matched as part of the name, so a prefix or suffix on the instance does not matter.
        if (child->Name().find("Dialog_Tutorial_Scroll") == std::string::npos) {
            continue;
        }
        // Out of the dialog root at once: the panel opening in this frame must not find a
        // dialog showing (the destruction itself waits for the end of the frame).
        child->SetActive(false);
        child->SetParent(&Owner());
        child->Destroy();
    }
}

}  // namespace pallamore
