/*
 * Shows the player's restaurants of one region as table rows and carries out their level-ups and
 * demolitions. SelectRegion lays out the tabs and calls LoadItems, which notes each row's region
 * and floor and lets the table look up the record whenever it draws a row. Button presses travel
 * from the row through its delegate to OnCellTouch, which either levels up at once or asks in a
 * dialog before removing. The panel remembers the player's total number of restaurants so that a
 * refresh knows when the rows must be built again. The tutorial relaxes some conditions and blocks
 * closing.
 */
#include "interface/menus/menu_panel_store.hpp"

#include <algorithm>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/managers/quest_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/store.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "interface/dialogs/tutorial_gate.hpp"
#include "interface/menus/menu_support.hpp"
#include "interface/tableview/ui_infinite_table_view.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {

namespace {

using namespace MenuView;

// The game data's record of a player's restaurant, or null when the game data no longer has it
// (a save older than the content): such a restaurant has nothing a row could draw or act on.
const MsgStore* ListedRecord(const MsgUserStore& store) {
    const MsgStore* record = GameDataManager::instance().GetStore(store.uid);
    // An empty level list is refused too: callers clamp a level between 1 and the list's size and
    // read the entry below it, which needs at least one entry.
    return record != nullptr && !record->upgrade_list.empty() ? record : nullptr;
}

constexpr engine::Color kRed{255, 0, 0, 255};
constexpr engine::Color kBlack{0, 0, 0, 255};
constexpr engine::Color kTabSelected{245, 196, 25, 255};
constexpr engine::Color kTabNormal{171, 201, 206, 255};
constexpr engine::Color kTabTextSelected{248, 242, 242, 255};
constexpr engine::Color kTabText{42, 40, 40, 255};

// Gives null for a cuisine without an icon here, and the row then leaves its TypeIcon sprite
// alone.
const char* CuisineIcon(FoodType type) {
    switch (type) {
        case FoodType::Korean:
            return "ui_icn_korea";
        case FoodType::American:
            return "ui_icn_usa";
        case FoodType::Japanese:
            return "ui_icn_japan";
        case FoodType::Italian:
            return "ui_icn_italy";
        case FoodType::Dessert:
            return "ui_icn_cafe";
        case FoodType::Chinese:
            return "ui_icn_china";
        case FoodType::Thai:
            return "ui_icn_thai";
        case FoodType::French:
            return "ui_icn_fr";
        case FoodType::Mexican:
            return "ui_icn_mx";
        default:
            return nullptr;
    }
}

std::string Count(std::uint64_t value) {
    return Utils::ConvertToStringWithComma(value, 6, false);
}

}  // namespace

// ---- Cell
// ----------------------------------------------------------------------------------------

void MenuCell_Store::Describe(engine::TypeBuilder<MenuCell_Store>& type) {
    type.Method("OnLevelUp", &MenuCell_Store::OnLevelUp)
        .Method("OnDestroyStore", &MenuCell_Store::OnDestroyStore);
}

// Sets the captions that are the same for every restaurant; SetData later writes only what differs
// between rows.
void MenuCell_Store::OnCreate() {
    const engine::GameObject& root = Owner();
    SetText(root, "Require", Text("str.require.condition"));
    // The sales towards the next level are a condition of its own: their bar says so.
    SetText(root, "RootSales/Title", Text("str.store.sales"));
    SetText(root, "RootGold/Title", Text("str.stored.gold"));
    SetText(root, "RootGuest/Title", Text("str.guest.rate"));
    SetText(root, "BtnUpgrade/Txt", Text("str.btn.level.up"));
    SetText(root, "BtnDestroy/Txt", Text("str.btn.destroy"));
    SetText(root, "BtnDestroy/Cost", std::to_string(SettingCount("cost_destroy")));
    ComponentExtensions::SetBtnHandler(*this, "BtnUpgrade", "OnLevelUp");
    ComponentExtensions::SetBtnHandler(*this, "BtnDestroy", "OnDestroyStore");
}

// Draws one restaurant and keeps the address of `userStore` for the buttons. `storeInfo` is the
// restaurant in the running scene and may be null; guest rate, stored gold and capacity then show
// as zero.
void MenuCell_Store::SetData(MsgUserStore& userStore, const Store* storeInfo,
                             MenuCell_Store_OnTouch dele) {
    const engine::GameObject& root = Owner();
    auto& users = UserDataManager::instance();
    const MsgStore* store = ListedRecord(userStore);
    // LoadItems already leaves out restaurants without a usable record; this check guards the list
    // access below for other callers.
    if (store == nullptr) {
        return;
    }
    const std::size_t levels = store->upgrade_list.size();
    // With 5 levels, a saved level 0 reads index 0 and a saved level 7 reads index 4, so a save
    // that does not fit the content still finds an entry.
    const std::size_t lev = std::clamp<std::size_t>(userStore.lev, 1, levels);
    const MsgStoreUpgrade& cur = store->upgrade_list[lev - 1];

    SetSprite(root, "Bg", userStore.floor % 2 == 0 ? "ui_restaList_Bg" : "ui_restaList_Bl");
    mDeleOnTouch = std::move(dele);
    mUserStore = &userStore;

    // While the tutorial shows, the sales are drawn as 1 of 1, a full bar, whatever the restaurant
    // has really sold.
    const bool tutorial = TutorialGate::IsShowing();
    const std::uint64_t required = tutorial ? 1 : cur.required_sales;
    const std::uint64_t sales = tutorial ? 1 : userStore.total_sales_count;

    SetText(root, "Floor", std::to_string(userStore.floor) + "F");
    SetText(root, "Title", Text(cur.name));
    SetText(root, "Level", "Lv." + std::to_string(userStore.lev));
    const float guestRate = storeInfo != nullptr ? storeInfo->GuestRate() : 0.0f;
    SetText(root, "RootGuest/Amount",
            Utils::FormatText(Text("str.format.guest.per.min"), {Utils::FloatText(guestRate)}));

    // Sales above the requirement are cut for display only: 130 of 100 shows as 100/100 with a
    // full bar. The button's test further down uses the uncut number.
    const std::uint64_t shown = std::min(sales, required);
    // A level that requires no sales counts as full, which also avoids dividing by zero.
    SetFill(root, "RootSales/Progress",
            required == 0 ? 1.0f : static_cast<float>(shown) / static_cast<float>(required));
    SetText(root, "RootSales/Amount", Count(shown) + "/" + Count(required));

    const std::uint64_t till = storeInfo != nullptr ? storeInfo->StoredGold() : 0;
    const std::uint64_t capacity = storeInfo != nullptr ? storeInfo->GoldCapacity() : 0;
    SetText(root, "RootGold/Amount", Count(till) + "/" + Count(capacity));
    // Red marks a full till. Without a scene restaurant both numbers are 0 and would match, so the
    // null test keeps that case black.
    SetTextColor(root, "RootGold/Amount", storeInfo != nullptr && till == capacity ? kRed : kBlack);

    const UserEncData* wallet = users.userEnc();
    const GameScene* scene = GameScene::Find();
    // One demolition at a time: the floors move when it ends.
    SetButtonEnabled(root, "BtnDestroy",
                     wallet != nullptr && wallet->Gem >= SettingCount("cost_destroy") &&
                         (scene == nullptr || !scene->IsDestroyingStore()));

    // The first floor of a region cannot be demolished: its upgrade button takes the whole height.
    const bool ground = userStore.floor == 1;
    // Position and size are set for both cases, because a row reused from floor 1 would otherwise
    // keep the tall button over BtnDestroy.
    SetLocalPosition(root, "BtnUpgrade", {275.8f, ground ? 0.0f : 39.0f, 0.0f});
    if (engine::Widget* button = WidgetAt(root, "BtnUpgrade")) {
        button->SetSize(138.0f, ground ? 215.0f : 142.0f);
    }
    SetActive(root, "BtnDestroy", !ground);

    if (const char* icon = CuisineIcon(store->type)) {
        SetSprite(root, "TypeIcon", icon);
    }

    // This compares the saved level, not the clamped one. Past this point the level is below the
    // size of the list, which makes the access to the next level's entry valid.
    if (userStore.lev >= levels) {
        SetText(root, "BtnUpgrade/Cost", Text("str.level.max"));
        SetButtonEnabled(root, "BtnUpgrade", false);
        SetFill(root, "RootSales/Progress", 1.0f);
        SetText(root, "RootSales/Amount", Text("str.level.max"));
        SetText(root, "RootCondition/Amount", "-");
        SetFill(root, "RootCondition/Progress", 0.0f);
        return;
    }

    // Stays true when the next level names no condition, so only sales and price decide then.
    bool met = true;
    // Levels count from 1, so the saved level is itself the index of the next entry: at level 2
    // the current entry is index 1 and the next is index 2.
    const MsgStoreUpgrade& next = store->upgrade_list[userStore.lev];
    if (!next.levelup_condition) {
        SetText(root, "RootCondition/Amount", "");
        SetFill(root, "RootCondition/Progress", 0.0f);
    } else {
        const MsgUidAndLevel& condition = *next.levelup_condition;
        const MsgUserFood* food = users.GetUserFoodByUid(condition.uid);
        // A dish the player does not have fails the condition, just like one whose level is too
        // low.
        met = food != nullptr && food->lev >= condition.lev;
        // A dish at level 3 of a required 4 fills 0.75, and one above the requirement stops at 1.
        // A missing dish or a required level of 0 gives an empty bar, the latter to avoid dividing
        // by zero.
        SetFill(
            root, "RootCondition/Progress",
            food != nullptr && condition.lev > 0
                ? std::min(1.0f, static_cast<float>(food->lev) / static_cast<float>(condition.lev))
                : 0.0f);
        // The name comes from the game data rather than the player's dish, so it can be shown even
        // when the player does not own the dish yet.
        const MsgFood* record = GameDataManager::instance().GetFood(condition.uid);
        SetText(root, "RootCondition/Amount",
                Utils::FormatText("{0} Lv.{1} ", {record != nullptr ? Text(record->name) : "",
                                                  std::to_string(condition.lev)}));
    }
    const MsgPrice cost = users.GetStoreLevelUpCost(userStore);
    SetText(root, "BtnUpgrade/Cost", PriceText(cost, false));
    // The tutorial enables the button whatever the conditions say, but LevelUp still has to
    // collect the price.
    SetButtonEnabled(root, "BtnUpgrade",
                     tutorial || (met && sales >= required && users.CanPay(cost)));
}

void MenuCell_Store::OnLevelUp() {
    // The press is passed on with the player's record; the row itself changes nothing and knows
    // nothing of prices.
    if (mDeleOnTouch && mUserStore != nullptr) {
        mDeleOnTouch(*mUserStore, StoreBtn::Levelup);
    }
}

void MenuCell_Store::OnDestroyStore() {
    if (mDeleOnTouch && mUserStore != nullptr) {
        mDeleOnTouch(*mUserStore, StoreBtn::Destroy);
    }
}

// ---- Panel
// ---------------------------------------------------------------------------------------

void MenuPanel_Store::Describe(engine::TypeBuilder<MenuPanel_Store>& type) {
    type.Method("Refresh", &MenuPanel_Store::Refresh)
        .Method("Reload", &MenuPanel_Store::Reload)
        .Method("OnBtnClose", &MenuPanel_Store::OnBtnClose)
        .Method("LoadRegionBtn", &MenuPanel_Store::LoadRegionBtn)
        .Method("OnRegionBtn", &MenuPanel_Store::OnRegionBtn, engine::MethodAccess::NonPublic);
}

// Looks up the list and its table when a handle gives null and keeps them for later calls. The
// result can still be null, so each caller checks it.
UIInfiniteTableView* MenuPanel_Store::TableView() {
    if (mList.Get() == nullptr) {
        mList = Owner().FindChild("Panel/List");
    }
    if (mTableView.Get() == nullptr && mList.Get() != nullptr) {
        mTableView = mList->GetComponent<UIInfiniteTableView>();
    }
    return mTableView.Get();
}

void MenuPanel_Store::OnCreate() {
    TableView();
    SetText(Owner(), "Title", Text("str.title.manage"));
    ComponentExtensions::SetBtnHandler(*this, "BtnClose", "OnBtnClose");
}

void MenuPanel_Store::OnStart() {
    // The tabs get their handlers, names and lock state first; selecting the region then colours
    // them, lays them out and fills the list.
    LoadRegionBtn();
    SelectRegion(mSelectedTabIdx);
}

void MenuPanel_Store::OnEnable() {
    // Before the first start, OnStart does this work. On later showings the tabs are updated, so a
    // region gained in the meantime becomes selectable.
    if (HasStarted()) {
        LoadRegionBtn();
    }
}

void MenuPanel_Store::OnUpdate() {
    const GameUiPort* ui = FindGameUI();
    // The back key is left to an open dialog; only without one does it close the panel.
    if (BackKeyPressed(*this) && ui != nullptr && !ui->IsDialogShowing()) {
        OnBtnClose();
    }
}

void MenuPanel_Store::LoadRegionBtn() {
    engine::GameObject* tabs = Owner().FindChild("RootRegionBtn");
    if (tabs == nullptr) {
        return;
    }
    auto& users = UserDataManager::instance();
    const auto& regions = GameDataManager::instance().regions();
    // Stops at the shorter of the two, so spare tabs keep their look and regions without a tab are
    // passed over.
    for (std::size_t i = 0; i < tabs->ChildCount() && i < regions.size(); ++i) {
        engine::GameObject* tab = tabs->Child(i);
        // The handler sits on the tab's "Bg" child, and OnRegionBtn relies on this: it finds the
        // tab by comparing the parent of the pressed object.
        ComponentExtensions::SetBtnHandler(*this, tab->FindChild("Bg"), "OnRegionBtn");
        if (auto* label = tab->GetComponentInChildren<engine::Label>(true)) {
            label->SetText(Text(regions[i].title));
        }
        if (auto* button = tab->GetComponentInChildren<engine::Button>(true)) {
            // A tab can be pressed only when the player has a record for its region.
            button->SetInteractable(users.GetUserRegionByUid(regions[i].uid) != nullptr);
        }
    }
}

void MenuPanel_Store::SelectRegion(int idx) {
    const auto& regions = GameDataManager::instance().regions();
    // Must come before the clamp: with no regions its upper bound would be -1, below the lower
    // bound of 0, which std::clamp does not allow.
    if (regions.empty()) {
        return;
    }
    idx = std::clamp(idx, 0, static_cast<int>(regions.size()) - 1);
    // Kept so that Reload shows the same region again.
    mSelectedTabIdx = idx;
    if (engine::GameObject* tabs = Owner().FindChild("RootRegionBtn")) {
        // Tabs are placed from left to right, each starting where the previous one ends plus a gap
        // of 1.5. With the first tab selected, the first three stand at -285, -129.5 and -20,
        // since the selected tab is 154 wide and the others 108.
        float x = -285.0f;
        for (std::size_t i = 0; i < tabs->ChildCount(); ++i) {
            engine::GameObject* tab = tabs->Child(i);
            const bool selected = static_cast<int>(i) == idx;
            if (auto* button = tab->GetComponentInChildren<engine::Button>(true)) {
                // The Disabled state is left out on purpose of the list, so the tab of a region
                // not owned keeps its own disabled colour.
                for (auto state : {engine::Button::State::Normal, engine::Button::State::Hover,
                                   engine::Button::State::Pressed}) {
                    button->SetStateColor(state, selected ? kTabSelected : kTabNormal);
                }
            }
            if (auto* label = tab->GetComponentInChildren<engine::Label>(true)) {
                label->SetColor(selected ? kTabTextSelected : kTabText);
            }
            const float width = selected ? 154.0f : 108.0f;
            // All widgets under the tab get the width, inactive ones included, so background and
            // label stay the same size.
            for (auto* widget : tab->GetComponentsInChildren<engine::Widget>(true)) {
                widget->SetWidth(width);
            }
            engine::Vec3 position = tab->LocalPosition();
            position.x = x;
            tab->SetLocalPosition(position);
            x += width + 1.5f;
        }
    }
    // A newly chosen region is shown from the top of its list.
    LoadItems(regions[static_cast<std::size_t>(idx)], true);
}

void MenuPanel_Store::OnRegionBtn(engine::GameObject* btn) {
    engine::GameObject* tabs = Owner().FindChild("RootRegionBtn");
    if (tabs == nullptr || btn == nullptr) {
        return;
    }
    // The position among the tabs is also the index of the region, as in LoadRegionBtn. An object
    // whose parent is none of the tabs is ignored.
    for (std::size_t i = 0; i < tabs->ChildCount(); ++i) {
        if (btn->Parent() == tabs->Child(i)) {
            SelectRegion(static_cast<int>(i));
            return;
        }
    }
}

// Counts the restaurants of all regions, including those without a usable record; without a user
// the count is 0.
std::size_t MenuPanel_Store::TotalStoreCount() const {
    const MsgUser* user = UserDataManager::instance().user();
    return user != nullptr ? user->stores.size() : 0;
}

void MenuPanel_Store::LoadItems(const MsgRegion& region, bool resetPosition) {
    UIInfiniteTableView* view = TableView();
    if (view == nullptr) {
        return;
    }
    auto& users = UserDataManager::instance();
    // Rows are kept as region and floor instead of pointers, so a record that has moved or gone
    // since then is looked up afresh when the row is drawn.
    mRows.clear();
    for (const MsgUserStore* store : users.GetStoreListByRegion(region)) {
        if (ListedRecord(*store) != nullptr) {
            mRows.emplace_back(store->region, store->floor);
        }
    }
    // Takes the total and not the number of rows, because Refresh and RefreshCell compare it with
    // the same total. With 7 restaurants of which 3 are in this region, it holds 7.
    mCellCount = TotalStoreCount();
    engine::Handle<MenuPanel_Store> self(this);
    view->Init(static_cast<int>(mRows.size()), [self](UIInfiniteTableCellItem& item, int index) {
        MenuPanel_Store* panel = self.Get();
        engine::GameObject* target = item.TargetObject();
        // The table may call this after the panel is gone or with an index outside the current
        // rows; both leave the cell as it is.
        if (panel == nullptr || target == nullptr || index < 0 ||
            static_cast<std::size_t>(index) >= panel->mRows.size()) {
            return;
        }
        const auto [regionUid, floor] = panel->mRows[static_cast<std::size_t>(index)];
        // The floor comes first here and the region second, the reverse of their order in mRows.
        MsgUserStore* record = UserDataManager::instance().GetUserStore(floor, regionUid);
        auto* cell = target->GetComponent<MenuCell_Store>();
        if (record == nullptr || cell == nullptr) {
            return;
        }
        GameScene* scene = GameScene::Find();
        // Without a scene the row is still drawn, only without its live numbers.
        const Store* info =
            scene != nullptr ? scene->GetStoreInfo(static_cast<std::int32_t>(floor),
                                                   GameDataManager::instance().GetRegion(regionUid))
                             : nullptr;
        // The delegate holds the panel by handle too, so a press on a row that outlives the panel
        // has no effect.
        cell->SetData(*record, info, [self](MsgUserStore& store, StoreBtn btn) {
            if (MenuPanel_Store* owner = self.Get()) {
                owner->OnCellTouch(store, btn);
            }
        });
    });
    // Comes after Init, since the arrow points at a button inside the table's head cell.
    if (TutorialGate::IsAt(TUTORIAL_STEP::TAP_STORE_UPGRADE)) {
        if (UIInfiniteTableCellItem* head = view->Head()) {
            if (engine::GameObject* target = head->TargetObject()) {
                TutorialGate::PointArrowAt(target->FindChild("BtnUpgrade"));
            }
        }
    }
    if (resetPosition) {
        view->ResetPosition();
    }
}

void MenuPanel_Store::Reload() {
    const auto& regions = GameDataManager::instance().regions();
    // The remembered index is clamped in case it does not fit the list of regions. Reloading also
    // scrolls back to the top.
    if (!regions.empty()) {
        LoadItems(regions[static_cast<std::size_t>(
                      std::clamp(mSelectedTabIdx, 0, static_cast<int>(regions.size()) - 1))],
                  true);
    }
}

void MenuPanel_Store::Refresh() {
    // A changed total means that a restaurant was added or removed, so the rows must be built
    // again. Otherwise redrawing is enough and the scroll position is not reset.
    if (mCellCount != TotalStoreCount()) {
        Reload();
        return;
    }
    if (UIInfiniteTableView* view = TableView()) {
        view->RefreshAllCells();
    }
}

void MenuPanel_Store::RefreshCell(int index) {
    // After a change of the total, the given index may stand for another restaurant, so the whole
    // list is loaded instead of one cell.
    if (mCellCount != TotalStoreCount()) {
        Reload();
        return;
    }
    if (UIInfiniteTableView* view = TableView()) {
        view->RefreshCell(index);
    }
}

void MenuPanel_Store::OnBtnClose() {
    // This also covers the back key, since OnUpdate closes through here.
    if (TutorialGate::IsShowing()) {
        return;
    }
    CloseMenuPanel(Owner());
}

void MenuPanel_Store::OnCellTouch(MsgUserStore& store, StoreBtn btn) {
    PlayFx(SoundManager::FX::Button);
    if (btn == StoreBtn::Levelup) {
        LevelUp(store);
    } else {
        AskDestroy(store);
    }
}

// Pays, raises the level, and only then updates the scene, the rows, the gold label and the
// quests, so that all of them see the new level. The save follows once these are done.
void MenuPanel_Store::LevelUp(MsgUserStore& store) {
    auto& users = UserDataManager::instance();
    const MsgStore* record = GameDataManager::instance().GetStore(store.uid);
    if (record == nullptr || store.lev >= record->upgrade_list.size()) {
        return;  // the top level has no price
    }
    // The price is worked out from the level before the raise, so payment has to come before
    // LevelupStore. A refused payment leaves everything as it was.
    if (!users.Pay(users.GetStoreLevelUpCost(store))) {
        return;
    }
    users.LevelupStore(store);
    GameScene* scene = GameScene::Find();
    if (scene != nullptr) {
        // The scene's own restaurant takes over the raised record before the revenue is
        // calculated, so that the sum can include the new level. A restaurant the scene does not
        // have is skipped.
        if (Store* world =
                scene->GetStoreInfo(static_cast<std::int32_t>(store.floor),
                                    GameDataManager::instance().GetRegion(store.region))) {
            world->SetStoreInfo(store);
            world->UpdateStoreLevelLabel();
        }
        scene->CalculateRevenuePerSecond();
    }
    // Every visible row is redrawn, not just this one, because the payment can also change which
    // other upgrades are affordable.
    if (UIInfiniteTableView* view = TableView()) {
        view->RefreshAllCells();
    }
    if (GameUiPort* ui = FindGameUI()) {
        ui->UpdateGoldLabel();
    }
    if (QuestManager::instance != nullptr) {
        QuestManager::instance->StoreLevelUp();
    }
    users.SaveUser();
    // OnBtnClose refuses while the tutorial shows, so the panel is hidden directly before the next
    // step starts.
    if (TutorialGate::IsAt(TUTORIAL_STEP::TAP_STORE_UPGRADE)) {
        Owner().SetActive(false);
        TutorialGate::StartStep(TUTORIAL_STEP::TAP_FOOD_MENU_2);
    }
}

// Asks before demolishing and shows the gem cost, region, floor, name and refund. Nothing is
// changed here; the work begins in ConfirmDestroy, and only after a confirmed answer.
void MenuPanel_Store::AskDestroy(MsgUserStore& store) {
    auto& users = UserDataManager::instance();
    const auto& data = GameDataManager::instance();
    const MsgStore* record = ListedRecord(store);
    const MsgRegion* region = data.GetRegion(store.region);
    if (record == nullptr) {
        return;
    }
    // Picks the name for the restaurant's level with the same clamping as the row, so the dialog
    // and the row agree.
    const std::size_t lev = std::clamp<std::size_t>(store.lev, 1, record->upgrade_list.size());
    const std::string message = Utils::FormatText(
        Text("str.msg.destroy.store.region"),
        {std::to_string(SettingCount("cost_destroy")), region != nullptr ? Text(region->title) : "",
         std::to_string(store.floor), Text(record->upgrade_list[lev - 1].name),
         PriceText(users.GetStoreRefundPrice(store), true)});
    engine::GameObject* dialog = Utils::ShowDialog("UI/Dialog_Destory", Text("str.notice").c_str(),
                                                   message.c_str(), nullptr, nullptr, false, false);
    auto* component = dialog != nullptr ? dialog->GetComponent<Dialog>() : nullptr;
    if (component == nullptr) {
        return;
    }
    engine::Handle<MenuPanel_Store> self(this);
    // Region and floor are copied because the answer comes later, when the reference to the record
    // may no longer be valid.
    const std::uint32_t regionUid = store.region;
    const std::uint32_t floor = store.floor;
    component->OnDissMiss = [self, regionUid, floor](bool confirmed) {
        if (MenuPanel_Store* panel = self.Get(); panel != nullptr && confirmed) {
            panel->ConfirmDestroy(regionUid, floor);
        }
    };
}

void MenuPanel_Store::ConfirmDestroy(std::uint32_t region, std::uint32_t floor) {
    auto& users = UserDataManager::instance();
    // The record is looked up again at the time of the answer and is null if no restaurant stands
    // on that floor any more.
    MsgUserStore* store = users.GetUserStore(floor, region);
    const std::uint64_t cost = SettingCount("cost_destroy");
    const UserEncData* wallet = users.userEnc();
    // The panel is asked to close before the checks, so this happens even when the demolition does
    // not go ahead.
    OnBtnClose();
    // Gems are unsigned: a wallet that fell below the price since the row was drawn pays
    // nothing and keeps its restaurant.
    if (store == nullptr || wallet == nullptr || wallet->Gem < cost) {
        return;
    }
    GameScene* scene = GameScene::Find();
    if (scene == nullptr) {
        return;
    }
    // The gems are taken when the restaurant is actually removed, at the end of its slide, in
    // the same step as the record and the save. While another removal runs the world refuses
    // this one and asks for nothing.
    scene->DestroyStore(*store, [cost] {
        // The wallet is fetched again instead of using the pointer from above, since this runs
        // later. Only the price is captured, so the step does not depend on the panel still
        // existing.
        UserEncData* gems = UserDataManager::instance().userEnc();
        // Gems may have been spent during the slide. With 3 left and a price of 5, the subtraction
        // would wrap round to a huge number, so the step takes nothing and returns false.
        if (gems == nullptr || gems->Gem < cost) {
            return false;
        }
        gems->Gem -= cost;
        if (GameUiPort* ui = FindGameUI()) {
            ui->UpdateDiaLabel();
        }
        return true;
    });
}

}  // namespace pallamore
