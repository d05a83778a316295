#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/geometry.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"
#include "online/chat/chat_records.hpp"

namespace engine {
class BoxCollider2D;
class Button;
class Label;
class Sprite;
class TextInput;
}  // namespace engine

namespace pallamore {

class DialogChat;
class UIInfiniteTableView;

// What the chat's two views share: the manager's colour of a grade (99: system) as a UI colour,
// the nickname of an item's sender icon (0: none), the nickname's sprite put on `icon` (false
// when the nickname or its sprite is unknown), the line without the UI kit's markup, and the
// sender's name.
engine::Color ChatUiColor(std::int32_t grade);
std::uint32_t ChatIconNickname(const ChatItem& item);
bool ChatSetNicknameSprite(engine::Sprite& icon, std::uint32_t nickname);
std::string ChatShownMessage(const ChatItem& item);
// The sender's name as the rows show it: without brackets, on one line.
std::string ChatShownName(const ChatItem& item);

// One row of the chat window's list (the cell template of its table view): the sender's
// nickname icon ("Icon") and the line ("Msg", a label with a button). The row's origin is its
// left edge at mid-height; the label hangs from its top-left corner and wraps inside the row,
// which is as high as the wrapped text. Tapping another player's line offers to ignore that
// player.
class DialogChatItem : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.DialogChatItem";
    static void Describe(engine::TypeBuilder<DialogChatItem>& type);

    // Shows `chatItem` (the height argument is not used: rows measure themselves).
    void RefreshItem(const ChatItemPtr& chatItem, float basicCellHeight = 0.0f);
    void SetIcon();
    void ShowChatIcon(bool bShow);
    void SetText();
    // The printed height of the line times the label's vertical scale; 0 without a label.
    float GetHeight();
    // Centres icon and line on the row's current height.
    void AdjustPosition();
    void OnMsgClick();

    const ChatItemPtr& Item() const { return _chatItem; }
    const std::string& SenderName() const { return _senderName; }
    // The window whose measures the row shares (an item's line is laid out once per width).
    void MeasureWith(DialogChat& window);

  protected:
    void OnCreate() override;

  private:
    engine::Vec2 PrintedSize(engine::Label& label);
    engine::Label* ChatTxt();
    engine::Sprite* Icon();
    engine::Button* Btn();
    engine::BoxCollider2D* Collider();
    bool IconShown();

    ChatItemPtr _chatItem;
    engine::Handle<engine::Label> _chatTxt;
    engine::Handle<engine::Sprite> _icon;
    std::string _senderName;
    engine::Handle<engine::Button> _btn;
    engine::Handle<engine::BoxCollider2D> _collider;
    engine::Handle<DialogChat> mMeasures;
};

// The chat input's marker component.
class DialogChat_Input : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.DialogChat_Input";
    static void Describe(engine::TypeBuilder<DialogChat_Input>& type) { (void)type; }
};

// The chat window ("UI Root/TopBar/Dialog_Chat"): the history of the current channel, the
// channel entry, the line input with its send button and the close button. It applies the
// anti-flood rules before a line reaches the chat manager, understands the ignore and unignore
// commands, and follows the manager through the window delegate whether shown or hidden. Set up
// once, at game start (the HUD shows it for one frame); the HUD shows and hides it afterwards.
//
// Its own list of items changes at once; the list view follows once per frame while the window
// is shown (and when it is shown again), so that a busy room costs one refresh a frame, and each
// item's line is laid out once, when it arrives.
class DialogChat : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.DialogChat";
    static void Describe(engine::TypeBuilder<DialogChat>& type);

    static constexpr std::size_t maxInputBytes = 200;
    static constexpr float _PADDING = 3.0f;
    // The window keeps fewer items than this: each add at or above it drops the oldest.
    static constexpr std::size_t kMaxListItems = 50;

    using DialogDelegate = std::function<void()>;
    DialogDelegate OnDisMiss;

    void OnClose();
    void OnBtnSend();
    void OnBtnChangeChannel();
    void OnSelectChat();
    void OnChangeChat();
    void OnSelectChannel();
    void OnDeselectChannel();
    void OnChangeChannel();

    // What the window shows (tests and the HUD read it).
    const std::vector<ChatItemPtr>& ChatItems() const { return _chatList; }
    std::uint32_t ChatCount() const { return _chatCount; }
    UIInfiniteTableView* ListView() const;
    engine::GameObject* PopupAlert() const { return _popupAlert.Get(); }

    // The window delegate's body (the manager calls it through ChatDlgHandler).
    void OnChatDlgMessage(int handleType, const ChatItemPtr& item);

    // The printed size of an item's line at a label width, once measured.
    std::optional<engine::Vec2> MeasuredSize(const ChatItem& item, float width) const;
    void StoreMeasuredSize(const ChatItem& item, float width, engine::Vec2 size);

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnDestroy() override;

  private:
    void Init();
    void SetDelegate();
    void UpdateCurrentChannel(bool bResetValue);
    void UpdateChat();
    void RefreshList(const std::vector<ChatItemPtr>& items);
    float GetHeightForIndex(int index, const ChatItemPtr& item);
    float GetHeightForCell(DialogChatItem& item);
    void AddItem(const ChatItemPtr& ci);
    // Brings the list view in line with `_chatList` (the items added and removed since).
    void SyncList();
    bool CheckBlockBySameMessage(const std::string& msg);
    bool CheckBlockByFastInput();
    void FillCell(engine::GameObject& cell, const ChatItemPtr& item);
    // An ignore or unignore command in the line: its handling done; false when none.
    bool RunCommand(const std::string& line, std::string_view key, bool ignore);
    bool SendEnabled() const;

    engine::Handle<engine::TextInput> _inputChat;
    engine::Handle<engine::TextInput> _inputChannel;
    engine::Handle<engine::Label> _txtChannel;
    engine::Handle<engine::Button> _btnSend;
    engine::Handle<engine::Button> _btnChgCh;
    engine::Handle<engine::GameObject> _popupAlert;
    std::vector<ChatItemPtr> _chatList;
    engine::Handle<UIInfiniteTableView> _chatListview;
    engine::Handle<DialogChatItem> _dynamicChatItem;
    std::uint32_t _chatCount = 0;
    // What the list view has not followed yet: items added at the end of `_chatList` and
    // removed from its front since the last sync.
    std::size_t mUnsyncedAdds = 0;
    std::size_t mUnsyncedRemovals = 0;
    std::map<std::pair<const ChatItem*, int>, engine::Vec2> mMeasured;
};

}  // namespace pallamore
