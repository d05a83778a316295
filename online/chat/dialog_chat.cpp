/*
 * Runs the chat window: lines from the chat manager become rows of a list view, and typed text and
 * channel numbers go back to the manager. OnStart finds the widgets, builds a hidden measuring
 * row, fills the list through Init and then registers for the manager's messages. After that a new
 * line is merely added to _chatList and counted, and SyncList carries the pending changes over to
 * the list view in OnLateUpdate. Rows and the measuring row share a cache of printed text sizes
 * held by the window. Outgoing text passes the ignore commands and the flood guard before it is
 * sent.
 */
#include "online/chat/dialog_chat.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/managers/quest_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/markup.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "interface/hud/game_ui.hpp"
#include "interface/tableview/ui_infinite_table_view.hpp"
#include "online/chat/chat_flood.hpp"
#include "online/chat/chat_manager.hpp"
#include "online/chat/chat_text.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {

engine::Color ChatUiColor(std::int32_t grade) {
    const ColorRef::Rgba rgba = ZuChatManager::Instance().GetRGBColoredChatByGrade(grade);
    return engine::Color::FromFloat(rgba.r, rgba.g, rgba.b, rgba.a);
}

// Returns 0 when the line has no nickname, which the callers treat as "no icon". The type tag and
// the actual class must both fit, so an item whose cast fails also gives 0.
std::uint32_t ChatIconNickname(const ChatItem& item) {
    if (item.Type() == ChatItem::ChatItemType::SystemChatItem) {
        if (const auto* system = dynamic_cast<const SystemChatItem*>(&item)) {
            return system->Nickname();
        }
    } else if (item.Type() == ChatItem::ChatItemType::UserChatItem) {
        if (const auto* user = dynamic_cast<const UserChatItem*>(&item)) {
            return user->Nickname();
        }
    }
    return 0;
}

// Returns false without touching the sprite when the record is unknown or the atlas lacks its
// picture; the caller then has to hide the icon, or the previous picture would remain.
bool ChatSetNicknameSprite(engine::Sprite& icon, std::uint32_t nickname) {
    if (nickname == 0) {
        return false;
    }
    const MsgNickName* record = GameDataManager::instance().GetNickname(nickname);
    if (record == nullptr || !icon.AtlasHas(record->spriteName.Str())) {
        return false;
    }
    icon.SetSpriteName(record->spriteName.Str());
    return true;
}

std::string ChatShownMessage(const ChatItem& item) {
    return engine::Markup::Strip(item.Msg());
}

// For display only. The row keeps the unaltered UserName in _senderName, because the ignore list
// is fed from that and not from this shortened form.
std::string ChatShownName(const ChatItem& item) {
    return ChatOneLine(StringHelper::RemoveBracketFromString(item.UserName()));
}

namespace {

constexpr float kRowMinHeight = 30.0f;
// With an icon the text starts 37 units in and its box is 50 units narrower (630 against 680). The
// same message can therefore wrap differently, which is why measured sizes are kept per width.
constexpr float kIconTextX = 37.0f;
constexpr float kUserTextX = 5.0f;
constexpr float kSystemTextX = 0.0f;
constexpr float kIconTextWidth = 630.0f;
constexpr float kTextWidth = 680.0f;
// The grade used for the colour of every line that is not a player's message.
constexpr int kGradeSystem = 99;

// A missing key or a missing label leaves the text on screen as it was.
void SetLabelIfKnown(engine::GameObject& root, std::string_view path, std::string_view key) {
    if (!StringTable::ExistString(key)) {
        return;
    }
    if (auto* label = root.FindChildComponent<engine::Label>(path)) {
        label->SetText(StringTable::GetText(key));
    }
}

std::string MaxChannelText() {
    return std::to_string(ZuChatManager::Instance().MaxChannel());
}

// Counts digits without the sign: 250 goes to 25 and then 2, giving 3, and 0 gives 1. The value is
// widened to 64 bits first because the smallest 32-bit number has no positive counterpart in 32
// bits.
int DecimalDigits(std::int32_t value) {
    int digits = 1;
    for (std::int64_t v = value < 0 ? -static_cast<std::int64_t>(value) : value; v >= 10; v /= 10) {
        ++digits;
    }
    return digits;
}

}  // namespace

// ---- DialogChatItem ----------------------------------------------------------------------------

void DialogChatItem::Describe(engine::TypeBuilder<DialogChatItem>& type) {
    // The registered name has to stay equal to the string that OnCreate passes to SetBtnHandler.
    type.Method("OnMsgClick", &DialogChatItem::OnMsgClick);
}

// The first two calls are made for their side effect of filling the cached handles.
void DialogChatItem::OnCreate() {
    Btn();
    Collider();
    ComponentExtensions::SetBtnHandler(*this, "Msg", "OnMsgClick");
}

// Searches on first use and again whenever the handle yields null. The result can still be null if
// the row has no such child, so callers check it. The other component getters of this class work
// the same way.
engine::Label* DialogChatItem::ChatTxt() {
    if (_chatTxt.Get() == nullptr) {
        _chatTxt = engine::Handle<engine::Label>(Owner().FindChildComponent<engine::Label>("Msg"));
    }
    return _chatTxt.Get();
}

engine::Sprite* DialogChatItem::Icon() {
    if (_icon.Get() == nullptr) {
        _icon = engine::Handle<engine::Sprite>(Owner().FindChildComponent<engine::Sprite>("Icon"));
    }
    return _icon.Get();
}

// The button, the label and the collider all sit on the child "Msg", so moving the label also
// moves the area that can be tapped.
engine::Button* DialogChatItem::Btn() {
    if (_btn.Get() == nullptr) {
        _btn = engine::Handle<engine::Button>(Owner().FindChildComponent<engine::Button>("Msg"));
    }
    return _btn.Get();
}

engine::BoxCollider2D* DialogChatItem::Collider() {
    if (_collider.Get() == nullptr) {
        _collider = engine::Handle<engine::BoxCollider2D>(
            Owner().FindChildComponent<engine::BoxCollider2D>("Msg"));
    }
    return _collider.Get();
}

// Connects the row to the window's size cache. Without it PrintedSize still works but measures the
// label afresh on each call.
void DialogChatItem::MeasureWith(DialogChat& window) {
    mMeasures = engine::Handle<DialogChat>(&window);
}

// Must be called after SetText has given the label the text and width of the current _chatItem.
// The result is stored under that item and width, so a call made earlier would file another line's
// size under this item.
engine::Vec2 DialogChatItem::PrintedSize(engine::Label& label) {
    DialogChat* window = mMeasures.Get();
    if (window == nullptr || !_chatItem) {
        return label.PrintedSize();
    }
    if (const auto known = window->MeasuredSize(*_chatItem, label.Width())) {
        return *known;
    }
    const engine::Vec2 printed = label.PrintedSize();
    window->StoreMeasuredSize(*_chatItem, label.Width(), printed);
    return printed;
}

bool DialogChatItem::IconShown() {
    engine::Sprite* icon = Icon();
    return icon != nullptr && icon->Owner().ActiveSelf();
}

// The icon is settled before SetText runs, because the text's position and width depend on
// IconShown. A null item is remembered, but the row's look stays as it was.
void DialogChatItem::RefreshItem(const ChatItemPtr& chatItem, float basicCellHeight) {
    (void)basicCellHeight;
    _chatItem = chatItem;
    if (!_chatItem) {
        return;
    }
    const auto type = _chatItem->Type();
    if (type == ChatItem::ChatItemType::SystemChatItem ||
        type == ChatItem::ChatItemType::UserChatItem) {
        const std::uint32_t nickname = ChatIconNickname(*_chatItem);
        // A nickname without a record hides the icon here; SetIcon also hides it when the record
        // exists but its sprite is not in the atlas.
        if (GameDataManager::instance().GetNickname(nickname) != nullptr) {
            SetIcon();
        } else {
            ShowChatIcon(false);
        }
    } else {
        ShowChatIcon(false);
    }
    SetText();
}

void DialogChatItem::SetIcon() {
    if (!_chatItem) {
        return;
    }
    const auto type = _chatItem->Type();
    if (type != ChatItem::ChatItemType::SystemChatItem &&
        type != ChatItem::ChatItemType::UserChatItem) {
        return;
    }
    const std::uint32_t nickname = ChatIconNickname(*_chatItem);
    engine::Sprite* icon = Icon();
    if (nickname == 0 || icon == nullptr) {
        return;
    }
    // The icon is shown first and hidden again if no sprite can be set, so IconShown afterwards
    // tells whether there really is a picture.
    ShowChatIcon(true);
    if (!ChatSetNicknameSprite(*icon, nickname)) {
        ShowChatIcon(false);
    }
}

void DialogChatItem::ShowChatIcon(bool bShow) {
    engine::Sprite* icon = Icon();
    if (icon != nullptr && icon->Owner().ActiveSelf() != bShow) {
        icon->Owner().SetActive(bShow);
    }
}

// Starts from a neutral state, with the button off and the label at the origin, because the same
// row can be filled with one item after another. Without that, a system line could stay tappable
// after a player's line.
void DialogChatItem::SetText() {
    engine::Button* button = Btn();
    if (button != nullptr) {
        button->SetEnabled(false);
    }
    engine::Label* label = ChatTxt();
    if (label == nullptr) {
        return;
    }
    // The height of the text is not settled here: y stays 0 until AdjustPosition, which needs the
    // final row height.
    label->Owner().SetLocalPosition({0.0f, 0.0f, 0.0f});
    const bool iconShown = IconShown();
    std::string text;
    engine::Color color = ChatUiColor(kGradeSystem);
    float x = 0.0f;
    bool tappable = false;
    if (_chatItem) {
        switch (_chatItem->Type()) {
            case ChatItem::ChatItemType::UserChatItem: {
                x = iconShown ? kIconTextX : kUserTextX;
                const auto* user = dynamic_cast<const UserChatItem*>(_chatItem.get());
                text = ChatShownName(*_chatItem) + " : " + ChatShownMessage(*_chatItem);
                color = ChatUiColor(user != nullptr ? user->UserGrade() : 0);
                _senderName = _chatItem->UserName();
                tappable = !_chatItem->IsMyMsg();
                break;
            }
            // Notices and join lines keep the defaults set above: x 0 and the colour of grade 99.
            // They leave _senderName alone, which does no harm to OnMsgClick as it accepts user
            // lines alone.
            case ChatItem::ChatItemType::NoticeChatItem:
            case ChatItem::ChatItemType::JoinChatItem:
                text = ChatShownMessage(*_chatItem);
                break;
            case ChatItem::ChatItemType::SystemChatItem:
                x = iconShown ? kIconTextX : kSystemTextX;
                text = ChatShownMessage(*_chatItem);
                _senderName = _chatItem->UserName();
                break;
            default:
                break;
        }
    }
    engine::Vec3 position = label->Owner().LocalPosition();
    position.x = x;
    label->Owner().SetLocalPosition(position);
    const auto* row = GetComponent<engine::Widget>();
    // The width has to be right before the text is measured, as it is part of the cache key. The
    // height is provisional; AdjustPosition replaces it.
    label->SetSize(iconShown ? kIconTextWidth : kTextWidth,
                   row != nullptr ? row->Height() : label->Height());
    label->SetText(text);
    label->SetColor(color);
    if (button != nullptr) {
        // Each of these states gets the line's own colour, so switching the button off for a line
        // does not tint its text.
        for (auto state : {engine::Button::State::Normal, engine::Button::State::Hover,
                           engine::Button::State::Pressed, engine::Button::State::Disabled}) {
            button->SetStateColor(state, color);
        }
    }
    // Only another player's line can be tapped (to ignore its sender).
    if (tappable && button != nullptr) {
        button->SetEnabled(true);
        if (engine::BoxCollider2D* collider = Collider()) {
            const engine::Vec2 printed = PrintedSize(*label);
            // The tap area is at least 100 by 40. A text of 60 by 24 gives 100 by 40 with offset
            // (50, -15), while one of 300 by 50 keeps its size with offset (150, -25).
            const float w = std::max(printed.x, 100.0f);
            const float h = std::max(printed.y, 40.0f);
            collider->SetSize({w, h});
            collider->SetOffset({w / 2.0f, h == 40.0f ? -15.0f : -h / 2.0f});
        }
    }
}

// Meaningful after RefreshItem, when the label holds the item's text. The label's vertical scale
// is applied because the printed size is stored without it.
float DialogChatItem::GetHeight() {
    engine::Label* label = ChatTxt();
    if (label == nullptr) {
        return 0.0f;
    }
    return PrintedSize(*label).y * label->Owner().LocalScale().y;
}

// Runs after the row has its final height, since everything is placed from half of it. In a row 60
// high the icon sits at 30 and the text at 27 beside it, or at 30 without an icon.
void DialogChatItem::AdjustPosition() {
    const auto* row = GetComponent<engine::Widget>();
    const float h = row != nullptr ? row->Height() : 0.0f;
    const bool iconShown = IconShown();
    if (engine::Sprite* icon = Icon()) {
        engine::Vec3 p = icon->Owner().LocalPosition();
        p.y = h / 2.0f;
        icon->Owner().SetLocalPosition(p);
    }
    if (engine::Label* label = ChatTxt()) {
        engine::Vec3 p = label->Owner().LocalPosition();
        p.y = iconShown ? h / 2.0f - 3.0f : h / 2.0f;
        label->Owner().SetLocalPosition(p);
        // The label's box is the row: a wrapped line stays inside its own row instead of
        // spilling over the rows below it.
        label->SetHeight(h);
    }
}

// Asks whether to ignore the sender. The chat window is hidden while the question is open and
// comes back whichever way it is answered.
void DialogChatItem::OnMsgClick() {
    // The sender's name stays out of the log (it identifies another player).
    engine::LogDebug("Click : a chat line");
    if (!_chatItem || _chatItem->Type() != ChatItem::ChatItemType::UserChatItem ||
        _chatItem->IsMyMsg()) {
        return;
    }
    engine::GameObject* window = GetWorld().FindPath("UI Root/TopBar/Dialog_Chat");
    engine::Handle<engine::GameObject> windowHandle(window);
    if (window != nullptr) {
        window->SetActive(false);
    }
    // A copy, because this row may be showing someone else's line by the time the player answers.
    const std::string sender = _senderName;
    const std::string message =
        Utils::FormatText(StringTable::GetText("str.msg.block.user"), {sender});
    const std::string title = StringTable::GetText("str.notice");
    const std::string ok = StringTable::GetText("str.ok");
    const std::string cancel = StringTable::GetText("str.cancel");
    engine::GameObject* dialog = Utils::ShowDialog("UI/Dialog", title.c_str(), message.c_str(),
                                                   ok.c_str(), cancel.c_str(), false, false);
    auto* component = dialog != nullptr ? dialog->GetComponent<Dialog>() : nullptr;
    // Without a dialog no answer would ever come, so the window has to be brought back right here.
    if (component == nullptr) {
        if (window != nullptr) {
            window->SetActive(true);
        }
        return;
    }
    // The window is held by handle because it may be destroyed while the dialog is open. The name
    // goes through IgnoreListName, as it does in RunCommand, so both ways of ignoring produce the
    // same form of entry.
    component->OnDissMiss = [windowHandle, sender](bool confirmed) {
        if (confirmed) {
            UserDataManager::instance().AddIgnoreList(ZuChatManager::IgnoreListName(sender));
        }
        if (engine::GameObject* again = windowHandle.Get()) {
            again->SetActive(true);
        }
    };
}

// ---- DialogChat --------------------------------------------------------------------------------

void DialogChat::Describe(engine::TypeBuilder<DialogChat>& type) {
    type.Method("OnClose", &DialogChat::OnClose)
        .Method("OnBtnSend", &DialogChat::OnBtnSend)
        .Method("OnBtnChangeChannel", &DialogChat::OnBtnChangeChannel)
        .Method("OnSelectChat", &DialogChat::OnSelectChat)
        .Method("OnChangeChat", &DialogChat::OnChangeChat)
        .Method("OnSelectChannel", &DialogChat::OnSelectChannel)
        .Method("OnDeselectChannel", &DialogChat::OnDeselectChannel)
        .Method("OnChangeChannel", &DialogChat::OnChangeChannel);
}

void DialogChat::OnCreate() {
    ZuChatManager& chat = ZuChatManager::Instance();
    if (chat.AppName() != "pallamore") {
        chat.SetAppName("pallamore");
    }
    _chatList.clear();
}

// The order matters: the widgets are looked up before anything uses them, and the measuring row
// exists before Init sets up the list, as heights fall back to the minimum of 30 without it.
void DialogChat::OnStart() {
    if (engine::GameObject* root = engine::GameObject::Find("UI Root")) {
        if (auto* ui = root->GetComponent<GameUI>()) {
            ui->HideAllMenu();
        }
    }
    ComponentExtensions::SetBtnHandler(*this, "wndTranslation/TopBar/BtnClose", "OnClose");
    ComponentExtensions::SetBtnHandler(*this, "wndTranslation/TopBar/BtnChgCh",
                                       "OnBtnChangeChannel");
    ComponentExtensions::SetBtnHandler(*this, "wndTranslation/BottomBar/BtnSend", "OnBtnSend");

    engine::GameObject& self = Owner();
    _inputChat = engine::Handle<engine::TextInput>(
        self.FindChildComponent<engine::TextInput>("wndTranslation/BottomBar/ChatInput"));
    _inputChannel = engine::Handle<engine::TextInput>(
        self.FindChildComponent<engine::TextInput>("wndTranslation/TopBar/InputCh"));
    _txtChannel = engine::Handle<engine::Label>(
        self.FindChildComponent<engine::Label>("wndTranslation/TopBar/InputCh/TxtCh"));
    _btnSend = engine::Handle<engine::Button>(
        self.FindChildComponent<engine::Button>("wndTranslation/BottomBar/BtnSend"));
    _btnChgCh = engine::Handle<engine::Button>(
        self.FindChildComponent<engine::Button>("wndTranslation/TopBar/BtnChgCh"));
    _chatListview = engine::Handle<UIInfiniteTableView>(
        self.FindChildComponent<UIInfiniteTableView>("wndTranslation/ChatArea/ScrollView"));

    SetLabelIfKnown(self, "wndTranslation/TopBar/BtnChgCh/Txt", "str.chat.button.change.channel");
    SetLabelIfKnown(self, "wndTranslation/BottomBar/BtnSend/Txt", "str.char.send");
    SetLabelIfKnown(self, "wndTranslation/BottomBar/ChatInput/Txt", "str.chat.touch.to.chat");

    // The input callbacks capture a handle and not the window itself, so they do nothing once the
    // window is gone.
    engine::Handle<DialogChat> handle(this);
    if (engine::TextInput* input = _inputChat.Get()) {
        input->AddSubmitCallback([handle](const std::string&) {
            if (DialogChat* window = handle.Get()) {
                window->OnBtnSend();
            }
        });
        input->AddChangeCallback([handle](const std::string&) {
            if (DialogChat* window = handle.Get()) {
                window->OnChangeChat();
            }
        });
        input->AddSelectCallback([handle](bool selected) {
            DialogChat* window = handle.Get();
            if (window != nullptr && selected) {
                window->OnSelectChat();
            }
        });
    }
    if (engine::TextInput* input = _inputChannel.Get()) {
        input->AddSubmitCallback([handle](const std::string&) {
            if (DialogChat* window = handle.Get()) {
                window->OnBtnChangeChannel();
            }
        });
        input->AddChangeCallback([handle](const std::string&) {
            if (DialogChat* window = handle.Get()) {
                window->OnChangeChannel();
            }
        });
        input->AddSelectCallback([handle](bool selected) {
            if (DialogChat* window = handle.Get()) {
                if (selected) {
                    window->OnSelectChannel();
                } else {
                    window->OnDeselectChannel();
                }
            }
        });
    }

    if (UIInfiniteTableView* list = _chatListview.Get();
        list != nullptr && !list->CellTemplate.empty()) {
        // The measuring row is made from the list's own cell template, so it lays text out as the
        // visible rows do. It stays inactive and serves GetHeightForIndex only.
        if (engine::GameObject* row =
                engine::Resources::Default().Instantiate(list->CellTemplate, &self)) {
            row->SetName("MeasuringRow");
            _dynamicChatItem = engine::Handle<DialogChatItem>(row->GetComponent<DialogChatItem>());
            if (DialogChatItem* measuring = _dynamicChatItem.Get()) {
                measuring->MeasureWith(*this);
            }
            row->SetActive(false);
        }
    }
    Init();
    SetDelegate();
    if (UIInfiniteTableView* list = _chatListview.Get()) {
        list->Owner().SetLocalPosition({0.0f, 0.0f, 0.0f});
        if (auto* panel = list->GetComponent<engine::Panel>()) {
            panel->SetClipOffset({0.0f, 0.0f});
        }
    }
}

void DialogChat::OnUpdate() {
    // With the HUD there, its back-key ladder closes the window: closing it here as well would
    // let the same press go on down the ladder (to the quit dialog) when this runs first.
    if (OnDisMiss && GetWorld().Input().BackPressed() && FindGameUI() == nullptr) {
        OnDisMiss();
    }
}

void DialogChat::OnDestroy() {
    if (DialogChatItem* row = _dynamicChatItem.Get()) {
        row->Owner().Destroy();
    }
}

UIInfiniteTableView* DialogChat::ListView() const {
    return _chatListview.Get();
}

void DialogChat::OnClose() {
    if (OnDisMiss) {
        OnDisMiss();
    }
}

// Appends to _chatList without clearing it, so callers must have emptied it first, as OnCreate and
// the Clear message do; otherwise each line would appear twice.
void DialogChat::Init() {
    for (const ChatItemPtr& item : ZuChatManager::Instance().ChatList()) {
        _chatList.push_back(item);
    }
    UpdateCurrentChannel(true);
    RefreshList(_chatList);
    if (UIInfiniteTableView* list = _chatListview.Get()) {
        list->UpdateCurrentPosition();
    }
    // A flood block and the send ring never outlive a game start or a change of chat name.
    ChatFloodGuard::Reset();
}

// Messages that arrive after the window has been destroyed find an empty handle and are ignored
// here.
void DialogChat::SetDelegate() {
    engine::Handle<DialogChat> handle(this);
    ZuChatManager::Instance().SetChatDlgHandler([handle](int handleType, const ChatItemPtr& ci) {
        if (DialogChat* window = handle.Get()) {
            window->OnChatDlgMessage(handleType, ci);
        }
    });
}

// The steps build on each other: the item sets text and width, these give the height, and the
// height decides the positions. The row height is cut to a whole number, so 41.7 becomes 41.
void DialogChat::FillCell(engine::GameObject& cell, const ChatItemPtr& item) {
    auto* row = cell.GetComponent<DialogChatItem>();
    if (row == nullptr) {
        return;
    }
    row->MeasureWith(*this);
    row->RefreshItem(item);
    if (auto* widget = cell.GetComponent<engine::Widget>()) {
        widget->SetHeight(std::trunc(GetHeightForCell(*row)));
    }
    row->AdjustPosition();
}

// The list view keeps a pointer to items, not a copy, so pass a vector that lives as long as the
// window, as Init does with _chatList. The pending counts are cleared because the view is rebuilt
// from the whole vector.
void DialogChat::RefreshList(const std::vector<ChatItemPtr>& items) {
    mUnsyncedAdds = 0;
    mUnsyncedRemovals = 0;
    UIInfiniteTableView* list = _chatListview.Get();
    if (list == nullptr) {
        return;
    }
    // The callbacks read the list as it is when they run (items come and go at both ends).
    const std::vector<ChatItemPtr>* shown = &items;
    engine::Handle<DialogChat> handle(this);
    list->Init(
        static_cast<int>(items.size()),
        [handle, shown](UIInfiniteTableCellItem& cell, int index) {
            DialogChat* window = handle.Get();
            engine::GameObject* target = cell.TargetObject();
            // The window is checked before shown is read, because the vector belongs to the window
            // and disappears with it.
            if (window == nullptr || target == nullptr || index < 0 ||
                static_cast<std::size_t>(index) >= shown->size()) {
                return;
            }
            window->FillCell(*target, (*shown)[static_cast<std::size_t>(index)]);
        },
        [handle, shown](int index) -> float {
            DialogChat* window = handle.Get();
            if (window == nullptr || index < 0 ||
                static_cast<std::size_t>(index) >= shown->size()) {
                return 0.0f;
            }
            return window->GetHeightForIndex(index, (*shown)[static_cast<std::size_t>(index)]);
        });
    list->ResetPosition();
    if (list->SpringPanelStrength > 0.0f) {
        list->SpringPanelStrength = 0.0f;
    }
}

// Loads the item into the hidden measuring row to learn its height. The size found is cached, so
// filling the visible cell at the same width need not measure the text again.
float DialogChat::GetHeightForIndex(int index, const ChatItemPtr& item) {
    (void)index;
    DialogChatItem* row = _dynamicChatItem.Get();
    if (row == nullptr) {
        return kRowMinHeight;
    }
    row->RefreshItem(item);
    return GetHeightForCell(*row);
}

float DialogChat::GetHeightForCell(DialogChatItem& item) {
    return std::max(item.GetHeight() + _PADDING, kRowMinHeight);
}

// Changes just the data and the two counters; the list view follows in SyncList. The limit is
// tested after the push, so with a limit of 100 the hundredth line pushes out the oldest and 99
// remain.
void DialogChat::AddItem(const ChatItemPtr& ci) {
    _chatList.push_back(ci);
    ++mUnsyncedAdds;
    if (_chatList.size() >= kMaxListItems) {
        const ChatItem* gone = _chatList.front().get();
        _chatList.erase(_chatList.begin());
        ++mUnsyncedRemovals;
        // Removes the sizes stored for this item at every width. They are keyed by the item's
        // address, and a later item placed at the same address would otherwise be given the old
        // text's size.
        mMeasured.erase(mMeasured.lower_bound({gone, std::numeric_limits<int>::min()}),
                        mMeasured.upper_bound({gone, std::numeric_limits<int>::max()}));
    }
}

// Lines that arrive between two calls reach the list view together, with a single scroll to the
// end.
void DialogChat::OnLateUpdate() {
    SyncList();
}

// Brings the list view level with _chatList. With 50 rows shown, 3 lines added and 2 removed,
// _chatList holds 51: two rows leave the front, 48 remain, and indexes 48 to 50 are appended.
void DialogChat::SyncList() {
    UIInfiniteTableView* list = _chatListview.Get();
    if (list == nullptr || (mUnsyncedAdds == 0 && mUnsyncedRemovals == 0)) {
        mUnsyncedAdds = 0;
        mUnsyncedRemovals = 0;
        return;
    }
    // The front first: the list view then holds the leading part of `_chatList`, and each new
    // item's height is asked for at the index it has there.
    const auto removable =
        std::min(mUnsyncedRemovals, static_cast<std::size_t>(std::max(0, list->ItemCount())));
    if (removable > 0) {
        list->RemoveFirstDynamicItem(static_cast<int>(removable));
    }
    bool newCell = false;
    // The index is counted here and not read again from ItemCount, so the loop ends even if
    // AddItemBack returns null.
    for (auto index = static_cast<std::size_t>(std::max(0, list->ItemCount()));
         index < _chatList.size(); ++index) {
        UIInfiniteTableCellItem* cell = list->AddItemBack();
        if (cell != nullptr) {
            if (engine::GameObject* target = cell->TargetObject()) {
                FillCell(*target, _chatList[index]);
                newCell = true;
            }
        }
    }
    list->ScrollToEnd(newCell);
    mUnsyncedAdds = 0;
    mUnsyncedRemovals = 0;
}

// The width is rounded to a whole unit, so 629.8 and 630.2 find the same entry. An empty result
// tells the caller to measure and store the size.
std::optional<engine::Vec2> DialogChat::MeasuredSize(const ChatItem& item, float width) const {
    auto it = mMeasured.find({&item, static_cast<int>(std::lround(width))});
    if (it == mMeasured.end()) {
        return std::nullopt;
    }
    return it->second;
}

void DialogChat::StoreMeasuredSize(const ChatItem& item, float width, engine::Vec2 size) {
    mMeasured[{&item, static_cast<int>(std::lround(width))}] = size;
}

// The entry point for the chat manager's messages. Enabling and disabling share one path that sets
// the send button and refreshes both entries; a new line is just queued through AddItem if the
// manager wants it displayed.
void DialogChat::OnChatDlgMessage(int handleType, const ChatItemPtr& item) {
    switch (static_cast<ChatDlgMassageHandlerType>(handleType)) {
        case ChatDlgMassageHandlerType::DisableChat:
        case ChatDlgMassageHandlerType::EnableChat:
            if (engine::Button* send = _btnSend.Get()) {
                send->SetEnabled(handleType ==
                                 static_cast<int>(ChatDlgMassageHandlerType::EnableChat));
            }
            UpdateCurrentChannel(true);
            UpdateChat();
            break;
        case ChatDlgMassageHandlerType::SetMessage:
            if (item && ZuChatManager::Instance().ShouldDisplayMsg(item)) {
                AddItem(item);
            }
            break;
        // Both containers are emptied before Init refills the list: Init appends, and the cached
        // sizes belong to items that the window no longer holds.
        case ChatDlgMassageHandlerType::Clear:
            _chatList.clear();
            mMeasured.clear();
            Init();
            break;
        default:
            break;
    }
}

// The channel is shown as the entry's placeholder, so it is visible while the entry is empty.
// Channel 0 stands for no connection. Passing false keeps what the player has typed and renews the
// placeholder alone.
void DialogChat::UpdateCurrentChannel(bool bResetValue) {
    engine::TextInput* input = _inputChannel.Get();
    if (input == nullptr || _txtChannel.Get() == nullptr) {
        return;
    }
    const std::int32_t channel = ZuChatManager::Instance().User().currChannel();
    const std::string text =
        channel != 0
            ? ChatText("str.chat.msg.channel.info", "Channel {0}", {std::to_string(channel)})
            : ChatText("str.chat.msg.channel.noconnection", "No Connection");
    if (bResetValue) {
        input->SetValue("");
    }
    input->SetPlaceholder(text);
}

// Also discards a half-typed message. The hint depends on two states: connected within a channel
// invites typing, connected without one shows nothing, and unconnected shows either "connecting"
// or "touch to connect".
void DialogChat::UpdateChat() {
    engine::TextInput* input = _inputChat.Get();
    if (input == nullptr) {
        return;
    }
    ZuChatManager& chat = ZuChatManager::Instance();
    const bool connected = chat.IsAlive();
    const bool inChannel = chat.User().currChannel() != 0;
    input->SetValue("");
    if (connected) {
        input->SetPlaceholder(inChannel ? ChatText("str.chat.touch.to.chat", "Tap to send message")
                                        : std::string());
    } else {
        input->SetPlaceholder(
            inChannel ? ChatText("str.chat.msg.channel.connect", "connecting to channel......")
                      : ChatText("str.chat.noconnection", "touch to connect"));
    }
}

// The "touch to connect" hint leads here: selecting the entry has the manager verify its
// connection. A channel number left in the other entry is cleared.
void DialogChat::OnSelectChat() {
    UpdateCurrentChannel(true);
    ZuChatManager::Instance().VerifyingConnection(0);
}

void DialogChat::OnChangeChat() {
    engine::TextInput* input = _inputChat.Get();
    if (input == nullptr) {
        return;
    }
    // If SetValue triggers this callback again, the shortened text passes the check and the
    // repetition stops there.
    const std::string& value = input->Value();
    if (!value.empty() && StringHelper::GetStringLength(value) > maxInputBytes) {
        input->SetValue(StringHelper::TruncStringByByte(value, maxInputBytes));
    }
}

// Acts on an empty entry only, so a number already typed keeps its limit and the hint is not
// replaced.
void DialogChat::OnSelectChannel() {
    engine::TextInput* input = _inputChannel.Get();
    if (input == nullptr || !input->Value().empty()) {
        return;
    }
    input->SetCharacterLimit(0);
    input->SetPlaceholder(
        ChatText("str.chat.msg.channel.select", "Enter between 1~{0}", {MaxChannelText()}));
}

void DialogChat::OnChangeChannel() {
    engine::TextInput* input = _inputChannel.Get();
    engine::Button* change = _btnChgCh.Get();
    if (input == nullptr || change == nullptr || !change->Enabled() ||
        _txtChannel.Get() == nullptr) {
        return;
    }
    if (!input->Value().empty()) {
        // The limit follows the highest channel number: with 250 channels, three characters can be
        // typed.
        input->SetCharacterLimit(DecimalDigits(ZuChatManager::Instance().MaxChannel()));
    }
}

void DialogChat::OnDeselectChannel() {
    if (_inputChannel.Get() == nullptr) {
        return;
    }
    // The typed number is kept, so OnBtnChangeChannel can still read it if pressing the button
    // deselects the entry first.
    UpdateCurrentChannel(false);
}

// Moves to the typed channel, or explains the valid range. With 250 channels, "250" is accepted,
// while "0", "251" and text that does not parse all end in the alert.
void DialogChat::OnBtnChangeChannel() {
    engine::TextInput* input = _inputChannel.Get();
    if (input == nullptr) {
        return;
    }
    const std::string value = input->Value();
    if (value.empty()) {
        // Nothing typed yet: the button takes the player to the entry, which asks for a number.
        input->SetSelected(true);
        return;
    }
    ZuChatManager& chat = ZuChatManager::Instance();
    const std::optional<std::int64_t> parsed = ParseChatDecimal(value);
    const std::int64_t n = parsed.value_or(0);
    if (parsed && n >= 1 && n <= chat.MaxChannel()) {
        // Entering the current channel just clears the entry; no move is requested.
        if (n == chat.User().currChannel()) {
            input->SetValue("");
        } else {
            chat.MoveRoom(static_cast<std::int32_t>(n));
        }
        input->SetSelected(false);
        return;
    }
    // Repeated wrong entries replace the alert instead of stacking several.
    if (engine::GameObject* previous = _popupAlert.Get()) {
        previous->Destroy();
    }
    const std::string sub = ChatText("str.chat.msg.channel.failed.bound.sub",
                                     "(Available to connect : 1~{0})", {MaxChannelText()});
    engine::GameObject* alert =
        Utils::ShowChatPopupAlert(ChatText("str.chat.msg.channel.failed.bound.main",
                                           "Channel is full or\nunavailable to connect"),
                                  sub.c_str());
    _popupAlert = engine::Handle<engine::GameObject>(alert);
    if (auto* popup = alert != nullptr ? alert->GetComponent<DialogPopupAlert>() : nullptr) {
        engine::Handle<engine::TextInput> channelInput(input);
        // The refused number stays visible under the alert and is cleared when the alert is
        // dismissed.
        popup->OnDisMiss = [channelInput] {
            if (engine::TextInput* again = channelInput.Get()) {
                again->SetValue("");
            }
        };
    }
}

bool DialogChat::SendEnabled() const {
    const engine::Button* send = _btnSend.Get();
    return send != nullptr && send->Enabled();
}

// Returns true when the line was a command, which tells OnBtnSend not to send it as chat. The name
// is all that follows the command and one space: if the command text is "/ignore", then "/ignore
// Red Fox" concerns "Red Fox". The command without a following space does not count and goes out
// as an ordinary line.
bool DialogChat::RunCommand(const std::string& line, std::string_view key, bool ignore) {
    if (!StringTable::ExistString(key)) {
        return false;  // no text for the command: the command is off
    }
    const std::string command = StringTable::GetText(key) + " ";
    const std::size_t at = line.find(command);
    if (at == std::string::npos) {
        return false;
    }
    const std::string name = line.substr(at + command.size());
    if (engine::TextInput* input = _inputChat.Get()) {
        input->SetValue("");
    }
    UserDataManager& users = UserDataManager::instance();
    if (ignore) {
        users.AddIgnoreList(ZuChatManager::IgnoreListName(name));
    } else {
        users.RemoveIgnoreList(ZuChatManager::IgnoreListName(name));
    }
    ZuChatManager::Instance().ShowUserIgnoredMessage(name, ignore);
    return true;
}

bool DialogChat::CheckBlockBySameMessage(const std::string& msg) {
    return ChatFloodGuard::CheckBlockBySameMessage(_chatCount, msg);
}

bool DialogChat::CheckBlockByFastInput() {
    return ChatFloodGuard::CheckBlockByFastInput(_chatCount);
}

// Reached from the send button and from submitting the text entry, so the button's state is
// checked here as well; otherwise the keyboard could send while chat is disabled.
void DialogChat::OnBtnSend() {
    engine::TextInput* input = _inputChat.Get();
    if (input == nullptr || !SendEnabled() || input->Value().empty()) {
        return;
    }
    // A copy is needed because RunCommand clears the entry before it has finished with the text.
    const std::string line = input->Value();
    // Commands come before the flood checks, so they work during a block and do not count as
    // messages. Ignore is tried first and matches anywhere in the line, so its text must not be
    // the tail of the unignore text.
    if (RunCommand(line, "str.command.ignore", true) ||
        RunCommand(line, "str.command.unignore", false)) {
        return;
    }
    ZuChatManager& chat = ZuChatManager::Instance();
    if (const auto remaining = ChatFloodGuard::BlockedRemainingSeconds()) {
        chat.ShowChatBlockedMessage(*remaining);
        input->SetValue("");
        return;
    }
    bool block = false;
    // Repetition is tested first and the speed check runs only if that passes, so the player gets
    // one notice. Either one starts a block and the line is dropped.
    if (CheckBlockBySameMessage(line)) {
        chat.ShowBlockChatBySameMessage();
        block = true;
    } else if (CheckBlockByFastInput()) {
        chat.ShowBlockChatByFrequentMessage();
        block = true;
    }
    if (block) {
        ChatFloodGuard::SetBlock();
        input->SetValue("");
        return;
    }
    chat.SendInstantMessage(line);
    if (QuestManager::instance != nullptr) {
        QuestManager::instance->ChatSent();
    }
    // The line is recorded under the current count before the count advances: one recorded as 7 is
    // followed by checks that are given 8. Refused lines and commands return earlier and leave the
    // count unchanged.
    ChatFloodGuard::Record(_chatCount, line);
    ++_chatCount;
    input->SetValue("");
}

}  // namespace pallamore
