// The HUD controller: Online hooks: the services bag, the one-time social-network reset, the chat
// switch.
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
