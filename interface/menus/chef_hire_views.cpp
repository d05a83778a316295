/*
 * Runs chef hiring as a set of views below one MenuPanel_Chef: waiting for applicants, choosing
 * one, then negotiating or paying gems. The views share the user's applicant list, the wallet and
 * HireManager's state, and ask the panel to switch between them. A finished search shows the
 * applicants and a tap hands one to the panel; skipping, or closing the result of a hire, starts
 * the next search. The selection is an index into the applicant list, so it must be dropped when
 * that list is replaced. During the tutorial, choosing and negotiating work only at their own
 * steps, and skipping and buying are off.
 */
#include "interface/menus/chef_hire_views.hpp"

#include <algorithm>
#include <cmath>

#include "core/format/number_format.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/managers/hire_manager.hpp"
#include "core/managers/quest_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "core/world/game_scene.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/atlas.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/chef_display.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/dialogs/dialog_nego.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "interface/dialogs/tutorial_gate.hpp"
#include "interface/menus/menu_panel_chef.hpp"
#include "platform/properties/kobal_game_web_log.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {
namespace {

using HIRE_STATE = HireManager::HIRE_STATE;

// The light's x position for each applicant slot, in slot order.
constexpr float kLightX[] = {-153.0f, 46.0f, 237.0f};

// Climbs from the view's parent to the nearest object with the panel component. The result is null
// when the view is not below a panel, so callers test it before use.
MenuPanel_Chef* FindPanel(const engine::Component& view) {
    for (engine::GameObject* object = view.Owner().Parent(); object != nullptr;
         object = object->Parent()) {
        if (auto* panel = object->GetComponent<MenuPanel_Chef>()) {
            return panel;
        }
    }
    return nullptr;
}

bool DialogShowing() {
    // Without a game UI the answer is no, which lets the buttons work.
    const GameUiPort* ui = FindGameUI();
    return ui != nullptr && ui->IsDialogShowing();
}

// The tutorial's arrow at an object of the hire views (x and y of its position, z = 0).
void PointTutorialArrowAt(const engine::GameObject* target) {
    if (TutorialGate::IsShowing()) {
        TutorialGate::PointArrowAt(target, true);
    }
}

UserEncData& Wallet() {
    // Needs loaded user data, since the pointer is not tested. Code that can run without it, such
    // as OnEnable and SlotsFull, calls userEnc() itself and checks for null.
    return *UserDataManager::instance().userEnc();
}

std::size_t HiredCount() {
    const MsgUser* user = UserDataManager::instance().user();
    return user != nullptr ? user->chefs.size() : 0;
}

std::string StoreCount() {
    const MsgUser* user = UserDataManager::instance().user();
    return std::to_string(user != nullptr ? user->stores.size() : 0);
}

engine::GameObject* DialogRoot() {
    engine::World* world = engine::World::CurrentOrNull();
    // The parent for the hire dialogs. It is null when there is no world or the path is not found,
    // and is then passed to Instantiate as it is.
    return world != nullptr ? world->FindPath("UI Root/RootDialog") : nullptr;
}

}  // namespace

// ---- MenuChef_Searching ------------------------------------------------------------------------

void MenuChef_Searching::Describe(engine::TypeBuilder<MenuChef_Searching>& type) {
    // The button handlers are attached by these names, so a name changed here must also be changed
    // where SetBtnHandler is called.
    type.Method("OnBtnQuick", &MenuChef_Searching::OnBtnQuick)
        .Method("Refresh", &MenuChef_Searching::Refresh);
}

MenuPanel_Chef* MenuChef_Searching::Panel() const {
    return FindPanel(*this);
}

void MenuChef_Searching::OnCreate() {
    engine::GameObject& root = Owner();
    ChefDisplay::SetText(root, "SearchingLabel", UiText("str.searching.for.hire"));
    ChefDisplay::SetText(root, "BtnQuick/Txt", UiText("str.quick.search"));
    ChefDisplay::SetText(root, "BtnQuick/Cost", std::to_string(SettingInt("cost_quick_search")));
    ComponentExtensions::SetBtnHandler(*this, "BtnQuick", "OnBtnQuick");
}

void MenuChef_Searching::OnEnable() {
    const std::int32_t cost = SettingInt("cost_quick_search");
    const UserEncData* wallet = UserDataManager::instance().userEnc();
    // The setting is signed and the gems are not: a negative cost cast first would turn into a
    // huge number, so the sign is tested before the cast. The button state is worked out again
    // each time the view is shown, because the gems may have changed meanwhile.
    ChefDisplay::SetButtonEnabled(
        Owner(), "BtnQuick",
        cost >= 0 && wallet != nullptr && wallet->Gem >= static_cast<std::uint64_t>(cost));
}

// Each frame either redraws the countdown and returns, or falls through to the end of the search.
// It falls through when applicants are already waiting or when the time has run out.
void MenuChef_Searching::OnUpdate() {
    auto& users = UserDataManager::instance();
    const MsgUser* user = users.user();
    if (user == nullptr) {
        return;
    }
    if (user->applied_chefs.empty()) {
        // Negative while the search is running: -90 means 90 seconds are left, and zero or above
        // means it is over.
        const float remaining = users.GetRemainingTimeToSearch();
        // The passive skill shortens the whole search, so the bar must be measured against the
        // shortened time. An interval of 600 with a bonus of 0.25 gives 450; with 90 seconds left
        // the bar is filled to 1 - 90 / 450 = 0.8.
        const float duration =
            SettingFloat("interval_search") * (1.0f - users.GetSearchTimeBonusByPassiveSkill());
        if (engine::GameObject* bar = Owner().FindChild("Progress")) {
            if (auto* sprite = bar->GetComponent<engine::Sprite>();
                sprite != nullptr && duration > 0) {
                sprite->SetFillAmount(1.0f - std::fabs(remaining) / duration);
            }
        }
        if (remaining < 0.0f) {
            // Rounded up, so the label doesn't show 0:00 while time is left: 89.2 seconds become
            // 90 and read "1:30".
            const auto left = static_cast<int>(std::ceil(-remaining));
            char text[16];
            std::snprintf(text, sizeof text, "%d:%02d", left / 60, left % 60);
            ChefDisplay::SetText(Owner(), "RemainTime", text);
            return;
        }
    }
    if (HireManager::instance != nullptr) {
        // The hire state is settled before the view changes, because the applicant view fills its
        // slots only when GetHireState reports SEARCH_FINISHED.
        HireManager::instance->SearchFinished();
    }
    if (MenuPanel_Chef* panel = Panel()) {
        panel->SetShowDetailInfo(false);
        panel->ChangeUI(HIRE_STATE::SEARCH_FINISHED);
    }
}

void MenuChef_Searching::OnBtnQuick() {
    const std::int32_t setting = SettingInt("cost_quick_search");
    // A negative setting is taken as a cost of 0, which keeps the unsigned subtraction below from
    // being handed a huge value.
    const auto cost = static_cast<std::uint64_t>(std::max(0, setting));
    UserEncData& wallet = Wallet();
    // The gems may have been spent since the view was shown: the search goes on then.
    if (wallet.Gem < cost) {
        ChefDisplay::SetButtonEnabled(Owner(), "BtnQuick", false);
        return;
    }
    PlayButtonFx();
    // The check above guarantees that this can't wrap. The charge is saved before the search is
    // ended, and the gem label is refreshed after the wallet has changed.
    wallet.Gem -= cost;
    auto& users = UserDataManager::instance();
    users.SaveUser();
    if (GameUiPort* ui = FindGameUI()) {
        ui->UpdateDiaLabel();
    }
    if (HireManager::instance != nullptr) {
        HireManager::instance->SearchFinished();
    }
    if (MenuPanel_Chef* panel = Panel()) {
        // The detail area is closed first, since no applicant of the new list has been chosen yet.
        panel->SetShowDetailInfo(false);
        panel->ChangeUI(HIRE_STATE::SEARCH_FINISHED);
    }
    KobalGameWebLog::Log("click_quick_search",
                         std::vector<WebLogText>{"chef_count", std::to_string(HiredCount()),
                                                 "max_floor", StoreCount(), "playtime",
                                                 UserDataManager::instance().PlaytimeText()});
    KobalGameWebLog::Log("use_diamond", std::vector<WebLogText>{"type", "quick_search", "amount",
                                                                std::to_string(cost)});
}

// ---- MenuChef_SearchFinish ---------------------------------------------------------------------

void MenuChef_SearchFinish::Describe(engine::TypeBuilder<MenuChef_SearchFinish>& type) {
    type.Method("OnSelectChef", &MenuChef_SearchFinish::OnSelectChef,
                engine::MethodAccess::NonPublic)
        .Method("OnBtnSkip", &MenuChef_SearchFinish::OnBtnSkip)
        .Method("Refresh", &MenuChef_SearchFinish::Refresh);
}

MenuPanel_Chef* MenuChef_SearchFinish::Panel() const {
    return FindPanel(*this);
}

void MenuChef_SearchFinish::OnCreate() {
    ChefDisplay::SetText(Owner(), "RootFull/FullLabel", UiText("str.slot.full"));
    if (engine::GameObject* slots = Owner().FindChild("RootChef")) {
        for (engine::GameObject* slot : slots->Children()) {
            // One handler serves every slot. It is given the tapped image and finds the slot
            // through the image's parent, so ChefImage must stay a direct child of its slot.
            ComponentExtensions::SetBtnHandler(*this, slot->FindChild("ChefImage"), "OnSelectChef");
        }
    }
    ComponentExtensions::SetBtnHandler(*this, "BtnSkip", "OnBtnSkip");
}

void MenuChef_SearchFinish::OnStart() {
    ChefDisplay::SetText(Owner(), "BtnSkip/Txt", UiText("str.skip.hire"));
}

void MenuChef_SearchFinish::OnEnable() {
    // The number of hired chefs or the slot cap may have changed while the view was hidden.
    ChefDisplay::SetActive(Owner(), "RootFull", MenuChef_SelectedChefInfo::SlotsFull());
}

int MenuChef_SearchFinish::DimmerDepth() const {
    auto* widget = Owner().FindChildComponent<engine::Widget>("Dimmer_Top");
    // Without the dimmer the depth is 0, and the shifts by this amount then leave the widgets
    // where they are.
    return widget != nullptr ? widget->Depth() : 0;
}

// Rebuilds the slots from the applicant list. It can be called at any time: the previous
// selection's effects are cleared first, and outside the SEARCH_FINISHED state it stops after
// that.
void MenuChef_SearchFinish::Refresh() {
    StopAllChefAnim();
    engine::GameObject& root = Owner();
    ChefDisplay::SetActive(root, "Light", false);
    ChefDisplay::SetActive(root, "Dimmer_Top", false);
    ChefDisplay::SetActive(root, "RootFull", MenuChef_SelectedChefInfo::SlotsFull());
    if (HireManager::instance == nullptr ||
        HireManager::instance->GetHireState() != HIRE_STATE::SEARCH_FINISHED) {
        return;
    }
    auto& data = GameDataManager::instance();
    auto& applicants = UserDataManager::instance().GetAppliedChefList();
    engine::GameObject* slots = root.FindChild("RootChef");
    if (slots == nullptr) {
        return;
    }
    const auto& children = slots->Children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        engine::GameObject& slot = *children[i];
        // Slots and applicants are matched by position. With two applicants and three slots, the
        // third slot is hidden and its old contents are left alone.
        slot.SetActive(i < applicants.size());
        if (i >= applicants.size()) {
            continue;
        }
        const MsgUserChef& applicant = applicants[i];
        const MsgChef* templ = data.GetChef(applicant.uid);
        if (templ == nullptr) {
            continue;
        }
        if (engine::GameObject* image = slot.FindChild("ChefImage")) {
            if (auto* sprite = image->GetComponent<engine::Sprite>()) {
                ChefDisplay::SetChefSprite(*sprite, templ->idle_sprite.Str());
                // The chefs' sprites may differ in size, so the widget is fitted again after each
                // change of sprite.
                sprite->MakePixelPerfect();
            }
            if (auto* button = image->GetComponent<engine::Button>()) {
                // The button holds a sprite name for each state and would put the previous
                // applicant's picture back on the next hover or press if only the sprite were
                // changed.
                for (auto state : {engine::Button::State::Normal, engine::Button::State::Hover,
                                   engine::Button::State::Pressed}) {
                    button->SetStateSprite(state, templ->idle_sprite.Str());
                }
            }
        }
        const std::string star = ChefDisplay::StarSprite(applicant.star);
        if (!star.empty()) {
            ChefDisplay::SetSprite(slot, "Star", star, true);
        }
        const ChefDisplay::Face face = ChefDisplay::FaceOf(applicant, templ);
        ChefDisplay::SetText(slot, "Name", face.name);
        // The photo frame is shown only for an applicant who has a photo; the others keep just the
        // chef sprite.
        const bool photo = face.photo != nullptr;
        ChefDisplay::SetActive(slot, "RootPhoto", photo);
        if (photo) {
            ChefDisplay::ShowFace(slot, applicant, templ, "RootPhoto/None", "RootPhoto/FBImage");
        }
        ChefDisplay::FillGauge(slot.FindChild("RootGaugePrice"),
                               ChefDisplay::GaugeValue(applicant.stat_price));
        ChefDisplay::FillGauge(slot.FindChild("RootGaugeGuest"),
                               ChefDisplay::GaugeValue(applicant.stat_guest));
    }
    if (TutorialGate::IsAt(TUTORIAL_STEP::TAP_CHEF_TO_HIRE)) {
        // Only while the candidate is still to be chosen: a later step's arrow stays where it is
        // when the panel is shown again.
        PointTutorialArrowAt(slots->FindChild("RootChef2/ChefImage"));
    }
}

// Undoes what OnSelectChef does to the slots: scale, animation and widget depth. The light is left
// to Refresh.
void MenuChef_SearchFinish::StopAllChefAnim() {
    engine::GameObject& root = Owner();
    ChefDisplay::SetActive(root, "Dimmer_Top", false);
    const int d = DimmerDepth();
    engine::GameObject* slots = root.FindChild("RootChef");
    if (slots == nullptr) {
        return;
    }
    for (engine::GameObject* slot : slots->Children()) {
        if (engine::GameObject* image = slot->FindChild("ChefImage")) {
            image->SetLocalScale({1, 1, 1});
            StopAnimate(image);
        }
        for (auto* widget : slot->GetComponentsInChildren<engine::Widget>(true)) {
            // A depth above the dimmer's marks a widget that was raised by a selection. With the
            // dimmer at 50, a widget raised from 5 to 55 returns to 5, and one still at 5 is left
            // alone. This relies on the slots' own depths lying between 1 and one below the
            // dimmer's; a widget starting at 0 would be raised to exactly 50 and not be recognised
            // here.
            if (widget->Depth() > d) {
                widget->AddDepth(-d);
            }
        }
    }
}

// Brings the tapped slot in front of the dimmer, enlarged and animated, puts the others back
// behind it, and then passes the applicant to the panel.
void MenuChef_SearchFinish::OnSelectChef(engine::GameObject* obj) {
    if (obj == nullptr || DialogShowing()) {
        return;
    }
    engine::GameObject* slots = Owner().FindChild("RootChef");
    engine::GameObject* tapped = obj->Parent();
    if (slots == nullptr || tapped == nullptr) {
        return;
    }
    if (TutorialGate::IsShowing()) {
        // The tutorial accepts one particular slot, and only once: after the tap the step has
        // moved on, so further taps end here.
        if (tapped->Name() != "RootChef2" ||
            TutorialGate::Step() != TUTORIAL_STEP::TAP_CHEF_TO_HIRE) {
            return;
        }
        TutorialGate::StartStep(TUTORIAL_STEP::TAP_NEGOTIATE_BTN);
    }
    PlayButtonFx();
    ChefDisplay::SetActive(Owner(), "Dimmer_Top", true);
    const int d = DimmerDepth();
    auto& applicants = UserDataManager::instance().GetAppliedChefList();
    const auto& children = slots->Children();
    // The slot count stands for "nothing found", as no slot has that index.
    std::size_t selected = children.size();
    for (std::size_t i = 0; i < children.size(); ++i) {
        engine::GameObject& slot = *children[i];
        engine::GameObject* image = slot.FindChild("ChefImage");
        if (&slot == tapped) {
            selected = i;
            if (image != nullptr) {
                image->SetLocalScale({1.25f, 1.25f, 1});
                StartAnimate(image, static_cast<int>(i));
            }
            for (auto* widget : slot.GetComponentsInChildren<engine::Widget>(true)) {
                // Tapping the chosen chef again must not raise the widgets a second time; once
                // above the dimmer they fail this test.
                if (widget->Depth() < d) {
                    widget->AddDepth(d);
                }
            }
        } else {
            // Resets the slot that was chosen before as well as those never touched, so no record
            // of the previous selection is needed.
            if (image != nullptr) {
                image->SetLocalScale({1, 1, 1});
                StopAnimate(image);
            }
            for (auto* widget : slot.GetComponentsInChildren<engine::Widget>(true)) {
                if (widget->Depth() > d) {
                    widget->AddDepth(-d);
                }
            }
        }
    }
    // Covers both a tapped object that is not among the slots and a slot without an applicant
    // behind it. The panel is not told of either.
    if (selected >= applicants.size()) {
        return;
    }
    if (engine::GameObject* light = Owner().FindChild("Light")) {
        light->SetActive(true);
        const engine::Vec3 at = light->LocalPosition();
        // Only x follows the slot; y and z keep the values set in the scene. A fourth or later
        // slot would use the third position instead of reading past the table.
        light->SetLocalPosition({kLightX[std::min<std::size_t>(selected, 2)], at.y, at.z});
    }
    if (MenuPanel_Chef* panel = Panel()) {
        // The element itself is handed on, not a local copy, because SetChefInfo recognises an
        // applicant by its address.
        panel->SetSelectedChef(applicants[selected]);
    }
}

void MenuChef_SearchFinish::StartAnimate(engine::GameObject* chefImg, int idx) {
    // An animation component already on the image means that this chef is running. Leaving early
    // prevents a second component and a restart on a repeated tap.
    if (chefImg == nullptr || chefImg->GetComponent<engine::SpriteAnimation>() != nullptr) {
        return;
    }
    const auto& applicants = UserDataManager::instance().GetAppliedChefList();
    // The sign is tested before the cast, as a negative index would otherwise become a very large
    // one.
    if (idx < 0 || static_cast<std::size_t>(idx) >= applicants.size()) {
        return;
    }
    const MsgChef* templ =
        GameDataManager::instance().GetChef(applicants[static_cast<std::size_t>(idx)].uid);
    if (templ == nullptr) {
        return;
    }
    auto& anim = chefImg->AddComponent<engine::SpriteAnimation>();
    // The frames are chosen by name prefix: a chef whose prefix is "cook" would play the sprites
    // whose names begin with "cook_anim".
    anim.SetPrefix(templ->prefix.Str() + "_anim");
    anim.SetFps(7);
    anim.Play();
}

// Removes the animation component instead of pausing it, since StartAnimate takes its presence as
// a sign that the chef is already animated. An image without one is only fitted to its sprite.
void MenuChef_SearchFinish::StopAnimate(engine::GameObject* chefImg) {
    if (chefImg == nullptr) {
        return;
    }
    if (auto* sprite = chefImg->GetComponent<engine::Sprite>()) {
        sprite->MakePixelPerfect();
    }
    if (auto* anim = chefImg->GetComponent<engine::SpriteAnimation>()) {
        anim->Destroy();
    }
}

// Turns all applicants down and starts the next search. No skipping is possible during the
// tutorial, which needs an applicant to go on with.
void MenuChef_SearchFinish::OnBtnSkip() {
    if (DialogShowing() || TutorialGate::IsShowing()) {
        return;
    }
    auto& data = GameDataManager::instance();
    auto& users = UserDataManager::instance();
    auto& applicants = users.GetAppliedChefList();
    // The log entry is put together before the list is cleared, since it names the applicants who
    // were turned down.
    std::vector<WebLogText> pairs;
    // Three places are always reported, so the entry keeps the same shape for a shorter list: with
    // two applicants, chef3 has an empty name and its flag is false.
    for (std::size_t i = 0; i < 3; ++i) {
        pairs.emplace_back("chef" + std::to_string(i + 1));
        pairs.emplace_back(i < applicants.size() ? data.GetStrByUid(applicants[i].uid) : "");
    }
    for (std::size_t i = 0; i < 3; ++i) {
        pairs.emplace_back("chef" + std::to_string(i + 1) + "_is_facebook");
        pairs.emplace_back(
            Utils::BoolText(i < applicants.size() && applicants[i].is_facebook_friend));
    }
    pairs.insert(pairs.end(),
                 {"chef_count", std::to_string(HiredCount()), "max_floor", StoreCount(), "playtime",
                  UserDataManager::instance().PlaytimeText()});
    KobalGameWebLog::Log("click_skip_hire", pairs);
    PlayButtonFx();
    applicants.clear();
    MenuPanel_Chef* panel = Panel();
    if (MenuChef_SelectedChefInfo* info = panel != nullptr ? panel->SelectedChefInfo() : nullptr) {
        info->ClearSelection();  // its applicant went with the list
    }
    if (HireManager::instance != nullptr) {
        // As at the end of a search, the hire state changes before the panel is asked for the
        // matching view.
        HireManager::instance->StartSearching();
    }
    if (panel != nullptr) {
        panel->ChangeUI(HIRE_STATE::SEARCHING);
    }
    if (QuestManager::instance != nullptr) {
        // The quests are told last, when the new search has started and the view has changed.
        QuestManager::instance->HireSkipped();
    }
}

// ---- MenuChef_SelectedChefInfo -----------------------------------------------------------------

void MenuChef_SelectedChefInfo::Describe(engine::TypeBuilder<MenuChef_SelectedChefInfo>& type) {
    type.Method("OnBtnNego", &MenuChef_SelectedChefInfo::OnBtnNego)
        .Method("OnBtnBuy", &MenuChef_SelectedChefInfo::OnBtnBuy);
}

MenuPanel_Chef* MenuChef_SelectedChefInfo::Panel() const {
    return FindPanel(*this);
}

// Turns the stored index into an applicant. The result is null when nothing is selected or the
// list has become too short; otherwise it points into the list and must not be kept across a
// change to it.
MsgUserChef* MenuChef_SelectedChefInfo::GetSelectedChef() const {
    auto& applicants = UserDataManager::instance().GetAppliedChefList();
    return mSelectedChef && *mSelectedChef < applicants.size() ? &applicants[*mSelectedChef]
                                                               : nullptr;
}

bool MenuChef_SelectedChefInfo::SlotsFull() {
    const UserEncData* wallet = UserDataManager::instance().userEnc();
    // At or above the cap counts as full: with a cap of 3, the third chef fills the last slot.
    // Without a wallet the answer is no.
    return wallet != nullptr && HiredCount() >= wallet->ChefCap;
}

void MenuChef_SelectedChefInfo::OnStart() {
    ComponentExtensions::SetBtnHandler(*this, "BtnNego", "OnBtnNego");
    ComponentExtensions::SetBtnHandler(*this, "BtnBuy", "OnBtnBuy");
    engine::GameObject& root = Owner();
    ChefDisplay::SetText(root, "RootInfo/TitlePrice", UiText("str.stat.price"));
    ChefDisplay::SetText(root, "RootInfo/TitleGuest", UiText("str.stat.guest"));
    ChefDisplay::SetText(root, "BtnNego/Txt", UiText("str.nego"));
    ChefDisplay::SetText(root, "BtnBuy/Txt", UiText("str.hire.now"));
    // The view starts blank with both hire buttons off, until SetChefInfo supplies an applicant.
    SetShowInfo(false);
}

void MenuChef_SelectedChefInfo::OnEnable() {
    // Before OnStart has run, filling the view would be wasted, because OnStart blanks it again.
    // On later showings this brings the buttons up to date with the present gems and slots.
    if (MsgUserChef* selected = GetSelectedChef(); HasStarted() && selected != nullptr) {
        SetChefInfo(selected);
    }
}

void MenuChef_SelectedChefInfo::SetShowInfo(bool show) {
    engine::GameObject& root = Owner();
    ChefDisplay::SetActive(root, "RootInfo", show);
    ChefDisplay::SetButtonEnabled(root, "BtnNego", show);
    ChefDisplay::SetButtonEnabled(root, "BtnBuy", show);
    // Cleared even when the view is being shown; SetChefInfo writes the price afterwards.
    ChefDisplay::SetText(root, "BtnBuy/DiaPrice", "");
}

void MenuChef_SelectedChefInfo::SetChefInfo(MsgUserChef* userChef) {
    const auto& applicants = UserDataManager::instance().GetAppliedChefList();
    // The search compares addresses, not contents, so two applicants with equal data stay
    // distinct. A copy, a null pointer or a chef who has left the list is not found, and the view
    // keeps what it shows.
    const auto found =
        std::find_if(applicants.begin(), applicants.end(),
                     [userChef](const MsgUserChef& applicant) { return &applicant == userChef; });
    if (found == applicants.end()) {
        return;
    }
    // Kept as an index because a pointer into the vector could dangle after the list changes.
    mSelectedChef = static_cast<std::size_t>(found - applicants.begin());
    engine::GameObject& root = Owner();
    const MsgChef* templ = GameDataManager::instance().GetChef(userChef->uid);
    ChefDisplay::SetText(root, "RootInfo/Name", ChefDisplay::FaceOf(*userChef, templ).name);
    ChefDisplay::SetSprite(root, "RootInfo/Star", ChefDisplay::StarSprite32(userChef->star), true);
    // An applicant without game data still gets name, star, stats and salary; only the cuisine
    // icon, skill and gem price depend on the record.
    if (templ != nullptr) {
        const std::string icon = ChefDisplay::CuisineIcon(templ->type);
        if (!icon.empty()) {
            ChefDisplay::SetSprite(root, "RootInfo/TypeIcon", icon + "_2", true);
        }
        ChefDisplay::SetText(root, "RootInfo/SkillDesc", ChefDisplay::SkillText(*templ));
        ChefDisplay::SetText(root, "BtnBuy/DiaPrice", std::to_string(templ->cost_dia));
    }
    ChefDisplay::SetText(root, "RootInfo/StatPriceLabel",
                         ChefDisplay::StatText(userChef->stat_price));
    ChefDisplay::SetText(root, "RootInfo/StatGuestLabel",
                         ChefDisplay::StatText(userChef->stat_guest));
    ChefDisplay::SetText(root, "RootInfo/Salary", UiText("str.salary.want"));
    ChefDisplay::SetText(root, "RootInfo/SalaryAmount", ChefDisplay::SalaryRangeText(*userChef));
    ChefDisplay::FillGauge(root.FindChild("RootInfo/RootGaugePrice"),
                           ChefDisplay::GaugeValue(userChef->stat_price));
    ChefDisplay::FillGauge(root.FindChild("RootInfo/RootGaugeGuest"),
                           ChefDisplay::GaugeValue(userChef->stat_guest));
    // Every slot taken: nobody can be hired until a slot is bought or a chef fired.
    const bool full = SlotsFull();
    ChefDisplay::SetActive(root, "RootInfo/FullLabel", full);
    ChefDisplay::SetText(root, "RootInfo/FullLabel", UiText("str.slot.full"));
    // Negotiating asks only for a free slot here. Whether the gold covers the offer is known once
    // the offer is made, and OnNegoResult checks it then.
    ChefDisplay::SetButtonEnabled(root, "BtnNego", !full);
    const bool gems = templ != nullptr && Wallet().Gem >= templ->cost_dia;
    // Buying with gems stays off in the tutorial, which leads through the negotiation instead.
    // Without game data there is no price, so the button is off then too.
    ChefDisplay::SetButtonEnabled(root, "BtnBuy", !full && !TutorialGate::IsShowing() && gems);
}

void MenuChef_SelectedChefInfo::OnBtnNego() {
    // Tested again at the tap, because the slots and the selection may have changed since the
    // button was enabled.
    if (DialogShowing() || GetSelectedChef() == nullptr || SlotsFull()) {
        return;
    }
    if (TutorialGate::IsShowing()) {
        if (TutorialGate::Step() != TUTORIAL_STEP::TAP_NEGOTIATE_BTN) {
            return;
        }
        // The tutorial moves on before the dialog is created, so it is already at the slider step
        // when the dialog appears.
        TutorialGate::StartStep(TUTORIAL_STEP::SLIDE_TO_MAX);
    }
    PlayButtonFx();
    ShowNegoDialog();
}

void MenuChef_SelectedChefInfo::ShowNegoDialog() {
    MsgUserChef* selected = GetSelectedChef();
    if (DialogShowing() || selected == nullptr) {
        return;
    }
    engine::GameObject* object =
        engine::Resources::Default().Instantiate("UI/Dialog_Nego", DialogRoot());
    auto* dialog = object != nullptr ? object->GetComponent<Dialog_Nego>() : nullptr;
    if (dialog == nullptr) {
        // An object that came without the expected component can't report a result, so it is
        // removed instead of being left on the screen.
        if (object != nullptr) {
            object->Destroy();
        }
        return;
    }
    object->SetLocalPosition({0, 0, 0});
    object->SetLocalScale({1, 1, 1});
    dialog->SetChef(*selected);
    // The dialog may outlive this view. The handle then yields null and the result is dropped,
    // where a captured this pointer would dangle.
    engine::Handle<MenuChef_SelectedChefInfo> self(this);
    dialog->OnConfirm = [self](MsgUserChef& chef, const MsgPrice& offer, bool succ) {
        if (MenuChef_SelectedChefInfo* view = self.Get()) {
            view->OnNegoResult(chef, offer, succ);
        }
    };
}

void MenuChef_SelectedChefInfo::OnNegoResult(MsgUserChef& userChef, const MsgPrice& offer,
                                             bool isSucc) {
    // Gold is taken only for a success outside the tutorial: a failed negotiation costs nothing,
    // and the tutorial's hire is free.
    if (isSucc && !TutorialGate::IsShowing()) {
        // The gold may have gone while the bar ran: then nobody is hired for free, the offer
        // stays open and the player is told.
        if (!UserDataManager::instance().Pay(offer)) {
            Utils::ShowDialog("UI/Dialog_Single", UiText("str.notice").c_str(),
                              UiText("str.not.enough.gold").c_str(), nullptr, nullptr, false,
                              false);
            return;
        }
        if (GameUiPort* ui = FindGameUI()) {
            ui->UpdateGoldLabel();
        }
    }
    ShowNegoResultDialog(userChef, isSucc);
}

// Builds the result dialog without hiring anyone, so that a negotiated and a bought hire can share
// it. The caller connects the closing callback; null means that the dialog could not be created.
engine::GameObject* MenuChef_SelectedChefInfo::InstantiateNegoResultDialog(
    const MsgUserChef& userChef, bool isSucc) {
    engine::GameObject* dialog = engine::Resources::Default().Instantiate(
        isSucc ? "UI/Dialog_Nego_Success" : "UI/Dialog_Nego_Fail", DialogRoot());
    if (dialog == nullptr) {
        return nullptr;
    }
    dialog->SetLocalPosition({0, 0, 0});
    dialog->SetLocalScale({1, 1, 1});
    const MsgChef* templ = GameDataManager::instance().GetChef(userChef.uid);
    // One call does two jobs: ShowFace sets the picture in the dialog and returns the name to
    // print.
    ChefDisplay::SetText(*dialog, "Name", ChefDisplay::ShowFace(*dialog, userChef, templ));
    ChefDisplay::SetText(*dialog, "Title", UiText(isSucc ? "str.nego.succ" : "str.nego.fail"));
    if (templ != nullptr) {
        ChefDisplay::SetText(
            *dialog, "Comment",
            ChefDisplay::UidText(isSucc ? templ->dialog_success : templ->dialog_fail));
    }
    if (isSucc) {
        ChefDisplay::SetText(*dialog, "BtnCancel/Txt", UiText("str.close"));
        ChefDisplay::SetText(*dialog, "BtnOK/Txt", UiText("str.locate.dialog"));
    } else {
        // One attempt per list of applicants: closing this starts the next search.
        ChefDisplay::SetText(*dialog, "Next", UiText("str.nego.fail.next"));
    }
    const std::string star = ChefDisplay::StarSprite(userChef.star);
    if (!star.empty()) {
        ChefDisplay::SetSprite(*dialog, "Star", star, true);
    }
    return dialog;
}

void MenuChef_SelectedChefInfo::ShowNegoResultDialog(MsgUserChef& userChef, bool isSucc) {
    // The dialog is filled before HireChef runs, while userChef is sure to be a valid entry of the
    // applicant list; it should not be read after the hire.
    engine::GameObject* dialog = InstantiateNegoResultDialog(userChef, isSucc);
    auto& users = UserDataManager::instance();
    users.HireChef(userChef, isSucc, false);
    // A new chef is taken to be the last in the hired list. After a failure with no chefs at all
    // this wraps to the largest value, but OnResultClosed doesn't use the index when nobody was
    // hired.
    const std::size_t hiredIndex = HiredCount() - 1;
    mSelectedChef.reset();
    ChefDisplay::PlayFx(isSucc ? ChefDisplay::kFxChefSucc : ChefDisplay::kFxChefFail);
    if (dialog == nullptr) {
        // With no dialog to close, the closing step is run directly as if cancelled; otherwise the
        // next search would not be started.
        OnResultClosed(isSucc, hiredIndex, false);
        return;
    }
    if (TutorialGate::IsAt(TUTORIAL_STEP::WAIT_FOR_NEGO_RESULT)) {
        TutorialGate::StartStep(TUTORIAL_STEP::TAP_CHEF_LOCATE_BTN);
        // Only the button that leads to placing the chef is left on, so the tutorial can't be
        // sidestepped by closing the dialog.
        ChefDisplay::SetButtonEnabled(*dialog, "BtnCancel", false);
        PointTutorialArrowAt(dialog->FindChild("BtnOK"));
    }
    if (auto* component = dialog->GetComponent<Dialog>()) {
        engine::Handle<MenuChef_SelectedChefInfo> self(this);
        // The index is captured instead of a reference to the chef, since the hired list may move
        // its elements before the dialog is closed.
        component->OnDissMiss = [self, isSucc, hiredIndex](bool confirmed) {
            if (MenuChef_SelectedChefInfo* view = self.Get()) {
                view->OnResultClosed(isSucc, hiredIndex, confirmed);
            }
        };
    }
}

// The common end of both ways to hire. The next search starts whatever the outcome; after that a
// confirmed hire goes on to placing the chef, and a hire closed without confirming opens the chef
// list.
void MenuChef_SelectedChefInfo::OnResultClosed(bool hired, std::size_t chefIndex, bool confirmed) {
    if (HireManager::instance != nullptr) {
        HireManager::instance->StartSearching();
    }
    MenuPanel_Chef* panel = Panel();
    if (panel != nullptr) {
        panel->ChangeUI(HIRE_STATE::SEARCHING);
    }
    mSelectedChef.reset();
    if (!hired) {
        return;
    }
    MsgUser* user = UserDataManager::instance().user();
    // The index is tested again because the hired list may have changed while the dialog was open.
    // If it no longer fits, the chef list is opened instead.
    if (confirmed && user != nullptr && chefIndex < user->chefs.size()) {
        if (panel != nullptr) {
            // The panel is hidden so that the restaurants behind it can be seen when the player
            // picks a place for the chef.
            panel->Owner().SetActive(false);
        }
        if (GameScene* scene = GameScene::Find()) {
            scene->SetChefLocateMode(user->chefs[chefIndex]);
        }
        if (TutorialGate::IsAt(TUTORIAL_STEP::TAP_CHEF_LOCATE_BTN)) {
            TutorialGate::StartStep(TUTORIAL_STEP::TAP_STORE_TO_LOCATE);
        }
    } else if (panel != nullptr) {
        panel->OnBtnListMenu(true);
    }
}

// Hires the selected applicant at once for gems, with no negotiation and so no chance of failure.
void MenuChef_SelectedChefInfo::OnBtnBuy() {
    MsgUserChef* selected = GetSelectedChef();
    if (DialogShowing() || TutorialGate::IsShowing() || selected == nullptr || SlotsFull()) {
        return;
    }
    const MsgChef* templ = GameDataManager::instance().GetChef(selected->uid);
    if (templ == nullptr) {
        return;
    }
    MsgPrice price;
    price.type = PriceType::P_Gem;
    price.price = templ->cost_dia;
    auto& users = UserDataManager::instance();
    // Payment comes before any change, so a refusal leaves the applicant, the selection and the
    // view as they were.
    if (!users.Pay(price)) {
        return;
    }
    PlayButtonFx();
    MsgUserChef& applicant = *selected;
    // The same order as after a negotiation: the dialog reads the applicant first, then the hire
    // is made, and only then is the new chef's index taken.
    engine::GameObject* dialog = InstantiateNegoResultDialog(applicant, true);
    users.HireChef(applicant, true, true);
    const std::size_t hiredIndex = HiredCount() - 1;
    if (GameUiPort* ui = FindGameUI()) {
        ui->UpdateDiaLabel();
    }
    auto* component = dialog != nullptr ? dialog->GetComponent<Dialog>() : nullptr;
    if (component != nullptr) {
        engine::Handle<MenuChef_SelectedChefInfo> self(this);
        component->OnDissMiss = [self, hiredIndex](bool confirmed) {
            if (MenuChef_SelectedChefInfo* view = self.Get()) {
                view->OnResultClosed(true, hiredIndex, confirmed);
            }
        };
    } else {
        // Without a dialog that can report its closing, the flow ends here as unconfirmed, so the
        // search still restarts.
        OnResultClosed(true, hiredIndex, false);
    }
    // The amount is read from the game data record, not from the applicant, whose reference is no
    // longer used after the hire.
    KobalGameWebLog::Log("use_diamond", std::vector<WebLogText>{"type", "hire_chef", "amount",
                                                                std::to_string(templ->cost_dia)});
}

// ---- MenuChef_Full -----------------------------------------------------------------------------

void MenuChef_Full::OnStart() {
    // The text doesn't depend on the player's state, so setting it once at the start is enough.
    ChefDisplay::SetText(Owner(), "FullLabel", UiText("str.slot.full"));
}

}  // namespace pallamore
