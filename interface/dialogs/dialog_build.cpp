/*
 * Lists one row per food type for building a store on the current region's next floor, and reports
 * the chosen store once. LoadItems gives the table a row count and a fill callback, which passes
 * SetData the type, the floor count and a tap delegate leading back to OnRowTouch. That method
 * hides the list behind a confirm dialog, or builds at once during the tutorial. Callbacks hold
 * handles instead of pointers because they can outlive the dialog, and mReported stops a second
 * report.
 */
#include "interface/dialogs/dialog_build.hpp"

#include <string>
#include <vector>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/player/money.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/sound_manager.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "interface/dialogs/tutorial_gate.hpp"
#include "interface/tableview/ui_infinite_table_view.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {

namespace {

// Sprite names for a row's "Img" (picture) and "Type" (icon).
struct CuisineArt {
    const char* picture;
    const char* icon;
};

// The food type's number is the index, so the table must keep the order of FoodType: 2 gives
// "build_jp". Numbers such as -1 or 9 give empty names, and the bound 9 has to grow along with the
// table.
CuisineArt ArtOf(int type) {
    static constexpr CuisineArt kArt[] = {
        {"build_kr", "ui_icn_korea"},  {"build_usa", "ui_icn_usa"},   {"build_jp", "ui_icn_japan"},
        {"build_it", "ui_icn_italy"},  {"build_cafe", "ui_icn_cafe"}, {"build_chn", "ui_icn_china"},
        {"build_thai", "ui_icn_thai"}, {"build_fr", "ui_icn_fr"},     {"build_mx", "ui_icn_mx"},
    };
    return type >= 0 && type < 9 ? kArt[type] : CuisineArt{"", ""};
}

// Get can throw StringTableError; catching it here lets the row or message be finished with
// whatever TryGet returns.
std::string TextOf(std::uint32_t uid) {
    try {
        return StringTable::Get(uid);
    } catch (const StringTableError&) {
        return StringTable::TryGet(uid);
    }
}

void PlayFx(SoundManager::FX clip) {
    if (SoundManager* sound = SoundManager::instance) {
        sound->PlayFx(clip, false);
    }
}

constexpr engine::Color kWhite{255, 255, 255, 255};
constexpr engine::Color kRed{255, 0, 0, 255};

}  // namespace

// ---- Row
// -----------------------------------------------------------------------------------------

void Dialog_Build_ListItem::Describe(engine::TypeBuilder<Dialog_Build_ListItem>& type) {
    type.Method("OnTouch", &Dialog_Build_ListItem::OnTouch)
        .Method("OnClose", &Dialog_Build_ListItem::OnClose);
}

void Dialog_Build_ListItem::OnCreate() {
    if (auto* caption = Owner().FindChildComponent<engine::Label>("Btn/Txt")) {
        caption->SetText(UiText("str.btn.build"));
    }
    ComponentExtensions::SetBtnHandler(*this, "Btn", "OnTouch");
}

// Fills the row for one food type. maxFloor is the number of floors the region already has, and
// the store would go on the floor above them. Two separate results come out: whether the
// conditions lock the row, and whether the player can pay.
void Dialog_Build_ListItem::SetData(int type, int maxFloor, OnBuildTouch dele) {
    const engine::GameObject& root = Owner();
    mDeleOnTouch = std::move(dele);
    mType = type;
    const CuisineArt art = ArtOf(type);
    auto& data = GameDataManager::instance();
    auto& users = UserDataManager::instance();
    // With 3 floors standing this asks for the record of floor 4, whose weight goes into the
    // price.
    const MsgFloor* floor = data.GetFloorInfo(static_cast<std::uint32_t>(maxFloor + 1));
    const MsgStore* store = data.GetStoreByType(static_cast<FoodType>(type));
    // Has to come before upgrade_list.front() below, which is undefined on an empty list.
    if (store == nullptr || store->upgrade_list.empty()) {
        if (auto* button = root.FindChildComponent<engine::Button>("Btn")) {
            button->SetInteractable(false);
        }
        return;
    }
    const MsgStoreUpgrade& first = store->upgrade_list.front();
    // A first upgrade without a cost counts as a default price. The weight 0 for a missing floor
    // only serves to produce a price to show, since affordable is false in that case.
    const MsgPrice cost =
        Utils::GetBuildCost(first.cost.value_or(MsgPrice{}), users.GetBuildCostReduceByResearch(),
                            floor != nullptr ? floor->weight_build_cost : 0.0f);
    // Without a record for the next floor there is nothing to build on.
    const bool affordable = floor != nullptr && users.CanPay(cost);

    // Compares the floors that exist, not the one to be built: min_floor 3 with 2 floors is unmet,
    // though the store would stand on floor 3. A min_floor of 0 is met from the start.
    const bool floorMet = static_cast<std::uint32_t>(maxFloor) >= store->min_floor;
    bool conditionsMet = true;
    if (engine::GameObject* conditions = root.FindChild("RootCondition")) {
        std::size_t slot = 0;
        const std::size_t slots = conditions->ChildCount();
        if (store->min_floor != 0 && slot < slots) {
            engine::GameObject* line = conditions->Child(slot++);
            line->SetActive(true);
            if (auto* label = line->GetComponent<engine::Label>()) {
                label->SetText(Utils::FormatText(UiText("str.msg.min.floor"),
                                                 {std::to_string(store->min_floor)}));
                label->SetColor(floorMet ? kWhite : kRed);
            }
        }
        // Only the conditions the row has a line for count: a row never stays locked with
        // nothing on it saying why.
        for (const MsgUidAndLevel& condition : store->build_condition) {
            if (slot >= slots) {
                break;
            }
            // The player's highest level among stores of this uid decides: a best level of 4 fails
            // a condition of 5.
            const bool met = users.GetStoreMaxLevelByUid(condition.uid) >= condition.lev;
            conditionsMet = conditionsMet && met;
            engine::GameObject* line = conditions->Child(slot++);
            line->SetActive(true);
            if (auto* label = line->GetComponent<engine::Label>()) {
                const MsgStore* required = data.GetStore(condition.uid);
                const std::string name = required != nullptr && !required->upgrade_list.empty()
                                             ? TextOf(required->upgrade_list.front().name)
                                             : std::string();
                label->SetText(
                    Utils::FormatText("Lv{0} {1}", {std::to_string(condition.lev), name}));
                label->SetColor(met ? kWhite : kRed);
            }
        }
        // Lines left over are hidden, or they would show the layout's text or that of an earlier
        // fill with more conditions.
        for (; slot < slots; ++slot) {
            conditions->Child(slot)->SetActive(false);
        }
    }
    // Only conditions lock and dim a row. One that is merely too expensive stays bright and shows
    // no condition lines, but its button is off.
    const bool locked = !(conditionsMet && floorMet);
    if (engine::GameObject* dim = root.FindChild("Dim")) {
        dim->SetActive(locked);
    }
    if (engine::GameObject* conditions = root.FindChild("RootCondition")) {
        conditions->SetActive(locked);
    }
    if (auto* bg = root.FindChildComponent<engine::Sprite>("Bg")) {
        // The background follows the parity of the type number, not the row's position, so a food
        // type keeps its colour wherever the list places it.
        bg->SetColor(type % 2 == 1 ? engine::Color{244, 218, 174, 255}
                                   : engine::Color{170, 201, 207, 255});
    }
    if (auto* picture = root.FindChildComponent<engine::Sprite>("Img")) {
        picture->SetSpriteName(art.picture);
    }
    if (auto* icon = root.FindChildComponent<engine::Sprite>("Type")) {
        icon->SetSpriteName(art.icon);
    }
    if (auto* name = root.FindChildComponent<engine::Label>("Name")) {
        name->SetText(TextOf(first.name));
    }
    if (auto* label = root.FindChildComponent<engine::Label>("Btn/Cost")) {
        label->SetText(Utils::ConvertPriceToString(cost, true));
    }
    if (auto* button = root.FindChildComponent<engine::Button>("Btn")) {
        button->SetInteractable(!locked && affordable);
    }
}

void Dialog_Build_ListItem::OnTouch() {
    // mType and the delegate come from the latest SetData, so a refilled row reports its new type.
    if (mDeleOnTouch) {
        mDeleOnTouch(mType);
    }
}

void Dialog_Build_ListItem::OnClose() {
    Owner().Destroy();
}

// ---- Dialog
// --------------------------------------------------------------------------------------

void Dialog_Build::Describe(engine::TypeBuilder<Dialog_Build>& type) {
    // The registered name "OnClose" stands for OnBtnClose, not for OnClose(bool). OnCreate binds
    // the close button through this name, so both strings must change together.
    type.Method("OnClose", &Dialog_Build::OnBtnClose);
}

// Finds the list and its table on first use and again whenever a handle has gone empty. Returns
// null when the layout has no "Panel/List" or the list carries no table component.
UIInfiniteTableView* Dialog_Build::TableView() {
    if (mList.Get() == nullptr) {
        mList = Owner().FindChild("Panel/List");
    }
    if (mTableView.Get() == nullptr && mList.Get() != nullptr) {
        mTableView = mList->GetComponent<UIInfiniteTableView>();
    }
    return mTableView.Get();
}

void Dialog_Build::OnCreate() {
    // Called for its side effect: it fills mList, which OnStart reads directly.
    TableView();
    ComponentExtensions::SetBtnHandler(*this, "BtnClose", "OnClose");
}

void Dialog_Build::OnStart() {
    if (auto* title = Owner().FindChildComponent<engine::Label>("Title")) {
        title->SetText(UiText("str.btn.build"));
    }
    int depth = 0;
    if (DialogHost* host = FindDialogHost()) {
        depth = host->GetDialogDepth(Owner());
    } else {
        depth = DialogDepth::NextCounterDepth();
    }
    if (auto* panel = GetComponent<engine::Panel>()) {
        panel->SetDepth(depth);
    }
    if (engine::GameObject* list = mList.Get()) {
        if (auto* panel = list->GetComponent<engine::Panel>()) {
            // One above the dialog's own panel, so the rows lie over it. The topmost test in
            // OnUpdate relies on inner panels taking the depths directly above.
            panel->SetDepth(depth + 1);
        }
    }
    LoadItems(true);
}

void Dialog_Build::OnUpdate() {
    if (!GetWorld().Input().BackPressed() || TutorialGate::IsShowing()) {
        return;
    }
    DialogHost* host = FindDialogHost();
    const auto* panel = GetComponent<engine::Panel>();
    if (host == nullptr || panel == nullptr) {
        return;
    }
    // The top dialog: its own panel sits as far below the highest depth as it has inner panels.
    const auto panels = Owner().GetComponentsInChildren<engine::Panel>(true);
    // With two panels at depths 10 and 11 and a highest depth of 11, 11 - 2 + 1 = 10 matches and
    // the dialog closes. Another dialog at 12 makes it 11, and the key is left alone.
    if (panel->Depth() == host->GetMaxDialogDepth() - static_cast<int>(panels.size()) + 1) {
        OnClose(false);
    }
}

void Dialog_Build::LoadItems(bool resetPosition) {
    UIInfiniteTableView* view = TableView();
    if (view == nullptr) {
        return;
    }
    const std::vector<FoodType> types = GameDataManager::instance().GetFoodTypeList();
    engine::Handle<Dialog_Build> self(this);
    // The callback keeps its own copy of the types and a handle to the dialog, because the table
    // can call it after LoadItems has returned.
    view->Init(
        static_cast<int>(types.size()), [self, types](UIInfiniteTableCellItem& item, int index) {
            engine::GameObject* target = item.TargetObject();
            auto* row = target != nullptr ? target->GetComponent<Dialog_Build_ListItem>() : nullptr;
            if (row == nullptr || index < 0 || static_cast<std::size_t>(index) >= types.size()) {
                return;
            }
            // Read at each fill and not captured, so a row filled later uses the floor count of
            // that moment. Without a scene the count is 0.
            GameScene* scene = GameScene::Find();
            const int floors = scene != nullptr ? scene->GetFloorCountForCurrentRegion() : 0;
            row->SetData(static_cast<int>(types[static_cast<std::size_t>(index)]), floors,
                         [self](int type) {
                             if (Dialog_Build* dialog = self.Get()) {
                                 dialog->OnRowTouch(type);
                             }
                         });
        });
    // The arrow goes to the first row's build button, so this must follow Init, which sets up the
    // rows.
    if (TutorialGate::IsShowing()) {
        if (UIInfiniteTableCellItem* head = view->Head()) {
            if (engine::GameObject* target = head->TargetObject()) {
                TutorialGate::PointArrowAt(target->FindChild("Btn"));
            }
        }
    }
    if (resetPosition) {
        view->ResetPosition();
    }
}

// Turns a tap on a row into a build. The sound plays even when the tap is then dropped, either
// because the type has no store or because a store was already reported.
void Dialog_Build::OnRowTouch(int type) {
    PlayFx(SoundManager::FX::Build);
    const MsgStore* store = GameDataManager::instance().GetStoreByType(static_cast<FoodType>(type));
    if (store == nullptr || mReported) {
        return;
    }
    engine::Handle<Dialog_Build> self(this);
    // Shared by the tutorial and the confirm dialog. The handle is checked because the
    // confirmation may be answered after this dialog is gone. The store is held as a plain
    // pointer, so its record must stay in place until then.
    auto build = [self, store] {
        Dialog_Build* dialog = self.Get();
        if (dialog == nullptr || dialog->mReported) {
            return;
        }
        // Set before OnStoreBuild is called, so a tap or answer arriving from inside that call
        // finds the build already reported.
        dialog->mReported = true;
        if (dialog->OnStoreBuild) {
            dialog->OnStoreBuild(*store);
        }
        // Forced, because an unforced close is refused while the tutorial shows.
        dialog->OnClose(true);
    };
    if (TutorialGate::IsShowing()) {
        build();
        // Asked after build(), so it sees the step as OnStoreBuild left it.
        if (TutorialGate::IsAt(TUTORIAL_STEP::TAP_BUILD_CONFIRM)) {
            TutorialGate::StartStep(TUTORIAL_STEP::TAP_SKILL_SWAP_BTN);
        }
        return;
    }
    GameScene* scene = GameScene::Find();
    const MsgRegion* region = scene != nullptr ? scene->CurrentRegion() : nullptr;
    const int floors = scene != nullptr ? scene->GetFloorCountForCurrentRegion() : 0;
    // The message names the floor to be built: with 2 floors standing it says 3. A missing region
    // or upgrade leaves its place empty.
    const std::string message = Utils::FormatText(
        UiText("str.msg.confirm.build.region"),
        {region != nullptr ? TextOf(region->title) : std::string(), std::to_string(floors + 1),
         store->upgrade_list.empty() ? std::string() : TextOf(store->upgrade_list.front().name)});
    engine::GameObject* confirm = Utils::ShowDialog(
        "UI/Dialog", UiText("str.notice").c_str(), message.c_str(), nullptr, nullptr, false, false);
    auto* dialog = confirm != nullptr ? confirm->GetComponent<Dialog>() : nullptr;
    if (dialog == nullptr) {
        if (confirm != nullptr) {
            confirm->Destroy();
        }
        return;  // no confirmation to ask: nothing is built
    }
    // Hidden only once the confirmation is known to exist, so the failure path above leaves the
    // list on screen. Declining shows it again; confirming destroys it while still hidden.
    Owner().SetActive(false);
    dialog->OnDissMiss = [self, build](bool confirmed) {
        if (confirmed) {
            build();
        } else if (Dialog_Build* own = self.Get()) {
            own->Owner().SetActive(true);
        }
    };
}

// During the tutorial only a forced close gets through, so the back key cannot leave the list
// before something is built.
void Dialog_Build::OnClose(bool force) {
    if (TutorialGate::IsShowing() && !force) {
        return;
    }
    PlayFx(SoundManager::FX::Button);
    if (GameScene* scene = GameScene::Find()) {
        // Scrolling is switched on at each close that passes the check above, after a build as
        // well as after a plain exit.
        scene->EnableScroll(true);
    }
    Owner().Destroy();
}

}  // namespace pallamore
