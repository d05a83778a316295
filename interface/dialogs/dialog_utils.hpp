#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/format/color_text.hpp"
#include "core/ports/player_ports.hpp"

namespace engine {
class Button;
class GameObject;
class Image;
}  // namespace engine

namespace pallamore {

struct MsgFacebookFriend;
struct MsgQuest;
struct MsgResearch;

// What the dialogs of quests, research and sharing take from their opener. Each dialog's
// component implements its view; the builders below find it on the instanced resource.
class QuestCompleteView {
  public:
    virtual ~QuestCompleteView() = default;
    // The quest's icon and the completion message with its title.
    virtual void SetData(const MsgQuest& quest) = 0;
};

// The research dialog and its two result dialogs (complete, fail).
class ResearchView {
  public:
    virtual ~ResearchView() = default;
    virtual void SetData(const MsgResearch& research) = 0;
};

class ShareView {
  public:
    virtual ~ShareView() = default;
    // The kind of offer and the caption of the post are kept for the post; `msg` is shown.
    virtual void SetData(ShareType type, const std::string& msg, const std::string& desc) = 0;
};

// The dialog builders and small scene helpers of the game. Every builder instances its UI
// resource under the dialog root "UI Root/RootDialog" (a scene root when there is none) at local
// position 0 and scale 1 and returns the new object (null when the resource is missing); the
// dialog component then takes its depth and handles its closing.
namespace Utils {

// `templateName` a resource carrying Dialog ("UI/Dialog", "UI/Dialog_Single", ...). Null captions
// keep the resource's text (the title is always set). `pauseGame` is not applied: whether the
// dialog pauses is the resource's own PauseOnShow.
engine::GameObject* ShowDialog(std::string_view templateName, const char* title, const char* msg,
                               const char* okTitle, const char* cancelTitle, bool pauseGame,
                               bool blockTouch);
// "UI/Dialog_Select3" with DialogThreeButton; PauseOnShow = pauseGame (blockTouch unused).
engine::GameObject* ShowDialogThreeButton(const std::string& title, const std::string& msg,
                                          const std::string& btn1Title,
                                          const std::string& btn2Title,
                                          const std::string& cancelTitle, bool pauseGame,
                                          bool blockTouch);
engine::GameObject* ShowChatDialog();
// "UI/Dialog_Popup_Nick" with the title, message and placeholder texts the string table has.
engine::GameObject* ShowChatPopupNick();
// "UI/Dialog_Popup_Alert": the message, the sub-line (its object hidden when `sub` is null) and
// the "str.notice" title.
engine::GameObject* ShowChatPopupAlert(const std::string& msg, const char* sub);

// The builders below log and return null when their resource is missing or carries no view
// component (a dialog that cannot configure or close itself is never left on screen).
// "UI/Dialog_Quest_Complete".
engine::GameObject* ShowQuestCompleteDialog(const MsgQuest& quest);
// "UI/Dialog_Research_Complete" when `succ`, else "UI/Dialog_Research_Fail".
engine::GameObject* ShowResearchCompleteDialog(const MsgResearch& research, bool succ);
// "UI/Dialog_Research".
engine::GameObject* ShowResearchDialog(const MsgResearch& research);
// "UI/Dialog_Share".
engine::GameObject* ShowFacebookShareDialog(ShareType type, const std::string& msg,
                                            const std::string& desc);

// The label at `labelName` below `parent` gets the text of `stringKey`; nothing when missing.
void SetLabelText(engine::GameObject* parent, std::string_view labelName,
                  std::string_view stringKey);
// A non-empty sprite becomes every state's sprite; the button component is switched by
// `enabled`.
void SetButtonState(engine::Button* button, const std::string& sprite, bool enabled);

// The friend's cached picture; null for an empty path, an empty or unreadable file.
std::shared_ptr<const engine::Image> GetFacebookPhoto(const MsgFacebookFriend& fbFriend);
// The text of the cuisine's name ("" outside 0 to 8).
std::string GetFoodTypeString(int type);
// Destroys every child of `parent` (collected first).
void DestroyAllChild(engine::GameObject* parent);
engine::GameObject* GetRootObject();
// The entry of a named localization table when its lookup has already completed with a text
// (DialogPort::LocalizedString); empty otherwise, without waiting.
std::optional<std::string> GetLocalizedString(std::string_view tableName, std::string_view keyName);

// Whether the string table knows a text for `key` (it does not give the key back).
bool HasText(std::string_view key);

}  // namespace Utils
}  // namespace pallamore
