/*
 * Lets the player fill the slots of a research recipe from a grid of owned resources, then
 * resolves the attempt after a short effect and shows a complete or fail dialog. SetData sizes
 * mSelectedList to the recipe, one uid per slot with 0 for empty, and taps on cells and slots edit
 * that list through AddResource and RemoveResource. UpdateCount and RefreshSlot derive the counts,
 * the slots and the OK button from it, so they run after each edit. OnConfirm asks, StartResearch
 * hides the dialog, and ShowResult spends the resources, books a success and saves. The result
 * dialog's callback then leads back here or closes everything.
 */
#include "interface/dialogs/dialog_research.hpp"

#include <map>

#include "core/format/number_format.hpp"
#include "core/gamedata/constants.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "core/world/game_scene.hpp"
#include "data/records/text_keys.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_view.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/chef_display.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/ports/online_ports.hpp"
#include "platform/properties/kobal_game_web_log.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {
namespace {

// The distance between neighbouring cell centres, the same across and down.
constexpr float kCellPitch = 105.0f;
constexpr int kCellsPerRow = 6;
// The delay between the confirmed question and ShowResult, and so the time the effect stays on
// screen.
constexpr float kResearchSeconds = 3.0f;

// The top-dialog test of a dialog whose own panel is the first of `panels` clip panels.
bool IsTopDialog(const engine::GameObject& object, DialogHost& host) {
    const auto* panel = object.GetComponent<engine::Panel>();
    if (panel == nullptr) {
        return false;
    }
    const auto panels =
        static_cast<int>(object.GetComponentsInChildren<engine::Panel>(true).size());
    // Assumes the dialog's panels take consecutive depths up to the maximum. Example: root at 11,
    // scroll view at 12, maximum 12, two panels: 12 - 2 + 1 = 11, so it is on top. Another dialog
    // at 13 raises the maximum and the test fails.
    return panel->Depth() == host.GetMaxDialogDepth() - panels + 1;
}

void SetButtonSprites(engine::Button* button, const std::string& sprite) {
    if (button == nullptr) {
        return;
    }
    for (auto state : {engine::Button::State::Normal, engine::Button::State::Hover,
                       engine::Button::State::Pressed, engine::Button::State::Disabled}) {
        button->SetStateSprite(state, sprite);
    }
    // The state sprites are what the button switches between; the widget is set as well so that
    // the new picture shows without waiting for a state change.
    if (auto* widget = dynamic_cast<engine::Sprite*>(button->TargetWidget())) {
        widget->SetSpriteName(sprite);
    }
}

std::string PercentText(float bonusValue) {
    // The bonus in percent as a single-precision number (0.1 gives 10).
    return Utils::FloatText(bonusValue * 100.0f);
}

}  // namespace

// Maps a bonus type to its label sprite, its reward text key and the name written to the web log.
// The log names are separate from the sprite names (Exp uses the upgrade label but logs as
// "chef_exp"), so a new type needs all three.
ResearchBonusInfo BonusInfo(MsgResearch::BonusType type) {
    switch (type) {
        case MsgResearch::BonusType::Price:
            return {"ui_label_price", "str.research.reward.price", "price"};
        case MsgResearch::BonusType::Critical:
            return {"ui_label_critical", "str.research.reward.critical", "critical"};
        case MsgResearch::BonusType::Build_Cost:
            return {"ui_label_build", "str.research.reward.build", "build_cost"};
        case MsgResearch::BonusType::Exp:
            return {"ui_label_upgrade", "str.research.reward.exp", "chef_exp"};
    }
    // A value outside the four cases gets empty strings instead of a failure.
    return {"", "", ""};
}

// ---- MenuCell_Resource -------------------------------------------------------------------------

void MenuCell_Resource::Describe(engine::TypeBuilder<MenuCell_Resource>& type) {
    type.Method("OnClick", &MenuCell_Resource::OnClick);
}

void MenuCell_Resource::OnStart() {
    ComponentExtensions::SetBtnHandler(*this, "Icon", "OnClick");
}

// The cell keeps a pointer to the record, so the record has to outlive it. The count shown first
// is the plain owned amount; Dialog_Research lowers it as units are placed in slots.
void MenuCell_Resource::SetData(const MsgResource& resource, MenuCell_Resource_OnTouch dele) {
    mResource = &resource;
    mDeleOnTouch = std::move(dele);
    UpdateCount(UserDataManager::instance().GetResourceCount(resource));
    if (engine::GameObject* icon = Owner().FindChild("Icon")) {
        SetButtonSprites(icon->GetComponent<engine::Button>(), resource.icon.Str());
    }
}

// The count is what is left to place, not necessarily what is owned. At 0 the number is hidden,
// the icon fades and the button stops reacting. AddResource does not look at the count, so this
// disabled button is what keeps a selection within the player's stock.
void MenuCell_Resource::UpdateCount(std::int32_t count) {
    engine::GameObject& root = Owner();
    const bool some = count > 0;
    if (engine::GameObject* label = root.FindChild("Count")) {
        label->SetActive(some);
        if (auto* text = label->GetComponent<engine::Label>()) {
            text->SetText(std::to_string(count));
            // Red marks a resource that has reached the maximum count.
            text->SetColor(count == static_cast<std::int32_t>(Constants::MaxResourceCount)
                               ? engine::Color{255, 0, 0, 255}
                               : engine::Color{0, 0, 0, 255});
        }
    }
    if (engine::GameObject* icon = root.FindChild("Icon")) {
        const float alpha = some ? 1.0f : 0.4f;
        // Adding 0.5 rounds the alpha to the nearest byte: 0.4 x 255 + 0.5 is cut to 102.
        const engine::Color white{255, 255, 255, static_cast<std::uint8_t>(alpha * 255.0f + 0.5f)};
        if (auto* button = icon->GetComponent<engine::Button>()) {
            button->SetInteractable(some);
            for (auto state : {engine::Button::State::Normal, engine::Button::State::Hover,
                               engine::Button::State::Pressed, engine::Button::State::Disabled}) {
                // All four states get the faded colour, because a button that has just been
                // disabled would otherwise take its tint from a state left at full strength.
                button->SetStateColor(state, white);
            }
        }
        if (auto* sprite = icon->GetComponent<engine::Sprite>()) {
            sprite->SetColor(white);
        }
    }
}

void MenuCell_Resource::OnClick() {
    if (mDeleOnTouch && mResource != nullptr) {
        // The copy keeps the callable alive even if the handler changes this cell's delegate.
        const auto callback = mDeleOnTouch;
        callback(*mResource);
    }
}

// ---- Dialog_Research ---------------------------------------------------------------------------

void Dialog_Research::Describe(engine::TypeBuilder<Dialog_Research>& type) {
    // The names must match the strings used for binding: the button handlers in OnCreate and, for
    // ShowResult, the delayed call in OnConfirm.
    type.Method("OnRemove", &Dialog_Research::OnRemove, engine::MethodAccess::NonPublic)
        .Method("OnConfirm", &Dialog_Research::OnConfirm)
        .Method("OnReset", &Dialog_Research::OnReset)
        .Method("OnBtnBack", &Dialog_Research::OnBtnBack)
        .Method("ShowResult", &Dialog_Research::ShowResult);
}

// Looks up the slot rows here because SetData already needs them. Each child of RootSlot shares
// one handler, and OnRemove tells them apart by the pressed object.
void Dialog_Research::OnCreate() {
    engine::GameObject& root = Owner();
    mGameUI = FindDialogHost();
    mRootGrid = root.FindChild("ScrollView/RootGrid");
    mRootSlot = root.FindChild("RootSlot");
    mRootSlotBG = root.FindChild("RootSlotBG");
    if (engine::GameObject* slots = mRootSlot.Get()) {
        for (engine::GameObject* slot : slots->Children()) {
            ComponentExtensions::SetBtnHandler(*this, slot, "OnRemove");
        }
    }
    ComponentExtensions::SetBtnHandler(*this, "BtnOK", "OnConfirm");
    ComponentExtensions::SetBtnHandler(*this, "BtnCancel", "OnReset");
    ComponentExtensions::SetBtnHandler(*this, "BtnBack", "OnBtnBack");
}

int Dialog_Research::CostResearch() const {
    return SettingInt("cost_research");
}

// The number of recipe slots the layout can really show: the smaller of both rows, capped by the
// recipe. A missing row counts as 0, so loops bounded by this value may use both rows without
// testing them for null.
std::size_t Dialog_Research::UsableSlots() const {
    const engine::GameObject* slots = mRootSlot.Get();
    const engine::GameObject* backs = mRootSlotBG.Get();
    const std::size_t shown = std::min(slots != nullptr ? slots->ChildCount() : 0,
                                       backs != nullptr ? backs->ChildCount() : 0);
    return std::min(shown, mSelectedList.size());
}

// Starts a fresh selection for the recipe and dresses the spare slots. The record is kept by
// pointer and must outlive the dialog. OnCreate has to have run, since the slot rows are read
// here.
void Dialog_Research::SetData(const MsgResearch& research) {
    mResearch = &research;
    // One entry per required resource, in the same order; 0 marks an empty slot.
    mSelectedList.assign(research.required_resources.size(), 0);
    engine::GameObject& root = Owner();
    ChefDisplay::SetText(root, "Title", ChefDisplay::UidText(research.title));
    ChefDisplay::SetSprite(root, "Icon", research.icon.Str());
    ChefDisplay::SetSprite(root, "Stroke", BonusInfo(research.bonusType).sprite);
    const std::size_t n = mSelectedList.size();
    if (engine::GameObject* slots = mRootSlot.Get()) {
        const auto& children = slots->Children();
        for (std::size_t i = n; i < children.size(); ++i) {
            children[i]->SetActive(false);
        }
    }
    if (engine::GameObject* backs = mRootSlotBG.Get()) {
        const auto& children = backs->Children();
        // Spare backgrounds get the closed picture. With five in the layout and three resources in
        // the recipe these are indices 3 and 4. RefreshSlot stops at the recipe's length, so what
        // is set here stays.
        for (std::size_t i = n; i < children.size(); ++i) {
            ChefDisplay::SetActive(*children[i], "Border", false);
            ChefDisplay::SetActive(*children[i], "Img", true);
            ChefDisplay::SetSprite(*children[i], "Img", "ui_icn_closed");
            if (auto* sprite = children[i]->FindChildComponent<engine::Sprite>("Img")) {
                sprite->SetAlpha(1.0f);
            }
        }
    }
    if (UsableSlots() < n) {
        engine::LogError("Dialog_Research: research " + std::to_string(research.uid) + " needs " +
                         std::to_string(n) + " slots, the layout shows " +
                         std::to_string(UsableSlots()) + "; it cannot be confirmed");
    }
    RefreshSlot();
}

void Dialog_Research::OnStart() {
    engine::GameObject& root = Owner();
    if (mGameUI == nullptr) {
        mGameUI = FindDialogHost();
    }
    TakeDialogDepth(root, mGameUI);
    if (engine::GameObject* scroll = root.FindChild("ScrollView")) {
        // Must follow TakeDialogDepth, as it builds on the depth the root has just received. Root
        // and list then occupy consecutive depths, which IsTopDialog counts on.
        DialogPanel(*scroll).SetDepth(DialogPanel(root).Depth() + 1);
    }
    Utils::SetLabelText(&root, "BtnOK/Txt", "str.btn.confirm.research");
    Utils::SetLabelText(&root, "BtnCancel/Txt", "str.btn.reset");
    Utils::SetLabelText(&root, "ScrollTitle", "str.title.resource.list");
    ChefDisplay::SetText(root, "BtnOK/Cost", std::to_string(CostResearch()));
    StartTask(BuildGrid());
}

// Fills the list with one cell per resource known to the game, owned or not. Leaves quietly if the
// layout lacks the grid or the scroll view, and stops with a log entry if the cell resource is
// missing.
engine::Task Dialog_Research::BuildGrid() {
    // The clip size is read after the frame has ended, and all cell positions are worked out from
    // it.
    co_await engine::EndOfFrame{};
    engine::GameObject* grid = mRootGrid.Get();
    engine::GameObject* scroll = Owner().FindChild("ScrollView");
    if (grid == nullptr || scroll == nullptr) {
        co_return;
    }
    const engine::Vec2 size = DialogPanel(*scroll).ClipSize();
    const auto& resources = GameDataManager::instance().resources();
    auto* view = scroll->GetComponent<engine::ScrollView>();
    engine::Handle<Dialog_Research> self(this);
    for (std::size_t a = 0; a < resources.size(); ++a) {
        engine::GameObject* cell =
            engine::Resources::Default().Instantiate("UI/ListItem_Resource", grid);
        if (cell == nullptr) {
            engine::LogError("Dialog_Research: the cell resource UI/ListItem_Resource is missing");
            co_return;
        }
        const auto column = static_cast<float>(a % kCellsPerRow);
        const auto row = static_cast<float>(a / kCellsPerRow);
        // Positions are measured from the centre of the clip area, filling rows from the top left.
        // In an area of 640 x 400, cell 7 has column 1 and row 1: x = -320 + 54 + 105 = -161 and y
        // = 200 - 49 - 105 = 46.
        cell->SetLocalPosition(
            {-size.x / 2 + 5 + 49 + column * kCellPitch, size.y / 2 - 49 - row * kCellPitch, 0});
        cell->SetLocalScale({1, 1, 1});
        cell->SetName("ListItem_Resource" + std::to_string(a));
        if (auto* item = cell->GetComponent<MenuCell_Resource>()) {
            // The handle lets a tap on a leftover cell do nothing once the dialog is gone.
            item->SetData(resources[a], [self](const MsgResource& resource) {
                if (Dialog_Research* dialog = self.Get()) {
                    dialog->AddResource(resource);
                }
            });
        }
        if (view != nullptr) {
            for (auto* drag : cell->GetComponentsInChildren<engine::DragScrollView>(true)) {
                // Points the cell's drag parts at this list, so a drag that starts on a cell
                // scrolls it.
                drag->SetTarget(view);
            }
        }
    }
    if (view != nullptr) {
        // Done after the loop, so the reset sees the complete content.
        view->ResetPosition();
    }
}

// Puts one unit into a slot. For a visible recipe a free slot that asks for this resource is
// preferred, then the first free one. With {5, 7, 5} required and nothing placed, 7 goes to slot 1
// and a second 7 to slot 0. When no slot is free the tap has no effect.
void Dialog_Research::AddResource(const MsgResource& resource) {
    if (mResearch == nullptr) {
        return;
    }
    const std::size_t usable = UsableSlots();
    std::optional<std::size_t> slot;
    // A hidden recipe skips this pass, since landing in the matching slot would give the recipe
    // away.
    if (!mResearch->isHidden) {
        for (std::size_t i = 0; i < usable; ++i) {
            if (mSelectedList[i] == 0 && mResearch->required_resources[i] == resource.uid) {
                slot = i;
                break;
            }
        }
    }
    if (!slot) {
        for (std::size_t i = 0; i < usable; ++i) {
            if (mSelectedList[i] == 0) {
                slot = i;
                break;
            }
        }
    }
    if (!slot) {
        return;
    }
    mSelectedList[*slot] = resource.uid;
    // Comes after the list has been changed, because UpdateCount derives the remaining amount from
    // it.
    UpdateCount(resource);
    RefreshSlot();
}

// Empties one slot and gives its unit back to the list. Out-of-range indices are ignored, and
// clearing an empty slot just redraws.
void Dialog_Research::RemoveResource(int idx) {
    if (mSelectedList.empty() || idx < 0 || static_cast<std::size_t>(idx) >= mSelectedList.size()) {
        return;
    }
    // Looked up before the entry is cleared, as the uid is needed afterwards to find the cell to
    // refresh.
    const MsgResource* resource =
        GameDataManager::instance().GetResource(mSelectedList[static_cast<std::size_t>(idx)]);
    mSelectedList[static_cast<std::size_t>(idx)] = 0;
    if (resource != nullptr) {
        UpdateCount(*resource);
    }
    RefreshSlot();
}

// The position of the pressed object among RootSlot's children is its index in mSelectedList, so
// the two orders must stay the same.
void Dialog_Research::OnRemove(engine::GameObject* pressed) {
    engine::GameObject* slots = mRootSlot.Get();
    if (slots == nullptr || pressed == nullptr) {
        return;
    }
    const auto& children = slots->Children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i] == pressed) {
            RemoveResource(static_cast<int>(i));
            return;
        }
    }
}

void Dialog_Research::OnReset() {
    auto& data = GameDataManager::instance();
    for (std::size_t i = 0; i < mSelectedList.size(); ++i) {
        // Empty slots are passed over, which avoids a redraw for each of them.
        if (data.GetResource(mSelectedList[i]) != nullptr) {
            RemoveResource(static_cast<int>(i));
        }
    }
}

// Shows owned minus placed: with 3 owned and 2 in slots the cell reads 1. Nothing is deducted from
// the player's data here; placing is just a reservation until ShowResult.
void Dialog_Research::UpdateCount(const MsgResource& resource) {
    std::int32_t count = UserDataManager::instance().GetResourceCount(resource);
    for (std::uint32_t uid : mSelectedList) {
        if (uid == resource.uid) {
            --count;
        }
    }
    if (engine::GameObject* grid = mRootGrid.Get()) {
        for (auto* cell : grid->GetComponentsInChildren<MenuCell_Resource>(true)) {
            if (cell->Resource() != nullptr && cell->Resource()->uid == resource.uid) {
                cell->UpdateCount(count);
            }
        }
    }
}

// Redraws the recipe's slots and decides whether OK may be pressed. A filled slot shows its
// resource with a border; an empty one hides the slot button and shows its background. It can be
// called as often as needed because it works purely from the current selection and wallet.
void Dialog_Research::RefreshSlot() {
    if (mResearch == nullptr) {
        return;
    }
    auto& data = GameDataManager::instance();
    engine::GameObject* slots = mRootSlot.Get();
    engine::GameObject* backs = mRootSlotBG.Get();
    const std::size_t usable = UsableSlots();
    // Starts false when the layout shows fewer slots than the recipe needs, so such a recipe
    // cannot be confirmed however many slots are filled.
    bool allFilled = usable == mSelectedList.size();
    for (std::size_t i = 0; i < usable; ++i) {
        const MsgResource* placed = data.GetResource(mSelectedList[i]);
        if (placed == nullptr) {
            allFilled = false;
        }
        engine::GameObject* slot = slots->Child(i);
        if (placed != nullptr) {
            SetButtonSprites(slot->GetComponent<engine::Button>(), placed->icon.Str());
        }
        slot->SetActive(placed != nullptr);
        engine::GameObject* back = backs->Child(i);
        ChefDisplay::SetActive(*back, "Img", placed == nullptr);
        ChefDisplay::SetActive(*back, "Border", placed != nullptr);
        if (placed == nullptr) {
            auto* sprite = back->FindChildComponent<engine::Sprite>("Img");
            // A hidden recipe shows the unknown picture at full strength; a visible one shows the
            // needed resource faintly, as a hint of what belongs there.
            if (sprite != nullptr && mResearch->isHidden) {
                sprite->SetSpriteName("ui_icn_unknown");
                sprite->SetAlpha(1.0f);
            } else if (sprite != nullptr) {
                const MsgResource* needed = data.GetResource(mResearch->required_resources[i]);
                sprite->SetSpriteName(needed != nullptr ? needed->icon.Str() : std::string());
                sprite->SetAlpha(0.4f);
            }
        }
    }
    const UserEncData* wallet = UserDataManager::instance().userEnc();
    // Clamped before the cast, because a negative setting would turn into a huge unsigned cost.
    const auto cost = static_cast<std::uint64_t>(std::max(0, CostResearch()));
    ChefDisplay::SetButtonEnabled(Owner(), "BtnOK",
                                  allFilled && wallet != nullptr && wallet->Gem >= cost);
}

// Asks before anything happens: declining leaves selection, resources and gems as they were. The
// actual work hangs on the question's dismiss callback.
void Dialog_Research::OnConfirm() {
    if (mResearch == nullptr) {
        return;
    }
    const std::string msg =
        Utils::FormatText(UiText("str.msg.confirm.research"),
                          {std::to_string(static_cast<std::uint64_t>(std::max(0, CostResearch()))),
                           ChefDisplay::UidText(mResearch->title)});
    // The question keeps its layout's OK and Cancel captions.
    engine::GameObject* dialog = Utils::ShowDialog("UI/Dialog", UiText("str.notice").c_str(),
                                                   msg.c_str(), nullptr, nullptr, false, false);
    auto* component = dialog != nullptr ? dialog->GetComponent<Dialog>() : nullptr;
    if (component == nullptr) {
        return;
    }
    engine::Handle<Dialog_Research> self(this);
    component->OnDissMiss = [self](bool confirmed) {
        Dialog_Research* research = self.Get();
        if (research == nullptr || !confirmed) {
            return;
        }
        research->StartResearch();
        // Started on a dialog that StartResearch has just hidden, so it relies on delayed calls
        // running for inactive objects. It is also set when the effect could not be created, so
        // the attempt still reaches its result.
        research->CallLater("ShowResult", kResearchSeconds);
    };
}

// Swaps the dialog for the waiting effect. The effect is kept in mFx so that ShowResult can remove
// it, and it takes its own depth from the host when there is one.
void Dialog_Research::StartResearch() {
    Owner().SetActive(false);
    engine::World* world = engine::World::CurrentOrNull();
    engine::GameObject* dialogRoot =
        world != nullptr ? world->FindPath("UI Root/RootDialog") : nullptr;
    engine::GameObject* fx =
        engine::Resources::Default().Instantiate("UI/Dialog_Fx_Research", dialogRoot);
    if (fx == nullptr) {
        engine::LogError("Dialog_Research: the effect resource UI/Dialog_Fx_Research is missing");
        return;
    }
    fx->SetLocalPosition({0, 0, 0});
    fx->SetLocalScale({1, 1, 1});
    if (mGameUI != nullptr) {
        DialogPanel(*fx).SetDepth(mGameUI->GetDialogDepth(*fx));
    }
    mFx = fx;
    Utils::SetLabelText(fx, "Txt", "str.msg.researching");
}

// Compares recipe and selection as bags, so the order of the slots does not matter. For {5, 7, 5}
// the needs are two of 5 and one of 7: {7, 5, 5} brings both to 0 and matches, while {5, 7, 7}
// leaves 5 at 1 and 7 at -1 and fails.
bool Dialog_Research::IsMatched() const {
    if (mResearch == nullptr) {
        return false;
    }
    std::map<std::uint32_t, int> needed;
    for (std::uint32_t uid : mResearch->required_resources) {
        ++needed[uid];
    }
    for (std::uint32_t uid : mSelectedList) {
        auto it = needed.find(uid);
        // Catches a resource foreign to the recipe; an empty slot's 0 is rejected here too unless
        // the recipe itself lists 0.
        if (it == needed.end()) {
            return false;
        }
        --it->second;
    }
    for (const auto& [uid, count] : needed) {
        if (count != 0) {
            return false;
        }
    }
    return true;
}

// Settles the attempt once the delay is over. The steps are ordered: the match is judged first,
// then a lack of gems may end it with nothing spent, then the resources go whether the recipe was
// right or wrong, and at the end the player's data is saved and the attempt logged.
void Dialog_Research::ShowResult() {
    if (mResearch == nullptr) {
        return;
    }
    const MsgResearch& research = *mResearch;
    auto& users = UserDataManager::instance();
    auto& data = GameDataManager::instance();
    const auto cost = static_cast<std::uint64_t>(std::max(0, CostResearch()));
    UserEncData* wallet = users.userEnc();
    if (engine::GameObject* fx = mFx.Get()) {
        fx->Destroy();
    }
    // The gems are taken on success only. A right recipe whose gems were spent since the
    // confirmation is no attempt: nothing is taken, the slots keep the recipe and the player
    // is told that the gems ran short.
    const bool success = IsMatched();
    if (success && (wallet == nullptr || wallet->Gem < cost)) {
        // StartResearch hid the dialog, so it has to be shown again; RefreshSlot then turns OK off
        // to match the smaller wallet.
        Owner().SetActive(true);
        RefreshSlot();
        Utils::ShowDialog("UI/Dialog_Single", UiText("str.notice").c_str(),
                          Utils::FormatText(UiText(text_keys::kStrMsgResearchNotEnoughGem),
                                            {std::to_string(cost)})
                              .c_str(),
                          nullptr, nullptr, false, false);
        return;
    }
    for (std::uint32_t uid : mSelectedList) {
        users.UseResource(uid);
    }
    engine::GameObject* result = Utils::ShowResearchCompleteDialog(research, success);
    engine::Handle<Dialog_Research> self(this);
    if (success) {
        if (research.isHidden) {
            ChatPort& chat = OnlinePorts::Chat();
            chat.SendSystemMessage(
                Utils::FormatText(UiText("str.system.msg.hidden.research"),
                                  {chat.UserName(), ChefDisplay::UidText(research.title)}));
        }
        // The test above has ruled out a missing wallet and a balance below the cost, so the
        // unsigned subtraction cannot wrap.
        wallet->Gem -= cost;
        users.ResearchComplete(research);
        if (GameUiPort* ui = FindGameUI()) {
            ui->UpdateDiaLabel();
        }
        if (GameScene* scene = GameScene::Find()) {
            // Runs after ResearchComplete, so the revenue is worked out with this research already
            // counted.
            scene->CalculateRevenuePerSecond();
        }
        auto* complete =
            result != nullptr ? result->GetComponent<Dialog_Research_Complete>() : nullptr;
        if (complete != nullptr) {
            // This dialog stays hidden behind the result and closes when the result does. If no
            // result dialog could be made, it closes at once, or it would remain hidden for good.
            complete->OnDissMiss = [self](bool) {
                if (Dialog_Research* dialog = self.Get()) {
                    dialog->OnBtnBack();
                }
            };
        } else {
            OnBtnBack();
        }
        KobalGameWebLog::Log("use_diamond", std::vector<WebLogText>{"type", "research", "amount",
                                                                    std::to_string(cost)});
    } else {
        auto* fail = result != nullptr ? result->GetComponent<Dialog_Research_Fail>() : nullptr;
        if (fail != nullptr) {
            fail->OnDissMiss = [self](bool retry) {
                Dialog_Research* dialog = self.Get();
                if (dialog == nullptr) {
                    return;
                }
                if (retry) {
                    dialog->Owner().SetActive(true);
                    // The tried resources are already used up, so the reset empties the slots and
                    // makes the cells read the reduced amounts again.
                    dialog->OnReset();
                } else {
                    dialog->OnBtnBack();
                }
            };
        } else {
            OnBtnBack();
        }
    }
    users.SaveUser();
    // The list still holds what was tried, because a retry clears it later, from the fail dialog's
    // callback. The entries are joined with commas in slot order.
    std::string selected;
    for (std::size_t i = 0; i < mSelectedList.size(); ++i) {
        if (i > 0) {
            selected += ",";
        }
        selected += data.GetStrByUid(mSelectedList[i]);
    }
    const MsgUser* user = users.user();
    // The texts alternate between a field name and its value, so additions have to come in pairs.
    KobalGameWebLog::Log(
        "try_research",
        std::vector<WebLogText>{
            "uid", data.GetStrByUid(research.uid), "success", Utils::BoolText(success), "bonusType",
            BonusInfo(research.bonusType).analyticsName, "selected", selected, "success_count",
            std::to_string(user != nullptr ? user->researches.size() : 0)});
}

void Dialog_Research::OnBtnBack() {
    if (mClosing) {
        return;
    }
    // Set before the callback, so that a handler which leads back into this method does not report
    // or destroy twice.
    mClosing = true;
    if (OnBack) {
        const auto callback = OnBack;
        callback();
    }
    Owner().Destroy();
}

void Dialog_Research::OnUpdate() {
    if (mClosing || mGameUI == nullptr || !GetWorld().Input().BackPressed()) {
        return;
    }
    // Leaves the back key to whatever dialog lies in front, such as the confirmation question, and
    // ignores it while the tutorial is showing.
    if (!IsTopDialog(Owner(), *mGameUI) || mGameUI->IsTutorialShowing()) {
        return;
    }
    OnBtnBack();
}

// ---- Dialog_Research_Complete ------------------------------------------------------------------

void Dialog_Research_Complete::Describe(engine::TypeBuilder<Dialog_Research_Complete>& type) {
    type.Method("OnClick", &Dialog_Research_Complete::OnClick);
}

void Dialog_Research_Complete::OnCreate() {
    mGameUI = FindDialogHost();
    ComponentExtensions::SetBtnHandler(*this, "BtnOK", "OnClick");
}

void Dialog_Research_Complete::OnStart() {
    TakeDialogDepth(Owner(), mGameUI);
    ChefDisplay::SetText(Owner(), "Title", UiText("str.title.research.complete"));
}

// Keeps the record as well as drawing it, because OnClick needs the title again for the share
// text. A bonus value of 0.1 appears as 10 in the message.
void Dialog_Research_Complete::SetData(const MsgResearch& research) {
    mResearch = &research;
    engine::GameObject& root = Owner();
    const ResearchBonusInfo info = BonusInfo(research.bonusType);
    ChefDisplay::SetSprite(root, "Border", info.sprite);
    ChefDisplay::SetText(
        root, "Msg", Utils::FormatText(UiText(info.textKey), {PercentText(research.bonusValue)}));
    ChefDisplay::SetSprite(root, "Icon", research.icon.Str());
}

void Dialog_Research_Complete::OnClick() {
    if (mClosing) {
        return;
    }
    mClosing = true;
    if (OnDissMiss) {
        // The research dialog is told first and closes itself, and the share dialog opens after
        // that. The callback is copied in case it changes OnDissMiss.
        const auto callback = OnDissMiss;
        callback(true);
    }
    if (mResearch != nullptr) {
        const std::string title = ChefDisplay::UidText(mResearch->title);
        Utils::ShowFacebookShareDialog(
            ShareType::RESEARCH,
            Utils::FormatText(UiText("str.msg.fb.share.research"),
                              {title, std::to_string(SettingInt("reward_facebook_share"))}),
            Utils::FormatText(UiText("str.fb.caption.research"), {title}));
    }
    Owner().Destroy();
}

void Dialog_Research_Complete::OnUpdate() {
    // The back key counts as OK, so leaving this way also closes the research dialog and offers
    // the share.
    if (!mClosing && BackKeyForDialog(*this, mGameUI)) {
        OnClick();
    }
}

// ---- Dialog_Research_Fail ----------------------------------------------------------------------

void Dialog_Research_Fail::Describe(engine::TypeBuilder<Dialog_Research_Fail>& type) {
    type.Method("OnCancel", &Dialog_Research_Fail::OnCancel)
        .Method("OnRetry", &Dialog_Research_Fail::OnRetry);
}

void Dialog_Research_Fail::OnCreate() {
    mGameUI = FindDialogHost();
    ComponentExtensions::SetBtnHandler(*this, "BtnCancel", "OnCancel");
    ComponentExtensions::SetBtnHandler(*this, "BtnRetry", "OnRetry");
}

void Dialog_Research_Fail::OnStart() {
    TakeDialogDepth(Owner(), mGameUI);
    ChefDisplay::SetText(Owner(), "Title", UiText("str.title.research.fail"));
    ChefDisplay::SetText(Owner(), "BtnCancel/Txt", UiText("str.close"));
    ChefDisplay::SetText(Owner(), "BtnRetry/Txt", UiText("str.btn.retry"));
}

// Everything needed is drawn at once, so no pointer to the record is kept.
void Dialog_Research_Fail::SetData(const MsgResearch& research) {
    engine::GameObject& root = Owner();
    ChefDisplay::SetSprite(root, "Border", BonusInfo(research.bonusType).sprite);
    ChefDisplay::SetText(root, "Msg", UiText("str.msg.research.fail"));
    ChefDisplay::SetSprite(root, "Icon", research.icon.Str());
}

// The single exit for both buttons. The flag tells the research dialog whether to reappear with
// empty slots (true) or to close as well (false), and it is delivered once at most.
void Dialog_Research_Fail::Close(bool retry) {
    if (mClosing) {
        return;
    }
    mClosing = true;
    if (OnDissMiss) {
        const auto callback = OnDissMiss;
        callback(retry);
    }
    Owner().Destroy();
}

void Dialog_Research_Fail::OnCancel() {
    Close(false);
}

void Dialog_Research_Fail::OnRetry() {
    Close(true);
}

void Dialog_Research_Fail::OnUpdate() {
    if (!mClosing && BackKeyForDialog(*this, mGameUI)) {
        // The back key means giving up, not trying again.
        OnCancel();
    }
}

void RegisterResearchComponents() {
    auto& registry = engine::TypeRegistry::Instance();
    // The cell type is registered with the dialogs because BuildGrid looks for it on each cell it
    // creates.
    registry.Register<MenuCell_Resource>();
    registry.Register<Dialog_Research>();
    registry.Register<Dialog_Research_Complete>();
    registry.Register<Dialog_Research_Fail>();
}

}  // namespace pallamore
