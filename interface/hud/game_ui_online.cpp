// The HUD controller: Online hooks: the services bag, the one-time social-network reset, the chat
// switch, the social-network button and the adverts.
#include "interface/hud/game_ui.hpp"
#include "interface/hud/game_ui_internal.hpp"

namespace pallamore {

using namespace hud_detail;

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
        for (auto* chefs : {&user->chefs, &user->applied_chefs}) {
            for (MsgUserChef& chef : *chefs) {
                if (chef.is_facebook_friend) {
                    chef.is_facebook_friend = false;
                    chef.facebook_uid = "";
                }
            }
        }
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

// ---- Social network ----------------------------------------------------------------------------

void GameUI::OnBtnFacebook() {
    if (IsMenuShowing() || IsDialogShowing()) {
        return;
    }
    LoginToFacebook();
}

void GameUI::LoginToFacebook() {
    SetChildActive("TopBar/BtnFacebook", false);
    engine::Handle<GameUI> self(this);
    auto onLogin = [self](bool success) {
        GameUI* ui = self.Get();
        if (ui == nullptr || success) {
            return;  // on success the friends handler follows
        }
        const std::string title = StringTable::Get("str.notice");
        const std::string msg = StringTable::Get("str.msg.faceebook.connect.fail");
        const std::string ok = StringTable::Get("str.ok");
        const std::string cancel = StringTable::Get("str.cancel");
        Utils::ShowDialog("UI/Dialog_Single", title.c_str(), msg.c_str(), ok.c_str(),
                          cancel.c_str(), false, false);
        ui->SetLoadingVisible(false, nullptr);
        ui->SetChildActive("TopBar/BtnFacebook", true);
        KobalGameWebLog::Log("connect_facebook",
                             std::vector<WebLogText>{"result", "fail", "playtime", PlaytimeText()});
    };
    auto onFriends = [self] {
        GameUI* ui = self.Get();
        MsgUser* user = User();
        if (ui == nullptr || user == nullptr) {
            return;
        }
        bool rewardedNow = false;
        if (!user->recieved_facebook_reward) {
            user->recieved_facebook_reward = true;
            rewardedNow = true;
            KobalGameWebLog::Log(
                "connect_facebook",
                std::vector<WebLogText>{"result", "success", "playtime", PlaytimeText()});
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
    };
    OnlinePorts::Social().Login(std::move(onLogin), std::move(onFriends));
}

// ---- Adverts -----------------------------------------------------------------------------------

void GameUI::RequestBannerAd() {
    OnlinePorts::Adverts().ShowBanner([](const std::string&) {});
    if (MsgUser* user = User()) {
        ++user->banner_ad_click_count;
        KobalGameWebLog::Log(
            "click_banner_ad",
            std::vector<WebLogText>{"click_count", std::to_string(user->banner_ad_click_count),
                                    "playtime", PlaytimeText()});
    }
}

void GameUI::CheckAdReady() {
    if (mIsTutorialShowing) {
        return;
    }
    if (engine::GameObject* button = mBtnAd.Get()) {
        button->SetActive(!UserDataManager::instance().IsWaitingForVideoAdInterval() &&
                          OnlinePorts::Adverts().IsVideoAdReady());
    }
}

void GameUI::OnBtnAd() {
    if (IsMenuShowing() || IsDialogShowing()) {
        return;
    }
    engine::Handle<GameUI> self(this);
    AdvertPort::RewardVideoCallbacks callbacks;
    callbacks.onRewarded = [](const std::string&, const std::string&) {
        MsgUser* user = User();
        if (user == nullptr) {
            return;
        }
        ++user->video_ad_click_count;
        KobalGameWebLog::Log(
            "click_video_ad",
            std::vector<WebLogText>{"platform", OnlinePorts::Adverts().NetworkName(), "click_count",
                                    std::to_string(user->video_ad_click_count), "playtime",
                                    PlaytimeText()});
    };
    callbacks.onClosed = [self](const std::string&, bool rewarded) {
        GameUI* ui = self.Get();
        std::string msg;
        if (rewarded) {
            engine::Time::SetTimeScale(1.0f);
            std::uint64_t amount = 0;
            if (const MsgSetting* setting = GameDataManager::GetSetting("reward_video_ad")) {
                amount = setting->v_int > 0 ? static_cast<std::uint64_t>(setting->v_int) : 0u;
            }
            if (ui != nullptr) {
                ui->GainDia(amount);
            }
            msg = Utils::FormatText(StringTable::Get("str.msg.video.rewad.complete"),
                                    {std::to_string(amount)});
            if (QuestManager* quests = QuestManager::instance) {
                quests->VideoAdWatched();
            }
        } else {
            msg = StringTable::Get("str.msg.video.skipped");
        }
        const std::string title = StringTable::Get("str.notice");
        Utils::ShowDialog("UI/Dialog_Single", title.c_str(), msg.c_str(), "", "", false, false);
        if (MsgUser* user = User()) {
            // The interval starts now; it reaches the file with the next save.
            user->last_video_ad_time = engine::DefaultClock().Now().ToText();
        }
    };
    callbacks.onError = [](const std::string&) {};
    OnlinePorts::Adverts().ShowRewardVideo(std::move(callbacks));
}

void GameUI::OnBtnEnableChat() {
    if (IsDialogShowing()) {
        return;
    }
    PlayFx(kFxButton);
    RearmSettingHide();
    auto& property = KobalGameProperty::Instance();
    const bool on = !property.GetBool("chat_activate", false);
    property.SetBool("chat_activate", on, true);
    // The chat itself arrives with the online services.
    Hud().EnableChat(on);
    CheckChatBtnImage();
}

void GameUI::CheckChatBtnImage() {
    SetToggleImage("BtnChat", KobalGameProperty::Instance().GetBool("chat_activate", false)
                                  ? "icn_chatOn"
                                  : "icn_chatOff");
}

}  // namespace pallamore
