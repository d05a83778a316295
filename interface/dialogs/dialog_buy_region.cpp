/*
 * Fills and runs the purchase offer for a region, and drives the selectable region tabs. SetRegion
 * reads the region's record together with the player's regions, stores and revenue, writes texts
 * and prices, and decides which buy button can be pressed. A press then passes the stored region
 * and a quick flag to OnBuyRegion; no payment happens here. The tabs work alike: SetData stores a
 * region and a callback, CheckEnabled sets the look from ownership, and OnClick reports the
 * choice.
 */
#include "interface/dialogs/dialog_buy_region.hpp"

#include <string>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/player/revenue.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/world/sound_manager.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "interface/dialogs/ui_helpers.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {

namespace {

// Get can throw StringTableError; falling back to TryGet keeps one failed lookup from stopping
// SetRegion halfway through.
std::string TextOf(std::uint32_t uid) {
    try {
        return StringTable::Get(uid);
    } catch (const StringTableError&) {
        return StringTable::TryGet(uid);
    }
}

// The price on its button with the icon of its currency: the lower word in plain decimal, or
// for gold of 10^16 or more its upper units (a lower word alone would understate it).
void ShowPrice(const engine::GameObject& root, std::string_view button, const MsgPrice& price) {
    const std::string base(button);
    // Only gold with a nonzero price_upper switches to the upper-unit text. Gold with price_upper
    // 0 and price 2500 shows as 2500, and a gem price prints its lower word whatever price_upper
    // holds.
    UIHelper::SetText(root, base + "/Cost",
                      price.type == PriceType::P_Gold && price.price_upper != 0
                          ? Utils::ConvertToStringWithUpperGold(price)
                          : std::to_string(price.price));
    if (auto* icon = root.FindChildComponent<engine::Sprite>(base + "/Icon")) {
        icon->SetSpriteName(price.type == PriceType::P_Gem ? "ui_icn_dia" : "icn_gold");
    }
}

constexpr engine::Color kTab{171, 201, 206, 255};
constexpr engine::Color kTabDisabled{128, 128, 128, 255};
constexpr engine::Color kTabSelected{245, 196, 25, 255};
constexpr engine::Color kTitleSelected{248, 242, 242, 255};
constexpr engine::Color kTitle{42, 40, 40, 255};

}  // namespace

// ---- Dialog
// --------------------------------------------------------------------------------------

void Dialog_BuyRegion::Describe(engine::TypeBuilder<Dialog_BuyRegion>& type) {
    type.Method("OnBuy", &Dialog_BuyRegion::OnBuy)
        .Method("OnQuickBuy", &Dialog_BuyRegion::OnQuickBuy)
        .Method("OnBtnClose", &Dialog_BuyRegion::OnBtnClose);
}

void Dialog_BuyRegion::OnCreate() {
    ComponentExtensions::SetBtnHandler(*this, "BtnBuy", "OnBuy");
    ComponentExtensions::SetBtnHandler(*this, "BtnQuick", "OnQuickBuy");
    ComponentExtensions::SetBtnHandler(*this, "BtnClose", "OnBtnClose");
}

void Dialog_BuyRegion::OnStart() {
    // An object without a panel keeps its depth as it is. Passing the owner lets the host leave
    // this dialog's own panel out of the maximum it builds on.
    if (auto* panel = GetComponent<engine::Panel>()) {
        DialogHost* host = FindDialogHost();
        panel->SetDepth(host != nullptr ? host->GetDialogDepth(Owner())
                                        : DialogDepth::NextCounterDepth());
    }
    UIHelper::SetText(Owner(), "BtnQuick/Txt", UiText("str.btn.buy.quick"));
    UIHelper::SetText(Owner(), "BtnBuy/Txt", UiText("str.btn.buy.region"));
}

void Dialog_BuyRegion::SetRegion(const MsgRegion& region) {
    // Only the address is kept, and OnBuy and OnQuickBuy dereference it later, so the record must
    // outlive this dialog.
    mRegion = &region;
    auto& data = GameDataManager::instance();
    auto& users = UserDataManager::instance();
    // A region that names no predecessor and one whose predecessor uid is unknown both give null
    // here. Past the check below, required_region is known to hold a value.
    const MsgRegion* required =
        region.required_region ? data.GetRegion(region.required_region->uid) : nullptr;
    if (required == nullptr) {
        Owner().Destroy();  // a region without its predecessor offers no purchase
        return;
    }
    const engine::GameObject& root = Owner();
    UIHelper::SetText(root, "Title", TextOf(region.title));
    // A missing price is displayed as a default MsgPrice; the tests of region.cost and
    // region.cost_quick further down keep its button disabled.
    const MsgPrice cost = region.cost.value_or(MsgPrice{});
    const MsgPrice quick = region.cost_quick.value_or(MsgPrice{});
    ShowPrice(root, "BtnBuy", cost);
    ShowPrice(root, "BtnQuick", quick);

    const std::uint32_t amount = region.required_region->amount;
    std::string first = Utils::FormatText(UiText("str.msg.region.condition1"),
                                          {TextOf(required->title), std::to_string(amount)});
    // The predecessor must be owned and hold enough stores: with amount 5, a player with 4 stores
    // there fails and sees the line in red, while 5 pass.
    const bool firstMet =
        users.GetUserRegionByUid(required->uid) != nullptr &&
        users.GetStoreCountAtRegion(*required) >= static_cast<std::int32_t>(amount);
    std::string second =
        Utils::FormatText(UiText("str.msg.region.condition2"),
                          {Utils::ConvertToStringWithComma(region.required_revenue, 4, true)});
    const MsgUser* user = users.user();
    // Without a user the condition counts as unmet. Revenue exactly equal to the requirement is
    // enough.
    const bool secondMet =
        user != nullptr && Utils::CalcualteRevenuePerSec(*user) >= region.required_revenue;
    if (!firstMet) {
        first = Utils::FormatText("[ff0000]{0}[-]", {first});
    }
    if (!secondMet) {
        second = Utils::FormatText("[ff0000]{0}[-]", {second});
    }
    UIHelper::SetText(root, "Msg", Utils::FormatText("{0}\n{1}", {first, second}));
    if (auto* buy = root.FindChildComponent<engine::Button>("BtnBuy")) {
        // Button states are computed once per SetRegion call, so a later change in funds, stores
        // or revenue shows only after another call.
        buy->SetInteractable(firstMet && secondMet && region.cost && users.CanPay(cost));
    }
    if (auto* button = root.FindChildComponent<engine::Button>("BtnQuick")) {
        // The two unlock conditions play no part here: a player who fails both can still press
        // this button if the quick price is payable.
        button->SetInteractable(region.cost_quick && users.CanPay(quick));
    }
}

void Dialog_BuyRegion::OnBuy() {
    if (OnBuyRegion && mRegion != nullptr) {
        OnBuyRegion(*mRegion, false);
    }
}

void Dialog_BuyRegion::OnQuickBuy() {
    if (OnBuyRegion && mRegion != nullptr) {
        OnBuyRegion(*mRegion, true);
    }
}

void Dialog_BuyRegion::OnBtnClose() {
    // A second press or back key can arrive while destruction is still pending; this keeps it from
    // playing the sound again.
    if (Owner().IsDestroyPending()) {
        return;
    }
    if (SoundManager* sound = SoundManager::instance) {
        sound->PlayFx(SoundManager::FX::Button, false);
    }
    Owner().Destroy();
}

// ---- Region tab
// ----------------------------------------------------------------------------------

void MenuCell_Region::Describe(engine::TypeBuilder<MenuCell_Region>& type) {
    type.Method("OnClick", &MenuCell_Region::OnClick);
}

void MenuCell_Region::OnStart() {
    ComponentExtensions::SetBtnHandler(*this, "Bg", "OnClick");
}

// The region argument is ignored when showAll is set. The closing CheckEnabled puts the button
// back to its unselected colours, so SetSelected has to be called after this method.
void MenuCell_Region::SetData(const MsgRegion* region, bool showAll, MenuCell_Region_OnTouch dele) {
    mDeleOnTouch = std::move(dele);
    mShowAll = showAll;
    if (!showAll) {
        mRegion = region;
    }
    CheckEnabled();
}

void MenuCell_Region::CheckEnabled() {
    auto* button = Owner().FindChildComponent<engine::Button>("Bg");
    if (button != nullptr) {
        for (auto state : {engine::Button::State::Normal, engine::Button::State::Pressed,
                           engine::Button::State::Hover}) {
            button->SetStateColor(state, kTab);
        }
        button->SetStateColor(engine::Button::State::Disabled, kTabDisabled);
    }
    if (mShowAll) {
        if (button != nullptr) {
            button->SetInteractable(true);
        }
        UIHelper::SetText(Owner(), "Title", UiText("str.all"));
        return;
    }
    const bool owned = mRegion != nullptr &&
                       UserDataManager::instance().GetUserRegionByUid(mRegion->uid) != nullptr;
    if (button != nullptr) {
        button->SetInteractable(owned);
    }
    UIHelper::SetText(Owner(), "Title",
                      mRegion != nullptr ? TextOf(mRegion->title) : std::string());
}

void MenuCell_Region::SetSelected(bool selected) {
    if (auto* button = Owner().FindChildComponent<engine::Button>("Bg")) {
        for (auto state : {engine::Button::State::Normal, engine::Button::State::Pressed,
                           engine::Button::State::Hover, engine::Button::State::Disabled}) {
            button->SetStateColor(state, selected ? kTabSelected : kTab);
        }
    }
    if (auto* title = Owner().FindChildComponent<engine::Label>("Title")) {
        title->SetColor(selected ? kTitleSelected : kTitle);
    }
}

void MenuCell_Region::OnClick() {
    // Ownership is looked up again at the press, since it may have changed after CheckEnabled set
    // the button. The show-all tab skips the test.
    if (!mShowAll && (mRegion == nullptr ||
                      UserDataManager::instance().GetUserRegionByUid(mRegion->uid) == nullptr)) {
        return;
    }
    if (mDeleOnTouch) {
        mDeleOnTouch(mRegion, mShowAll);
    }
}

}  // namespace pallamore
