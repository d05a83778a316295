/*
 * Shows the foods of one cuisine as rows and lets the player learn or upgrade them. LoadFoodBtn
 * builds the column of cuisine buttons once and picks the first cuisine; a tap there goes through
 * OnBtnCategory to LoadItems, which fills the table view with cells. A cell works out its own look
 * and whether its button is enabled, then reports a touch to OnFoodTouch, which upgrades, redraws,
 * saves and moves the tutorial on. While the tutorial shows, the panel narrows what can be tapped
 * and refuses to close.
 */
#include "interface/menus/menu_panel_food.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "core/world/game_scene.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/resources.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/scroll_view.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/tutorial_gate.hpp"
#include "interface/menus/menu_support.hpp"
#include "interface/tableview/ui_infinite_table_view.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {

namespace {

using namespace MenuView;

// Pairs a cuisine's button icon with the text key for the level it still lacks.
struct Cuisine {
    const char* icon;
    const char* condition;
};

// The names do not always follow the type: Dessert uses the cafe icon and text. A new FoodType
// needs a case here, or its button has no icon and its locked rows no condition text.
Cuisine CuisineOf(FoodType type) {
    switch (type) {
        case FoodType::Korean:
            return {"ui_icn_korea_2", "str.msg.not.enough.level.korean"};
        case FoodType::American:
            return {"ui_icn_usa_2", "str.msg.not.enough.level.american"};
        case FoodType::Japanese:
            return {"ui_icn_japan_2", "str.msg.not.enough.level.japanese"};
        case FoodType::Italian:
            return {"ui_icn_italy_2", "str.msg.not.enough.level.italian"};
        case FoodType::Dessert:
            return {"ui_icn_cafe_2", "str.msg.not.enough.level.cafe"};
        case FoodType::Chinese:
            return {"ui_icn_china_2", "str.msg.not.enough.level.chinese"};
        case FoodType::Thai:
            return {"ui_icn_thai_2", "str.msg.not.enough.level.thai"};
        case FoodType::French:
            return {"ui_icn_fr_2", "str.msg.not.enough.level.french"};
        case FoodType::Mexican:
            return {"ui_icn_mx_2", "str.msg.not.enough.level.mexican"};
        default:
            return {"", ""};
    }
}

void SetDepth(const engine::GameObject& root, std::string_view path, int depth) {
    if (engine::Widget* widget = WidgetAt(root, path)) {
        widget->SetDepth(depth);
    }
}

void MakePixelPerfect(const engine::GameObject& root, std::string_view path) {
    if (engine::Widget* widget = WidgetAt(root, path)) {
        widget->MakePixelPerfect();
    }
}

// Caption, cost and currency icon are children of the button, but their depths are still set one
// by one in SetData.
constexpr const char* kButton = "RootInfo/Btn";
constexpr const char* kCaption = "RootInfo/Btn/Txt";
constexpr const char* kCost = "RootInfo/Btn/UpgradePrice";
constexpr const char* kCurrency = "RootInfo/Btn/Icon";

}  // namespace

// ---- Cell
// ----------------------------------------------------------------------------------------

void MenuCell_Food::Describe(engine::TypeBuilder<MenuCell_Food>& type) {
    // OnCreate binds the button by this string, so the two have to stay the same.
    type.Method("OnTouch", &MenuCell_Food::OnTouch);
}

void MenuCell_Food::OnCreate() {
    ComponentExtensions::SetBtnHandler(*this, kButton, "OnTouch");
}

// Fills the cell from the food, the player's record of it and the player's money. The food is kept
// by address for OnTouch, so it must outlive the cell's use of it. The same cell may be filled
// again for another food, which is why both branches set the lock, condition and description
// widgets again.
void MenuCell_Food::SetData(const MsgFood& food, int index, MenuCell_Food_OnTouch dele) {
    const engine::GameObject& root = Owner();
    auto& users = UserDataManager::instance();
    mDeleOnTouch = std::move(dele);
    mFood = &food;
    // The code below reads entry 0 or level - 1 and clamps to the list size, so a food without
    // levels has to stop here.
    if (food.upgrade_list.empty()) {
        return;
    }
    SetSprite(root, "RootInfo/Bg", index % 2 == 0 ? "ui_cntns_bg_bl" : "ui_cntns_bg_bg");
    SetText(root, kCaption, Text("str.btn.food.levelup"));

    const MsgUserFood* learned = users.GetUserFoodByUid(food.uid);
    const std::size_t levels = food.upgrade_list.size();
    // Keeps the level between 1 and the number of entries, so it can serve as an index: with 10
    // entries, a stored 0 becomes 1 and a 12 becomes 10.
    const std::size_t level =
        learned != nullptr ? std::clamp<std::size_t>(learned->lev, 1, levels) : 1;
    if (engine::GameObject* pips = root.FindChild("RootInfo/RootLevel")) {
        for (std::size_t i = 0; i < pips->ChildCount(); ++i) {
            // At level 3 the marks 0, 1 and 2 are lit. For a food not yet learned none are.
            pips->Child(i)->SetActive(learned != nullptr && i < learned->lev);
        }
    }

    bool enabled = false;
    const MsgPrice* price = nullptr;
    // The grey layer's depth is the reference for placing the button above or below it; 0 stands
    // in when the layer is not found.
    const int dim = WidgetAt(root, "RootInfo/RootLock/Dim") != nullptr
                        ? WidgetAt(root, "RootInfo/RootLock/Dim")->Depth()
                        : 0;
    if (learned != nullptr) {
        // At the top level there is no next price: cost and icon are hidden, the caption moves to
        // the middle, and enabled keeps its initial false.
        if (level >= levels) {
            SetText(root, kCost, "");
            SetActive(root, kCost, false);
            SetText(root, kCaption, Text("str.btn.food.max"));
            SetActive(root, kCurrency, false);
            SetLocalPosition(root, kCaption, {0.0f, 0.0f, 0.0f});
        } else {
            // Entries count from 0, so at level 3 entry 3 holds the cost of reaching level 4,
            // while the selling price further down comes from entry 2.
            price = food.upgrade_list[level].learn_cost ? &*food.upgrade_list[level].learn_cost
                                                        : nullptr;
            SetActive(root, kCost, true);
            SetActive(root, kCurrency, true);
            SetLocalPosition(root, kCaption, {0.0f, 12.0f, 0.0f});
            // A step without a cost can be taken freely; otherwise the player must be able to pay.
            enabled = price == nullptr || users.CanPay(*price);
        }
        SetActive(root, "RootInfo/RootLock/Dim", false);
        SetActive(root, "RootInfo/RootLock/Lock", false);
        SetActive(root, "RootInfo/Condition", false);
        SetActive(root, "RootInfo/Desc", true);
        SetText(root, "RootInfo/Desc", Text(food.desc));
        SetText(root, "RootInfo/Price",
                Utils::ConvertToStringWithComma(food.upgrade_list[level - 1].sell_price, 6, false));
    } else {
        // Learning the food costs what the first entry says.
        price = food.upgrade_list[0].learn_cost ? &*food.upgrade_list[0].learn_cost : nullptr;
        const bool reached = users.IsFoodUnlocked(food);
        // The first row counts as not met, so its button stays disabled while the food is
        // unlearned. Later rows pass unless they name a required food, which must be learned to at
        // least the given level: if 5 is asked, 4 is not enough.
        bool requirement = index > 0;
        if (requirement && food.required_food) {
            const MsgUserFood* needed = users.GetUserFoodByUid(food.required_food->uid);
            requirement = needed != nullptr && needed->lev >= food.required_food->lev;
        }
        // Over the grey layer while the requirement is met, under it otherwise.
        const int button = requirement ? dim + 1 : dim - 2;
        // With the grey layer at 10, a met requirement puts the button at 11 and its contents at
        // 12; an unmet one puts them at 8 and 9. The contents stay one above their button either
        // way.
        const int above = requirement ? dim + 2 : dim - 1;
        SetDepth(root, kButton, button);
        SetDepth(root, kCurrency, above);
        SetDepth(root, kCost, above);
        SetDepth(root, kCaption, above);
        // Requirement, unlocking and money must all be in order. The depth above follows the
        // requirement alone, so a button can lie over the grey layer and still be disabled.
        enabled = requirement && reached && (price == nullptr || users.CanPay(*price));

        SetActive(root, kCost, true);
        SetActive(root, kCurrency, true);
        SetLocalPosition(root, kCaption, {0.0f, 12.0f, 0.0f});
        const Cuisine cuisine = CuisineOf(food.type);
        SetText(
            root, "RootInfo/Condition",
            cuisine.condition[0] != '\0'
                ? Utils::FormatText(Text(cuisine.condition), {std::to_string(food.required_level)})
                : std::string());
        SetText(root, "RootInfo/Price",
                Utils::ConvertToStringWithComma(food.upgrade_list[0].sell_price, 6, false));
        SetActive(root, "RootInfo/RootLock/Dim", true);
        SetActive(root, "RootInfo/RootLock/Lock", true);
        // Condition and description take turns: the needed level is shown until the food is
        // unlocked, and the description afterwards.
        SetActive(root, "RootInfo/Condition", !reached);
        SetText(root, "RootInfo/Desc", Text(food.desc));
        SetActive(root, "RootInfo/Desc", reached);
    }
    if (price != nullptr) {
        SetText(root, kCost, PriceText(*price, false));
        // The currency decides the icon and the x positions of icon and amount. Both cases set
        // them, since the cell may have shown the other currency before.
        if (price->type == PriceType::P_Gem) {
            SetSprite(root, kCurrency, "ui_icn_dia");
            SetLocalPosition(root, kCurrency, {-12.0f, -54.0f, 0.0f});
            SetLocalPosition(root, kCost, {7.0f, -54.0f, 0.0f});
            SetText(root, kCaption, Text("str.btn.food.max"));
        } else {
            SetSprite(root, kCurrency, "icn_gold");
            SetLocalPosition(root, kCurrency, {-38.6f, -54.0f, 0.0f});
            SetLocalPosition(root, kCost, {-19.2f, -54.0f, 0.0f});
        }
    }
    SetSprite(root, "RootInfo/Icon", food.icon.Str());
    SetText(root, "RootInfo/Title", Text(food.name));
    // A food not yet learned is shown as level 1, matching the selling price of entry 0 displayed
    // beside it.
    SetText(root, "RootInfo/Level", std::to_string(learned != nullptr ? learned->lev : 1));
    SetButtonEnabled(root, kButton, enabled);
}

// Does nothing until SetData has supplied both the food and a receiver.
void MenuCell_Food::OnTouch() {
    if (mDeleOnTouch && mFood != nullptr) {
        mDeleOnTouch(*mFood);
    }
}

// ---- Cuisine button
// ------------------------------------------------------------------------------

void MenuCell_FoodTypeBtn::Describe(engine::TypeBuilder<MenuCell_FoodTypeBtn>& type) {
    type.Method("OnClick", &MenuCell_FoodTypeBtn::OnClick);
}

void MenuCell_FoodTypeBtn::OnCreate() {
    ComponentExtensions::SetBtnHandler(*this, "Bg", "OnClick");
}

// The background goes one depth below the icon, so a button takes up two depths. LoadFoodBtn
// spaces the buttons by 2 for that reason.
void MenuCell_FoodTypeBtn::SetData(FoodType type, int depth, MenuCell_FoodTypeBtn_OnTouch dele) {
    mType = type;
    mDeleOnTouch = std::move(dele);
    const engine::GameObject& root = Owner();
    SetSprite(root, "Icon", CuisineOf(type).icon);
    SetDepth(root, "Icon", depth);
    SetDepth(root, "Bg", depth - 1);
}

// Called on each button of the column with the chosen type; the button compares it with its own,
// so the former choice loses its look in the same pass.
void MenuCell_FoodTypeBtn::SetSelected(FoodType type) {
    const engine::GameObject& root = Owner();
    const std::string sprite = type == mType ? "ui_bttn_category2" : "ui_bttn_category";
    SetSprite(root, "Bg", sprite);
    if (engine::Button* button = ButtonAt(root, "Bg")) {
        button->SetStateSprite(engine::Button::State::Normal, sprite);
        button->SetStateSprite(engine::Button::State::Pressed, sprite);
    }
    // Done after the new sprite is set, so that the size is taken from that sprite and not from
    // the previous one.
    MakePixelPerfect(root, "Bg");
}

void MenuCell_FoodTypeBtn::OnClick() {
    if (mDeleOnTouch) {
        mDeleOnTouch(mType);
    }
}

// ---- Panel
// ---------------------------------------------------------------------------------------

void MenuPanel_Food::Describe(engine::TypeBuilder<MenuPanel_Food>& type) {
    type.Method("Refresh", &MenuPanel_Food::Refresh)
        .Method("OnBtnClose", &MenuPanel_Food::OnBtnClose)
        .Method("OnBtnUp", &MenuPanel_Food::OnBtnUp)
        .Method("OnBtnDown", &MenuPanel_Food::OnBtnDown);
}

// List object and view are looked up separately and kept once found. If either is missing the
// result is null and the next call tries again.
UIInfiniteTableView* MenuPanel_Food::TableView() {
    if (mList.Get() == nullptr) {
        mList = Owner().FindChild("Panel/List");
    }
    if (mTableView.Get() == nullptr && mList.Get() != nullptr) {
        mTableView = mList->GetComponent<UIInfiniteTableView>();
    }
    return mTableView.Get();
}

void MenuPanel_Food::OnCreate() {
    TableView();
    SetText(Owner(), "Title", Text("str.title.food"));
    ComponentExtensions::SetBtnHandler(*this, "BtnClose", "OnBtnClose");
    ComponentExtensions::SetBtnHandler(*this, "BtnUp", "OnBtnUp");
    ComponentExtensions::SetBtnHandler(*this, "BtnDown", "OnBtnDown");
}

// The column is built by a task, because it has to wait for the end of the frame before it
// measures anything.
void MenuPanel_Food::OnStart() {
    StartTask(LoadFoodBtn());
}

// Covers a return to the panel during this tutorial step. On the very first showing the list has
// no rows yet, so the call has no effect and LoadItems sets the arrow later.
void MenuPanel_Food::OnEnable() {
    if (TutorialGate::IsAt(TUTORIAL_STEP::TAP_FOOD_UPGRADE2)) {
        PointArrowAtRow(0);
    }
}

// The back key closes the panel when no dialog and no tutorial is showing. Without a UI port the
// key is ignored.
void MenuPanel_Food::OnUpdate() {
    const GameUiPort* ui = FindGameUI();
    if (BackKeyPressed(*this) && ui != nullptr && !ui->IsDialogShowing() &&
        !TutorialGate::IsShowing()) {
        OnBtnClose();
    }
}

engine::Task MenuPanel_Food::LoadFoodBtn() {
    // The clip height and the column's position are read below, so the task first lets the frame's
    // layout finish.
    co_await engine::EndOfFrame{};
    engine::GameObject* column = Owner().FindChild("TypeScrollView");
    engine::GameObject* grid = Owner().FindChild("TypeScrollView/UIGrid");
    if (column != nullptr && grid != nullptr) {
        auto* panel = column->GetComponent<engine::Panel>();
        const float height = panel != nullptr ? panel->ClipSize().y : 0.0f;
        auto* scroll = column->GetComponent<engine::ScrollView>();
        const std::vector<FoodType> types = GameDataManager::instance().GetFoodTypeList();
        engine::Handle<MenuPanel_Food> self(this);
        for (FoodType type : types) {
            const float t = static_cast<float>(static_cast<int>(type));
            engine::GameObject* button =
                engine::Resources::Default().Instantiate("UI/ListItem_FoodTypeBtn", grid);
            if (button == nullptr) {
                // The remaining buttons would come from the same prefab, so the loop ends here.
                // The steps after it still run.
                break;
            }
            // The place follows the number of the type, not its position in the list. With a
            // height of 400, type 0 sits at 152 and type 1 at 69, 83 lower; a number missing from
            // the list leaves a gap.
            button->SetLocalPosition({0.0f, height * 0.5f - 48.0f - 83.0f * t, 0.0f});
            button->SetLocalScale({1.0f, 1.0f, 1.0f});
            button->SetName("ListItem_FoodTypeBtn" + std::to_string(static_cast<int>(type)));
            for (auto* widget : button->GetComponentsInChildren<engine::Widget>(true)) {
                // A touchable widget takes the touch for itself, so it gets a drag component aimed
                // at the column; otherwise a drag begun on a button would not scroll. Widgets that
                // already have one are skipped.
                if (widget->Touchable() &&
                    widget->Owner().GetComponent<engine::DragScrollView>() == nullptr) {
                    widget->Owner().AddComponent<engine::DragScrollView>().SetTarget(scroll);
                }
            }
            if (auto* cell = button->GetComponent<MenuCell_FoodTypeBtn>()) {
                // Earlier types lie higher: with 9 types, type 0 gets depth 18 and type 1 gets 16,
                // which leaves the odd numbers for the backgrounds.
                cell->SetData(type, 2 * (static_cast<int>(types.size()) - static_cast<int>(type)),
                              [self](FoodType chosen) {
                                  if (MenuPanel_Food* owner = self.Get()) {
                                      owner->OnBtnCategory(chosen);
                                  }
                              });
            }
        }
    }
    // Forgets any earlier measurement so that the next call records the column's place with the
    // new buttons in it.
    mColumnStart.reset();
    MoveTypeColumn(std::nullopt);  // takes the column's place as laid out
    // Marks the first choice and loads its rows. Korean is also the one cuisine that OnBtnCategory
    // lets through during the tutorial.
    OnBtnCategory(FoodType::Korean);
}

// During the tutorial other cuisines are refused, since the foods its steps wait for are Korean.
void MenuPanel_Food::OnBtnCategory(FoodType type) {
    if (TutorialGate::IsShowing() && type != FoodType::Korean) {
        return;
    }
    PlayFx(SoundManager::FX::Button);
    if (engine::GameObject* grid = Owner().FindChild("TypeScrollView/UIGrid")) {
        for (engine::GameObject* child : grid->Children()) {
            if (auto* cell = child->GetComponent<MenuCell_FoodTypeBtn>()) {
                cell->SetSelected(type);
            }
        }
    }
    LoadItems(false, type);
}

void MenuPanel_Food::LoadItems(bool resetPosition, FoodType type) {
    UIInfiniteTableView* view = TableView();
    if (view == nullptr) {
        return;
    }
    // The row callback needs the list long after this method has returned, so the callback shares
    // ownership of it. The foods themselves are pointed to, not copied.
    auto list = std::make_shared<std::vector<const MsgFood*>>(
        GameDataManager::instance().GetFoodListByType(type, true));
    engine::Handle<MenuPanel_Food> self(this);
    view->Init(
        static_cast<int>(list->size()), [self, list](UIInfiniteTableCellItem& item, int index) {
            engine::GameObject* target = item.TargetObject();
            auto* cell = target != nullptr ? target->GetComponent<MenuCell_Food>() : nullptr;
            if (cell == nullptr || index < 0 || static_cast<std::size_t>(index) >= list->size()) {
                return;
            }
            cell->SetData(*(*list)[static_cast<std::size_t>(index)], index,
                          [self](const MsgFood& food) {
                              if (MenuPanel_Food* owner = self.Get()) {
                                  owner->OnFoodTouch(food);
                              }
                          });
        });
    // Placed after Init because the arrow is aimed at a row's button, and the rows have to exist
    // for that.
    if (TutorialGate::IsAt(TUTORIAL_STEP::TAP_FOOD_UPGRADE) ||
        TutorialGate::IsAt(TUTORIAL_STEP::TAP_FOOD_UPGRADE2)) {
        PointArrowAtRow(0);
    }
    if (resetPosition) {
        view->ResetPosition();
    }
}

// A row beyond the view's list is passed over quietly, as happens before the first load. row must
// not be negative.
void MenuPanel_Food::PointArrowAtRow(int row) {
    UIInfiniteTableView* view = TableView();
    if (view == nullptr || static_cast<std::size_t>(row) >= view->List().size()) {
        return;
    }
    if (engine::GameObject* target = view->List()[static_cast<std::size_t>(row)]->TargetObject()) {
        TutorialGate::PointArrowAt(target->FindChild(kButton));
    }
}

// Fills the cells again from the list taken at the last load. That picks up new levels and money,
// but a different cuisine needs LoadItems.
void MenuPanel_Food::Refresh() {
    if (UIInfiniteTableView* view = TableView()) {
        view->RefreshAllCells();
    }
}

void MenuPanel_Food::RefreshCell(int index) {
    if (UIInfiniteTableView* view = TableView()) {
        view->RefreshCell(index);
    }
}

void MenuPanel_Food::MoveTypeColumn(std::optional<bool> toEnd) {
    engine::GameObject* column = Owner().FindChild("TypeScrollView");
    auto* scroll = column != nullptr ? column->GetComponent<engine::ScrollView>() : nullptr;
    const engine::Panel* clip = scroll != nullptr ? scroll->GetPanel() : nullptr;
    if (scroll == nullptr || clip == nullptr) {
        return;
    }
    // The column has two places: where it was laid out (its first cuisine at the top), or
    // moved up until its last cuisine shows with the same margin at the bottom (the same place
    // when they all fit).
    scroll->InvalidateBounds();
    const engine::Box2 bounds = scroll->Bounds();
    const engine::Box2 region = clip->FinalClipRegion().Inner();
    const engine::Vec3 local = column->LocalPosition();
    // Measured once, before the column has been scrolled; a later measurement would take a
    // scrolled place for the start. The margin is the space above the first button and is never
    // negative.
    if (!mColumnStart) {
        mColumnStart = local.y;
        mColumnMargin = std::max(0.0f, region.max.y - bounds.max.y);
    }
    // Without a direction the call serves just to record the start, as LoadFoodBtn does.
    if (!toEnd) {
        return;
    }
    // From a start at 0, with a view from -200 to 200 and content from -560 to 190, the margin is
    // 10 and the end is 0 - 200 + 560 + 10 = 370. Content down to just -100 would give -90, so the
    // start is used and the column stays put.
    const float end =
        std::max(*mColumnStart, local.y + region.min.y - bounds.min.y + mColumnMargin);
    scroll->SpringTo({local.x, *toEnd ? end : *mColumnStart, local.z}, 10.0f);
}

void MenuPanel_Food::OnBtnUp() {
    MoveTypeColumn(false);
}

void MenuPanel_Food::OnBtnDown() {
    MoveTypeColumn(true);
}

// The panel cannot be closed by hand while the tutorial needs it. The tutorial steps in
// OnFoodTouch deactivate it directly instead.
void MenuPanel_Food::OnBtnClose() {
    if (TutorialGate::IsShowing()) {
        return;
    }
    CloseMenuPanel(Owner());
}

// Carries out a tap on a row's button. The checks come first, so a refused tap changes nothing,
// plays no sound and saves nothing.
void MenuPanel_Food::OnFoodTouch(const MsgFood& food) {
    auto& users = UserDataManager::instance();
    const std::string id = GameDataManager::instance().GetStrByUid(food.uid);
    const bool tutorial = TutorialGate::IsShowing();
    // Kept from before the upgrade, because the decision at the end concerns the step in which the
    // player tapped.
    const TUTORIAL_STEP step = TutorialGate::Step();
    if (tutorial) {
        const bool upgradeStep =
            step == TUTORIAL_STEP::TAP_FOOD_UPGRADE || step == TUTORIAL_STEP::TAP_FOOD_UPGRADE2;
        // The two upgrade steps accept the first Korean food and the learning step accepts the
        // second; other taps are dropped, so the tutorial cannot be left by spending elsewhere.
        if (!(upgradeStep && id == "food.korean.1") &&
            !(step == TUTORIAL_STEP::TAP_FOOD_LEARN && id == "food.korean.2")) {
            return;
        }
    }
    // With 10 entries a food at level 10 stops here. A food not yet learned has no record and goes
    // on to be learned.
    if (const MsgUserFood* learned = users.GetUserFoodByUid(food.uid);
        learned != nullptr && learned->lev >= food.upgrade_list.size()) {
        return;  // the top level has no price
    }
    if (!users.UpgradeFood(food)) {
        return;
    }
    PlayFx(SoundManager::FX::Button);
    // The whole list is redrawn, not just the tapped row: the money spent may disable other
    // buttons, and the new level may meet another food's requirement.
    Refresh();
    if (GameScene* scene = GameScene::Find()) {
        scene->CalculateRevenuePerSecond();
    }
    if (GameUiPort* ui = FindGameUI()) {
        ui->UpdateGoldLabel();
        ui->UpdateDiaLabel();
    }
    // Saved before the tutorial moves on, so the new level is stored by the time the next step
    // begins.
    users.SaveUser();
    if (!tutorial) {
        return;
    }
    // Looked up again, since there was no record before if the food has just been learned.
    const MsgUserFood* learned = users.GetUserFoodByUid(food.uid);
    const std::uint32_t level = learned != nullptr ? learned->lev : 0;
    // The step ends exactly at level 5 and the later one at level 10. At level 4 neither branch
    // applies, and the player goes on tapping in the same step.
    if (step == TUTORIAL_STEP::TAP_FOOD_UPGRADE && level == 5) {
        TutorialGate::StartStep(TUTORIAL_STEP::TAP_STORE_MENU);
        Owner().SetActive(false);
    } else if (step == TUTORIAL_STEP::TAP_FOOD_UPGRADE2 && level == 10) {
        TutorialGate::StartStep(TUTORIAL_STEP::TAP_FOOD_LEARN);
        // The next step takes place in this same panel, so it stays open and the arrow moves on to
        // the second row.
        PointArrowAtRow(1);
    } else if (step == TUTORIAL_STEP::TAP_FOOD_LEARN) {
        TutorialGate::StartStep(TUTORIAL_STEP::TAP_CHEF_MENU);
        Owner().SetActive(false);
    }
}

}  // namespace pallamore
