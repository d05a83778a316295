/*
 * Drives a two-page menu in which quest rows can set the player's nickname and research rows open
 * a dialog. The panel fills each page by giving a recycling table a row count and a bind callback.
 * That callback hands a cell a record with a touch callback, and a tap travels back through it to
 * OnNickname or OnResearch. Callbacks held by cells and dialogs keep a Handle to the panel and do
 * nothing once it no longer resolves. Cells keep plain pointers to the records they show, so the
 * game data must stay in place while a row is bound.
 */
#include "interface/menus/menu_panel_quest.hpp"

#include <algorithm>

#include "core/format/number_format.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/managers/quest_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "core/world/game_scene.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_view.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/chef_display.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/dialogs/dialog_research.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "interface/tableview/ui_infinite_table_view.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {
namespace {

const engine::Color kEvenRow{170, 201, 207, 255};
const engine::Color kOddRow{244, 218, 174, 255};
const engine::Color kComplete{143, 202, 30, 255};
const engine::Color kOpen{100, 100, 100, 255};
// Marks the nickname the player is wearing now; kUse below marks one that is owned but not worn.
const engine::Color kUsing{246, 141, 38, 255};
const engine::Color kUse{22, 171, 220, 255};

// The states that the colour and cuisine icon loops write to. A state left out of this list would
// keep its old look.
constexpr engine::Button::State kStates[] = {
    engine::Button::State::Normal, engine::Button::State::Hover, engine::Button::State::Pressed,
    engine::Button::State::Disabled};

// Stripes rows by the parity of a zero-based index: rows 0 and 2 get kEvenRow, rows 1 and 3 get
// kOddRow. A row without a "Bg" sprite is left as it is.
void SetRowColor(engine::GameObject& root, std::size_t index) {
    if (auto* sprite = root.FindChildComponent<engine::Sprite>("Bg")) {
        sprite->SetColor(index % 2 == 0 ? kEvenRow : kOddRow);
    }
}

engine::Button* ButtonAt(engine::GameObject& root) {
    return root.FindChildComponent<engine::Button>("Btn");
}

// Writes the same colour into every listed state, Disabled included, so a tag that is switched off
// keeps its colour instead of falling back to another one.
void SetButtonColor(engine::GameObject& root, engine::Color color) {
    engine::Button* button = ButtonAt(root);
    if (button == nullptr) {
        return;
    }
    for (auto state : kStates) {
        button->SetStateColor(state, color);
    }
    // The state colours are only the button's settings, so the widget it draws with is coloured
    // directly as well.
    if (auto* widget = button->TargetWidget()) {
        widget->SetColor(color);
    }
}

// Swaps the artwork for each state and puts the normal sprite on the target widget at once. The
// dynamic_cast skips that last step when the target is some other kind of widget.
void SetButtonSprites(engine::GameObject& root, const char* normal, const char* hover,
                      const char* pressed, const char* disabled) {
    engine::Button* button = ButtonAt(root);
    if (button == nullptr) {
        return;
    }
    button->SetStateSprite(engine::Button::State::Normal, normal);
    button->SetStateSprite(engine::Button::State::Hover, hover);
    button->SetStateSprite(engine::Button::State::Pressed, pressed);
    button->SetStateSprite(engine::Button::State::Disabled, disabled);
    if (auto* sprite = dynamic_cast<engine::Sprite*>(button->TargetWidget())) {
        sprite->SetSpriteName(normal);
    }
}

void SetTappable(engine::GameObject& root, bool tappable) {
    if (engine::Button* button = ButtonAt(root)) {
        button->SetEnabled(tappable);
    }
}

// Finds a quest's place in the game data by scanning for the same address or the same uid. The row
// colour comes from this place, as SetData for quests receives no row index. A quest that is not
// found counts as 0 and takes the even colour.
std::size_t QuestIndex(const MsgQuest& quest) {
    const auto& quests = GameDataManager::instance().quests();
    for (std::size_t i = 0; i < quests.size(); ++i) {
        if (&quests[i] == &quest || quests[i].uid == quest.uid) {
            return i;
        }
    }
    return 0;
}

// Takes the child path of the chosen tab first and the other tab second, so switching pages is a
// matter of swapping the two arguments. A path that finds no object is skipped and the other tab
// is still updated.
void SetTabLook(engine::GameObject& root, const char* on, const char* off) {
    for (const auto& [path, sprite] :
         {std::pair{on, "ui_bttn_category2"}, std::pair{off, "ui_bttn_category"}}) {
        engine::GameObject* tab = root.FindChild(path);
        if (tab == nullptr) {
            continue;
        }
        if (auto* button = tab->GetComponent<engine::Button>()) {
            button->SetStateSprite(engine::Button::State::Normal, sprite);
            button->SetStateSprite(engine::Button::State::Pressed, sprite);
        }
        // Changes the picture now on screen as well as the button's settings, so that both tabs
        // show the switch straight away.
        if (auto* widget = tab->GetComponent<engine::Sprite>()) {
            widget->SetSpriteName(sprite);
        }
    }
}

}  // namespace

// ---- MenuCell_Quest ----------------------------------------------------------------------------

void MenuCell_Quest::Describe(engine::TypeBuilder<MenuCell_Quest>& type) {
    // The string has to match the handler name passed to SetBtnHandler in OnCreate, so a rename
    // must change both.
    type.Method("OnTouch", &MenuCell_Quest::OnTouch);
}

void MenuCell_Quest::OnCreate() {
    ComponentExtensions::SetBtnHandler(*this, "Btn", "OnTouch");
}

void MenuCell_Quest::OnTouch() {
    if (mDeleOnTouch && mQuest != nullptr) {
        // Calls a copy because the callback can lead to a refresh that binds this cell again.
        // SetData would then replace mDeleOnTouch while the function stored in it was still
        // running.
        const auto callback = mDeleOnTouch;
        callback(*mQuest);
    }
}

// Binds the row to a quest and picks the button's look from the reward type, completion and
// nickname ownership. Only a completed quest whose nickname the player owns or wears ends up
// tappable. The same cell can be bound repeatedly, so each path has to set the caption, colour and
// enabled flag afresh.
void MenuCell_Quest::SetData(const MsgQuest& quest, MenuCell_Quest_OnTouch dele) {
    mQuest = &quest;
    mDeleOnTouch = std::move(dele);
    engine::GameObject& root = Owner();
    ChefDisplay::SetSprite(root, "Icon", quest.icon.Str());
    ChefDisplay::SetText(root, "Title", ChefDisplay::UidText(quest.title));
    ChefDisplay::SetText(root, "Desc", ChefDisplay::UidText(quest.desc));
    SetRowColor(root, QuestIndex(quest));
    // Restores the raised button artwork first, since an earlier binding may have left the flat
    // tag on this cell. The two nickname states below set no sprites and rely on this line.
    SetButtonSprites(root, "bttn_plc", "bttn_plc", "bttn_push", "bttn_plc");
    // Without a QuestManager the quest counts as not complete, so the row shows the open tag.
    const bool complete =
        QuestManager::instance != nullptr && QuestManager::instance->IsQuestComplete(&quest);
    auto state = [&](const char* caption, engine::Color color, bool tappable) {
        ChefDisplay::SetText(root, "Btn/Txt", UiText(caption));
        SetButtonColor(root, color);
        SetTappable(root, tappable);
    };
    // A quest still open is a state, not an action: it is drawn as a flat tag like a completed
    // one, so that nothing on the row looks tappable when it is not.
    auto open = [&] {
        SetButtonSprites(root, "ui_rect_rnd10", "ui_rect_rnd10", "ui_rect_rnd10", "ui_rect_rnd10");
        state("str.btn.quest.not.complete", kOpen, false);
    };
    // Rewards other than a nickname leave nothing to do from this row, so both outcomes here are
    // flat tags that cannot be tapped.
    if (quest.reward_type != MsgQuest::RewardType::Nickname) {
        if (complete) {
            SetButtonSprites(root, "ui_rect_rnd10", "ui_rect_rnd10", "ui_rect_rnd10",
                             "ui_rect_rnd10");
            state("str.btn.quest.complete", kComplete, false);
        } else {
            open();
        }
        return;
    }
    if (!complete) {
        open();
        return;
    }
    const MsgUser* user = UserDataManager::instance().user();
    const MsgNickName* nickname = GameDataManager::instance().GetNickname(quest.reward_uid);
    // The nickname in use stays tappable because OnNickname treats a second tap as taking it off.
    // This test comes before the ownership test, as a worn nickname would otherwise be offered as
    // "use".
    if (nickname != nullptr && user != nullptr && user->selected_nickname == nickname->uid) {
        state("str.btn.nickname.using", kUsing, true);
    } else if (nickname != nullptr && UserDataManager::instance().HasNickName(nickname->uid)) {
        state("str.btn.nickname.use", kUse, true);
    } else {
        // Completed, but the title is not the player's: shown as a completed quest.
        SetButtonSprites(root, "ui_rect_rnd10", "ui_rect_rnd10", "ui_rect_rnd10", "ui_rect_rnd10");
        state("str.btn.quest.complete", kComplete, false);
    }
}

// ---- MenuCell_Research -------------------------------------------------------------------------

void MenuCell_Research::Describe(engine::TypeBuilder<MenuCell_Research>& type) {
    type.Method("OnTouch", &MenuCell_Research::OnTouch);
}

void MenuCell_Research::OnCreate() {
    ComponentExtensions::SetBtnHandler(*this, "Btn", "OnTouch");
}

void MenuCell_Research::OnTouch() {
    if (mDeleOnTouch && mResearch != nullptr) {
        // Copied before the call for the same reason as in the quest cell: a new binding during
        // the callback would replace the stored function.
        const auto callback = mDeleOnTouch;
        callback(*mResearch);
    }
}

// Binds the row to a research entry. The bonus type selects the description text and the type
// sprite, while the player's own research records decide whether the button can still be pressed.
void MenuCell_Research::SetData(const MsgResearch& research, int idx,
                                MenuCell_Research_OnTouch dele) {
    mResearch = &research;
    mDeleOnTouch = std::move(dele);
    engine::GameObject& root = Owner();
    const ResearchBonusInfo info = BonusInfo(research.bonusType);
    ChefDisplay::SetSprite(root, "Icon", research.icon.Str());
    ChefDisplay::SetText(root, "Title", ChefDisplay::UidText(research.title));
    const std::string key = info.textKey;
    // The bonus is stored as a fraction and shown as a percentage figure, so a bonusValue of 0.25
    // is passed to the text as 25. A bonus type with no text key clears the description, which
    // removes any text left from the row shown before.
    ChefDisplay::SetText(
        root, "Desc",
        key.empty()
            ? std::string()
            : Utils::FormatText(UiText(key), {Utils::FloatText(research.bonusValue * 100.0f)}));
    // A negative idx is raised to 0 before the cast, since converting -1 to an unsigned size would
    // give a huge index.
    SetRowColor(root, static_cast<std::size_t>(std::max(0, idx)));
    ChefDisplay::SetSprite(root, "Type", info.sprite);
    // A record for this uid among the player's researches means it is done; the button is then
    // disabled and captioned as complete.
    const bool done = UserDataManager::instance().GetUserResearchByUid(research.uid) != nullptr;
    ChefDisplay::SetButtonEnabled(root, "Btn", !done);
    ChefDisplay::SetText(root, "Btn/Txt",
                         UiText(done ? "str.btn.quest.complete" : "str.btn.research"));
}

// ---- MenuCell_FoodType -------------------------------------------------------------------------

void MenuCell_FoodType::Describe(engine::TypeBuilder<MenuCell_FoodType>& type) {
    type.Method("OnClick", &MenuCell_FoodType::OnClick);
}

void MenuCell_FoodType::OnCreate() {
    ComponentExtensions::SetBtnHandler(*this, "Icon", "OnClick");
}

void MenuCell_FoodType::OnClick() {
    if (mDeleOnTouch) {
        const auto callback = mDeleOnTouch;
        callback(mType);
    }
}

// Stores the cuisine that OnClick will report and puts its icon on every button state, so hovering
// or pressing does not change the picture.
void MenuCell_FoodType::SetData(FoodType type, MenuCell_FoodType_OnTouch dele) {
    mType = type;
    mDeleOnTouch = std::move(dele);
    const std::string icon = ChefDisplay::CuisineIcon(type);
    if (engine::GameObject* button = Owner().FindChild("Icon")) {
        if (auto* control = button->GetComponent<engine::Button>()) {
            for (auto state : kStates) {
                control->SetStateSprite(state, icon);
            }
        }
        if (auto* sprite = button->GetComponent<engine::Sprite>()) {
            sprite->SetSpriteName(icon);
        }
    }
}

// ---- MenuPanel_Quest ---------------------------------------------------------------------------

void MenuPanel_Quest::Describe(engine::TypeBuilder<MenuPanel_Quest>& type) {
    type.Method("OnBtnQuest", &MenuPanel_Quest::OnBtnQuest)
        .Method("OnBtnResearch", &MenuPanel_Quest::OnBtnResearch)
        .Method("OnBtnLeft", &MenuPanel_Quest::OnBtnLeft)
        .Method("OnBtnRight", &MenuPanel_Quest::OnBtnRight)
        .Method("OnBtnClose", &MenuPanel_Quest::OnBtnClose)
        .Method("Refresh", &MenuPanel_Quest::Refresh);
}

// Looks the table up by path and caches it in a handle. An empty handle triggers a new search on
// the next call, so a failed search is not remembered. The result can be null, and callers have to
// check it.
UIInfiniteTableView* MenuPanel_Quest::QuestList() {
    if (!mTableViewQuest) {
        if (engine::GameObject* list = Owner().FindChild("RootQuest/QuestPanel/List")) {
            mTableViewQuest = list->GetComponent<UIInfiniteTableView>();
        }
    }
    return mTableViewQuest.Get();
}

UIInfiniteTableView* MenuPanel_Quest::ResearchList() {
    if (!mTableViewResearch) {
        if (engine::GameObject* list = Owner().FindChild("RootResearch/ResearchPanel/List")) {
            mTableViewResearch = list->GetComponent<UIInfiniteTableView>();
        }
    }
    return mTableViewResearch.Get();
}

// Fills the cached references and connects the buttons by handler name. The cuisine tabs and the
// first page are left to OnStart.
void MenuPanel_Quest::OnCreate() {
    mGameUI = FindDialogHost();
    QuestList();
    ResearchList();
    ChefDisplay::SetText(Owner(), "Title", UiText("str.title.quest"));
    ComponentExtensions::SetBtnHandler(*this, "BtnQuest", "OnBtnQuest");
    ComponentExtensions::SetBtnHandler(*this, "BtnResearch", "OnBtnResearch");
    ComponentExtensions::SetBtnHandler(*this, "BtnClose", "OnBtnClose");
    ComponentExtensions::SetBtnHandler(*this, "RootResearch/BtnLeft", "OnBtnLeft");
    ComponentExtensions::SetBtnHandler(*this, "RootResearch/BtnRight", "OnBtnRight");
}

void MenuPanel_Quest::OnStart() {
    // A second try for the dialog host, in case it could not be found when the panel was created.
    if (mGameUI == nullptr) {
        mGameUI = FindDialogHost();
    }
    engine::GameObject* scroll = Owner().FindChild("RootResearch/TypeScrollView");
    engine::GameObject* grid = Owner().FindChild("RootResearch/TypeScrollView/UIGrid");
    auto* view = scroll != nullptr ? scroll->GetComponent<engine::ScrollView>() : nullptr;
    const auto* panel = scroll != nullptr ? scroll->GetComponent<engine::Panel>() : nullptr;
    const float width = panel != nullptr ? panel->ClipSize().x : 0.0f;
    if (grid != nullptr) {
        // The tab callbacks capture this handle rather than the panel itself, so a tap after the
        // panel is gone finds null and does nothing.
        engine::Handle<MenuPanel_Quest> self(this);
        for (FoodType type : GameDataManager::instance().GetFoodTypeList()) {
            engine::GameObject* tab =
                engine::Resources::Default().Instantiate("UI/ListItem_FoodType", grid);
            if (tab == nullptr) {
                break;
            }
            // The enum's number is the tab's slot, so the cuisine values decide the order and the
            // gaps along the row.
            const auto t = static_cast<float>(static_cast<std::int32_t>(type));
            // Places tabs from the left edge of the clip area, 108 units apart, with the first
            // centre 44 units in. With a clip width of 400, slot 0 lands at -200 + 44 = -156 and
            // slot 2 at -156 + 216 = 60.
            tab->SetLocalPosition({-width * 0.5f + 10 + 34 + 108 * t, 0, 0});
            tab->SetLocalScale({1, 1, 1});
            tab->SetName("ListItem_FoodType" + std::to_string(static_cast<std::int32_t>(type)));
            if (view != nullptr) {
                // Points each drag helper in the tab at this scroll view, so that dragging on a
                // tab moves the row.
                for (auto* drag : tab->GetComponentsInChildren<engine::DragScrollView>(true)) {
                    drag->SetTarget(view);
                }
            }
            if (auto* cell = tab->GetComponent<MenuCell_FoodType>()) {
                cell->SetData(type, [self](FoodType chosen) {
                    if (MenuPanel_Quest* quest = self.Get()) {
                        quest->ReloadResearch(chosen);
                    }
                });
            }
        }
    }
    // The tabs start at the clip's left edge: the content already stands at its start.
    OnBtnQuest();
}

// The back key closes the panel only while no dialog is showing, so a single press does not act on
// both. If there is no game UI port, that check is passed.
void MenuPanel_Quest::OnUpdate() {
    const GameUiPort* ui = FindGameUI();
    if (mGameUI != nullptr && GetWorld().Input().BackPressed() &&
        (ui == nullptr || !ui->IsDialogShowing())) {
        OnBtnClose();
    }
}

// Shows the quest page and builds its list anew, scrolled to the start. OnStart also ends here,
// which makes this the first page shown.
void MenuPanel_Quest::OnBtnQuest() {
    engine::GameObject& root = Owner();
    ChefDisplay::SetText(root, "Title", UiText("str.title.quest"));
    ChefDisplay::SetActive(root, "RootQuest", true);
    ChefDisplay::SetActive(root, "RootResearch", false);
    SetTabLook(root, "BtnQuest", "BtnResearch");
    UIInfiniteTableView* list = QuestList();
    if (list == nullptr) {
        return;
    }
    engine::Handle<MenuPanel_Quest> self(this);
    list->Init(
        static_cast<int>(GameDataManager::instance().quests().size()),
        [self](UIInfiniteTableCellItem& item, int index) {
            const auto& quests = GameDataManager::instance().quests();
            engine::GameObject* target = item.TargetObject();
            auto* cell = target != nullptr ? target->GetComponent<MenuCell_Quest>() : nullptr;
            // Checks the index against the current quest data at bind time, because the row count
            // given to Init was taken earlier.
            if (cell == nullptr || index < 0 || static_cast<std::size_t>(index) >= quests.size()) {
                return;
            }
            cell->SetData(quests[static_cast<std::size_t>(index)], [self](const MsgQuest& quest) {
                if (MenuPanel_Quest* panel = self.Get()) {
                    panel->OnNickname(quest);
                }
            });
        });
    list->ResetPosition();
}

// Opening the research page always starts from the Korean list, whichever cuisine was chosen
// before.
void MenuPanel_Quest::OnBtnResearch() {
    engine::GameObject& root = Owner();
    ChefDisplay::SetText(root, "Title", UiText("str.title.research"));
    ChefDisplay::SetActive(root, "RootQuest", false);
    ChefDisplay::SetActive(root, "RootResearch", true);
    SetTabLook(root, "BtnResearch", "BtnQuest");
    ReloadResearch(FoodType::Korean);
}

// Fills the research table for one cuisine and returns it to the top. Both the cuisine tabs and
// the research tab button come through here.
void MenuPanel_Quest::ReloadResearch(FoodType type) {
    mResearchType = type;
    UIInfiniteTableView* list = ResearchList();
    if (list == nullptr) {
        return;
    }
    const auto researches = GameDataManager::instance().GetResearchListByType(type);
    engine::Handle<MenuPanel_Quest> self(this);
    // The bind callback keeps its own copy of the list, so row indexes stay matched to the count
    // given to Init even after this function returns. The elements are pointers, so the research
    // records themselves are not copied.
    list->Init(static_cast<int>(researches.size()), [self, researches](
                                                        UIInfiniteTableCellItem& item, int index) {
        engine::GameObject* target = item.TargetObject();
        auto* cell = target != nullptr ? target->GetComponent<MenuCell_Research>() : nullptr;
        if (cell == nullptr || index < 0 || static_cast<std::size_t>(index) >= researches.size()) {
            return;
        }
        cell->SetData(*researches[static_cast<std::size_t>(index)], index,
                      [self](const MsgResearch& research) {
                          if (MenuPanel_Quest* panel = self.Get()) {
                              panel->OnResearch(research);
                          }
                      });
    });
    list->ResetPosition();
}

// Redraws the cells of both lists, whichever page is showing. The row counts stay as the last Init
// set them, so a change in the number of entries needs Init again.
void MenuPanel_Quest::Refresh() {
    if (UIInfiniteTableView* list = QuestList()) {
        list->RefreshAllCells();
    }
    if (UIInfiniteTableView* list = ResearchList()) {
        list->RefreshAllCells();
    }
}

// Toggles the worn nickname and saves the user. Completion and ownership are not checked here; the
// cell enforces them by disabling its button.
void MenuPanel_Quest::OnNickname(const MsgQuest& quest) {
    if (quest.reward_type != MsgQuest::RewardType::Nickname) {
        return;
    }
    auto& users = UserDataManager::instance();
    MsgUser* user = users.user();
    if (user == nullptr) {
        return;
    }
    // Zero stands for no nickname. With reward_uid 7, a selection of 3 becomes 7, and tapping the
    // same row again turns 7 into 0.
    user->selected_nickname = user->selected_nickname == quest.reward_uid ? 0 : quest.reward_uid;
    users.SaveUser();
    // Every cell is refreshed, since the row that held the nickname before has to change its
    // caption too.
    if (UIInfiniteTableView* list = QuestList()) {
        list->RefreshAllCells();
    }
}

// Hides the panel while the research dialog is open and brings it back through the dialog's OnBack
// callback.
void MenuPanel_Quest::OnResearch(const MsgResearch& research) {
    Owner().SetActive(false);
    engine::GameObject* dialog = Utils::ShowResearchDialog(research);
    auto* component = dialog != nullptr ? dialog->GetComponent<Dialog_Research>() : nullptr;
    // Without the dialog component there would be no OnBack to restore the panel, so it is shown
    // again right away.
    if (component == nullptr) {
        Owner().SetActive(true);
        return;
    }
    engine::Handle<MenuPanel_Quest> self(this);
    component->OnBack = [self] {
        if (MenuPanel_Quest* panel = self.Get()) {
            panel->Owner().SetActive(true);
            // The player may have completed the research in the dialog, so the rows are bound
            // again to pick up the new state.
            if (UIInfiniteTableView* list = panel->ResearchList()) {
                list->RefreshAllCells();
            }
        }
    };
}

// Springs the cuisine row sideways by delta, limited to x between -417 and 40. From x = 0 a step
// of 120 stops at 40, and from -350 a step of -120 stops at -417 instead of -470. The step starts
// from the row's present position, so a tap during a spring counts from wherever the row has got
// to.
void MenuPanel_Quest::Page(float delta) {
    engine::GameObject* scroll = Owner().FindChild("RootResearch/TypeScrollView");
    auto* view = scroll != nullptr ? scroll->GetComponent<engine::ScrollView>() : nullptr;
    if (view == nullptr) {
        return;
    }
    const engine::Vec3 at = scroll->LocalPosition();
    const float x = delta > 0 ? std::min(40.0f, at.x + delta) : std::max(-417.0f, at.x + delta);
    view->SpringTo({x, at.y, at.z}, 10.0f);
}

// A positive step moves the content to the right, which brings the earlier cuisines into view;
// OnBtnRight does the reverse.
void MenuPanel_Quest::OnBtnLeft() {
    Page(120.0f);
}

void MenuPanel_Quest::OnBtnRight() {
    Page(-120.0f);
}

// Hides the panel without destroying it, so its tabs and cached lists remain for the next opening.
// Scene scrolling is switched back on and the host rechecks its badges, each only when its object
// exists.
void MenuPanel_Quest::OnBtnClose() {
    PlayButtonFx();
    Owner().SetActive(false);
    if (GameScene* scene = GameScene::Find()) {
        scene->EnableScroll(true);
    }
    if (mGameUI != nullptr) {
        mGameUI->CheckAllBadegeToShow();
    }
}

// Registers the three cell types along with the panel, because the panel looks the cells up by
// type on instantiated objects.
void RegisterQuestMenuComponents() {
    auto& registry = engine::TypeRegistry::Instance();
    registry.Register<MenuCell_Quest>();
    registry.Register<MenuCell_Research>();
    registry.Register<MenuCell_FoodType>();
    registry.Register<MenuPanel_Quest>();
}

}  // namespace pallamore
