/*
 * Performs a chef's level-up and shows its result. OnCreate blocks the OK button, and SetChef then
 * does the real work: it levels the record through UserDataManager, compares it with a copy taken
 * beforehand, fills the texts and gauges, saves, and unblocks the button. The button and the back
 * key both end in OnConfirm, which notifies the opener and destroys the dialog without changing
 * the chef any further.
 */
#include "interface/dialogs/dialog_levelup.hpp"

#include <cmath>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/player/user_data_manager.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/chef_display.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {

void Dialog_Levelup_Success::Describe(engine::TypeBuilder<Dialog_Levelup_Success>& type) {
    // The string must match the name OnCreate passes to SetBtnHandler.
    type.Method("OnConfirm", &Dialog_Levelup_Success::OnConfirm);
}

std::string Dialog_Levelup_Success::StatLine(std::uint32_t old, std::uint32_t gain) {
    if (gain == 0) {
        return "[000000]+" + std::to_string(old) + "%";
    }
    // With old 10 and gain 3 the line reads +10% -> +13%, the tags colouring the arrow and the new
    // value.
    return "[000000]+" + std::to_string(old) + "% [FB0004]-> [-][0F951C]+" +
           std::to_string(old + gain) + "%[-]";
}

std::pair<int, int> Dialog_Levelup_Success::BonusPercents(float oldBonus, float inc) {
    // Bonuses are fractions: 0.25 with an inc of 0.125 gives 25 and 37, because 37.5 is floored,
    // not rounded.
    const float before = oldBonus * 100.0f;
    const float sum = inc + oldBonus;
    const float after = sum * 100.0f;
    return {static_cast<int>(std::floor(before)), static_cast<int>(std::floor(after))};
}

void Dialog_Levelup_Success::SetOkTappable(bool tappable) {
    if (auto* button = Owner().FindChildComponent<engine::Button>("BtnOK")) {
        button->SetEnabled(tappable);
    }
}

void Dialog_Levelup_Success::OnCreate() {
    ChefDisplay::SetText(Owner(), "Title", UiText("str.level.up.succ"));
    // Taps are refused until the chef is set; the button keeps its look.
    SetOkTappable(false);
    ComponentExtensions::SetBtnHandler(*this, "BtnOK", "OnConfirm");
    mGameUI = FindDialogHost();
}

void Dialog_Levelup_Success::OnStart() {
    // The host may not have been found in OnCreate, so the search is repeated before the depth is
    // taken.
    if (mGameUI == nullptr) {
        mGameUI = FindDialogHost();
    }
    engine::GameObject& root = Owner();
    TakeDialogDepth(root, mGameUI);
    ChefDisplay::PlayFx(ChefDisplay::kFxChefSucc);
}

// Each call levels the chef once more and saves, so it must run once per level-up. The record is
// changed in place through the reference.
void Dialog_Levelup_Success::SetChef(MsgUserChef& userChef) {
    mUserChef = &userChef;
    auto& data = GameDataManager::instance();
    auto& users = UserDataManager::instance();
    const MsgChef* templ = data.GetChef(userChef.uid);
    const MsgChefGrade* grade = data.GetChefGradeByStar(userChef.star);
    const float inc = grade != nullptr ? grade->type_bonus_inc : 0.0f;
    // This has to be a copy taken before LevelupChef, which overwrites the record; the gains and
    // the old values on screen come from it.
    const MsgUserChef before = userChef;

    // The roll, the new level and the sales reset of the core; the cuisine bonus step is ours.
    users.LevelupChef(userChef);
    mPriceGain = userChef.stat_price - before.stat_price;
    mGuestGain = userChef.stat_guest - before.stat_guest;

    engine::GameObject& root = Owner();
    ChefDisplay::SetText(root, "Name", ChefDisplay::ShowFace(root, before, templ));
    ChefDisplay::SetText(root, "Level",
                         "[000000]Lv." + std::to_string(before.lev) + " [FB0004]-> [0F951C]Lv." +
                             std::to_string(before.lev + 1));
    ChefDisplay::SetText(root, "StatPrice", StatLine(before.stat_price, mPriceGain));
    ChefDisplay::SetText(root, "StatGuest", StatLine(before.stat_guest, mGuestGain));
    const auto [from, to] = BonusPercents(before.stat_type_bonus, inc);
    ChefDisplay::SetText(root, "StatTypeBonus",
                         Utils::FormatText(UiText("str.type.bonus.inc"),
                                           {std::to_string(from), std::to_string(to)}));
    ChefDisplay::SetText(root, "TitlePrice", UiText("str.stat.price"));
    ChefDisplay::SetText(root, "TitleGuest", UiText("str.stat.guest"));
    if (templ != nullptr) {
        const std::string icon = ChefDisplay::CuisineIcon(templ->type);
        // An empty icon name leaves the sprite as it was.
        if (!icon.empty()) {
            ChefDisplay::SetSprite(root, "TypeIcon", icon);
        }
    }
    ChefDisplay::SetSprite(root, "Star", ChefDisplay::StarSprite32(before.star), true);
    SetOkTappable(true);

    // LevelupChef does not add this step, so it is applied here, before SaveUser, or the saved
    // record would lack the bonus shown above. A missing grade makes inc 0 and leaves the bonus
    // unchanged.
    userChef.stat_type_bonus += inc;
    ChefDisplay::FillGauge(root.FindChild("RootGaugePrice"),
                           ChefDisplay::GaugeValue(userChef.stat_price));
    ChefDisplay::FillGauge(root.FindChild("RootGaugeGuest"),
                           ChefDisplay::GaugeValue(userChef.stat_guest));
    users.SaveUser();
}

void Dialog_Levelup_Success::OnConfirm() {
    // A tap and the back key can both arrive before the object is gone; the flag lets OnDissMiss
    // run once.
    if (mClosing) {
        return;
    }
    mClosing = true;
    PlayButtonFx();
    if (OnDissMiss) {
        // Calling a local copy keeps the function alive even if the handler replaces or clears
        // OnDissMiss while it runs.
        const auto callback = OnDissMiss;
        callback(true);
    }
    Owner().Destroy();
}

void Dialog_Levelup_Success::OnUpdate() {
    if (!mClosing && BackKeyForDialog(*this, mGameUI)) {
        OnConfirm();
    }
}

void RegisterLevelupComponents() {
    engine::TypeRegistry::Instance().Register<Dialog_Levelup_Success>();
}

}  // namespace pallamore
