/*
 * Fills one row of the chef list in one of three forms (hired chef, free slot, slot for sale) and
 * turns its button presses into calls to the list's callback. A row can be refilled in a different
 * form, so SetData, SetEmpty and SetBuySlot each switch the same seven child objects on or off
 * instead of trusting what the last form left. Between fills the row keeps just the callback and a
 * position in the player's chefs; a press goes through Click, which looks the chef up again at
 * that moment.
 */
#include "interface/menus/menu_cell_chef.hpp"

#include <cmath>

#include "core/gamedata/game_data_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/sprite.hpp"
#include "interface/dialogs/chef_display.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {
namespace {

const engine::Color kGrey{148, 148, 148, 255};
const engine::Color kGreen{15, 149, 28, 255};

// A path with no sprite behind it is skipped, so a layout may leave the widget out.
void SetColor(engine::GameObject& root, const char* path, engine::Color color) {
    if (auto* widget = root.FindChildComponent<engine::Sprite>(path)) {
        widget->SetColor(color);
    }
}

}  // namespace

// OnCreate hands these same strings to SetBtnHandler, so a handler renamed here must be renamed
// there too.
void MenuCell_Chef::Describe(engine::TypeBuilder<MenuCell_Chef>& type) {
    type.Method("OnBtnLevelUp", &MenuCell_Chef::OnBtnLevelUp)
        .Method("OnBtnFire", &MenuCell_Chef::OnBtnFire)
        .Method("OnBtnLocate", &MenuCell_Chef::OnBtnLocate)
        .Method("OnBtnBuySlot", &MenuCell_Chef::OnBtnBuySlot)
        .Method("OnBtnGradeUp", &MenuCell_Chef::OnBtnGradeUp);
}

void MenuCell_Chef::OnCreate() {
    ComponentExtensions::SetBtnHandler(*this, "BtnFire", "OnBtnFire");
    ComponentExtensions::SetBtnHandler(*this, "BtnLocate", "OnBtnLocate");
    ComponentExtensions::SetBtnHandler(*this, "BtnBuySlot", "OnBtnBuySlot");
    ComponentExtensions::SetBtnHandler(*this, "BtnGradeUp", "OnBtnGradeUp");
    engine::GameObject& root = Owner();
    ChefDisplay::SetText(root, "BtnFire/Txt", UiText("str.fire"));
    ChefDisplay::SetText(root, "BtnLocate/Txt", UiText("str.locate"));
    ChefDisplay::SetText(root, "RootEmpty/EmptyTxt", UiText("str.empty"));
    ChefDisplay::SetText(root, "BtnBuySlot/Txt", UiText("str.buy.slot"));
    ChefDisplay::SetText(root, "RootInfo/TitlePrice", UiText("str.stat.price"));
    ChefDisplay::SetText(root, "RootInfo/TitleGuest", UiText("str.stat.guest"));
}

// The bounds test covers a list that has shrunk: with 4 chefs left, a stored 4 gives null. It
// can't tell whether another chef has moved into the position, so rows need refilling after a
// removal. The returned pointer leads into the list itself and must not be kept across a change to
// it.
MsgUserChef* MenuCell_Chef::Chef() const {
    MsgUser* user = UserDataManager::instance().user();
    return user != nullptr && mChef && *mChef < user->chefs.size() ? &user->chefs[*mChef] : nullptr;
}

void MenuCell_Chef::Click(ChefListBtn btn) {
    if (OnBtnClick) {
        // The callback is copied first because the handler may refill this very row, and assigning
        // OnBtnClick would destroy the function while it is still running.
        const auto callback = OnBtnClick;
        callback(Chef(), btn);
    }
}

void MenuCell_Chef::SetBackground(std::size_t number) {
    ChefDisplay::SetSprite(Owner(), "Bg", number % 2 == 1 ? "ui_chefList_bg" : "ui_chefList_bl");
}

void MenuCell_Chef::SetEmpty(int idx) {
    engine::GameObject& root = Owner();
    mChef.reset();
    // Without a callback Click does nothing, so a free slot ignores any press, including on the
    // two buttons shown disabled below.
    OnBtnClick = nullptr;
    SetBackground(static_cast<std::size_t>(idx));
    ChefDisplay::SetActive(root, "RootInfo", false);
    ChefDisplay::SetActive(root, "RootEmpty", true);
    ChefDisplay::SetActive(root, "Dim", false);
    ChefDisplay::SetActive(root, "BtnBuySlot", false);
    ChefDisplay::SetActive(root, "BtnGradeUp", false);
    ChefDisplay::SetActive(root, "BtnLocate", true);
    ChefDisplay::SetActive(root, "BtnFire", true);
    ChefDisplay::SetButtonEnabled(root, "BtnLocate", false);
    ChefDisplay::SetButtonEnabled(root, "BtnFire", false);
    SetColor(root, "BgMatch", kGrey);
}

void MenuCell_Chef::SetBuySlot(int index, MenuCell_Chef_OnTouch dele) {
    engine::GameObject& root = Owner();
    // With no position stored, the callback gets a null chef and has to act on the button code
    // alone.
    mChef.reset();
    SetBackground(static_cast<std::size_t>(index));
    ChefDisplay::SetActive(root, "RootInfo", false);
    ChefDisplay::SetActive(root, "RootEmpty", true);
    ChefDisplay::SetActive(root, "Dim", true);
    ChefDisplay::SetActive(root, "BtnBuySlot", true);
    const std::int32_t cost = SettingInt("cost_buy_slot");
    ChefDisplay::SetText(root, "BtnBuySlot/Cost", std::to_string(cost));
    const UserEncData* wallet = UserDataManager::instance().userEnc();
    // A region's list ends in buy-slot rows even when every slot is bought: then they are off.
    const std::int32_t most = SettingInt("max_chef_slot");
    // The button needs a loaded wallet, enough gems and room below the cap. With a cost of 50 and
    // a maximum of 10, a wallet of 50 gems and ChefCap 9 enables it, while ChefCap 10 turns it
    // off. The cost is tested for a negative value before the cast, which would turn -1 into a
    // huge unsigned number.
    ChefDisplay::SetButtonEnabled(root, "BtnBuySlot",
                                  cost >= 0 && wallet != nullptr &&
                                      wallet->Gem >= static_cast<std::uint64_t>(cost) &&
                                      static_cast<std::int64_t>(wallet->ChefCap) < most);
    ChefDisplay::SetActive(root, "BtnLocate", false);
    ChefDisplay::SetActive(root, "BtnFire", false);
    ChefDisplay::SetActive(root, "BtnGradeUp", false);
    OnBtnClick = std::move(dele);
}

void MenuCell_Chef::SetData(MsgUserChef& userChef, std::size_t number, MenuCell_Chef_OnTouch dele) {
    engine::GameObject& root = Owner();
    auto& data = GameDataManager::instance();
    auto& users = UserDataManager::instance();
    OnBtnClick = std::move(dele);
    // The row is drawn from userChef but its buttons use this position, so both must refer to the
    // same chef.
    mChef = number;
    SetBackground(number);
    ChefDisplay::SetActive(root, "RootInfo", true);
    ChefDisplay::SetActive(root, "RootEmpty", false);
    ChefDisplay::SetActive(root, "Dim", false);
    ChefDisplay::SetActive(root, "BtnBuySlot", false);
    ChefDisplay::SetActive(root, "BtnLocate", true);
    ChefDisplay::SetActive(root, "BtnFire", true);
    ChefDisplay::SetButtonEnabled(root, "BtnLocate", true);
    ChefDisplay::SetButtonEnabled(root, "BtnFire", true);

    // A star without a grade record counts as not at the maximum. atMax therefore implies a
    // non-null grade, which the cost test below relies on when it dereferences it.
    const MsgChefGrade* grade = data.GetChefGradeByStar(userChef.star);
    const bool atMax = grade != nullptr && userChef.lev == grade->max_lv;
    // A 2-star chef at the top level gets the button, a 3-star chef never does. It can be visible
    // yet disabled, when the grade has no cost or the player can't pay it.
    ChefDisplay::SetActive(root, "BtnGradeUp", atMax && userChef.star < 3);
    ChefDisplay::SetButtonEnabled(
        root, "BtnGradeUp", atMax && grade->cost_gradeUp && users.CanPay(*grade->cost_gradeUp));

    const MsgChef* templ = data.GetChef(userChef.uid);
    // ShowFace does two jobs: it sets up the portrait under the two icon paths and returns the
    // text used as the name.
    ChefDisplay::SetText(
        root, "RootInfo/Name",
        ChefDisplay::ShowFace(root, userChef, templ, "RootInfo/Icon", "RootInfo/IconFB"));

    const MsgRegion* region = data.GetRegion(userChef.region);
    // The background turns green only when the chef is placed on a floor, a store is found there
    // in the chef's region, and that store's type equals the chef's own. Floor 0 means not placed:
    // the label is hidden and the row stays grey.
    bool match = false;
    if (userChef.floor != 0 && region != nullptr) {
        ChefDisplay::SetActive(root, "RootInfo/Floor", true);
        ChefDisplay::SetText(root, "RootInfo/Floor", std::to_string(userChef.floor) + "F");
        const MsgUserStore* store = users.GetUserStore(userChef.floor, region->uid);
        const MsgStore* storeTempl = store != nullptr ? data.GetStore(store->uid) : nullptr;
        match = storeTempl != nullptr && templ != nullptr && storeTempl->type == templ->type;
    } else {
        ChefDisplay::SetActive(root, "RootInfo/Floor", false);
    }
    SetColor(root, "BgMatch", match ? kGreen : kGrey);

    if (templ != nullptr) {
        ChefDisplay::SetText(root, "RootInfo/SkillDesc", ChefDisplay::SkillText(*templ));
        const std::string icon = ChefDisplay::CuisineIcon(templ->type);
        if (!icon.empty()) {
            ChefDisplay::SetSprite(root, "RootInfo/IconType", icon);
        }
    }
    ChefDisplay::SetSprite(root, "RootInfo/Star", ChefDisplay::StarSprite32(userChef.star), true);

    const std::uint64_t required = users.GetChefRequiredSales(userChef);
    if (engine::GameObject* bar = root.FindChild("RootInfo/Progress")) {
        auto* sprite = bar->GetComponent<engine::Sprite>();
        // At the top level the bar is shown full whatever the sales count.
        if (atMax) {
            bar->SetActive(true);
            if (sprite != nullptr) {
                sprite->SetFillAmount(1.0f);
            }
        } else {
            // Below the top level the bar shows sales against the requirement, so 30 of 120 fills
            // a quarter, and it disappears once the requirement is met. A requirement of 0 hides
            // it as well, and the fill is skipped to avoid dividing by zero.
            bar->SetActive(userChef.sales_count < required);
            if (sprite != nullptr && required > 0) {
                sprite->SetFillAmount(static_cast<float>(userChef.sales_count) /
                                      static_cast<float>(required));
            }
        }
    }
    ChefDisplay::SetText(root, "RootInfo/ProressTxt", "Lv." + std::to_string(userChef.lev));
    ChefDisplay::SetText(root, "RootInfo/StatPrice", ChefDisplay::StatText(userChef.stat_price));
    ChefDisplay::SetText(root, "RootInfo/StatGuest", ChefDisplay::StatText(userChef.stat_guest));
    ChefDisplay::FillGauge(root.FindChild("RootInfo/RootGaugePrice"),
                           ChefDisplay::GaugeValue(userChef.stat_price));
    ChefDisplay::FillGauge(root.FindChild("RootInfo/RootGaugeGuest"),
                           ChefDisplay::GaugeValue(userChef.stat_guest));
}

}  // namespace pallamore
