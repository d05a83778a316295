#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Button;
class GameObject;
class Image;
}  // namespace engine

namespace pallamore {

struct MsgFacebookFriend;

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

// The label at `labelName` below `parent` gets the text of `stringKey`; nothing when missing.
void SetLabelText(engine::GameObject* parent, std::string_view labelName,
                  std::string_view stringKey);
// A non-empty sprite becomes every state's sprite; the button component is switched by
// `enabled`.
void SetButtonState(engine::Button* button, const std::string& sprite, bool enabled);

struct ColorF {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};
// "255,128,0" (or separated by '/', ' ' or '.'): each of the first three pieces / 255 (a piece
// that is not a number counts 0). Empty when there are fewer than three pieces.
std::optional<ColorF> GetColorFromString(std::string_view str);

// The friend's cached picture; null for an empty path, an empty or unreadable file.
std::shared_ptr<const engine::Image> GetFacebookPhoto(const MsgFacebookFriend& fbFriend);
// The text of the cuisine's name ("" outside 0 to 8).
std::string GetFoodTypeString(int type);
// Destroys every child of `parent` (collected first).
void DestroyAllChild(engine::GameObject* parent);
engine::GameObject* GetRootObject();
// No named localization tables are loaded by this build: always empty.
std::optional<std::string> GetLocalizedString(std::string_view tableName, std::string_view keyName);

// Whether the string table knows a text for `key` (it does not give the key back).
bool HasText(std::string_view key);

}  // namespace Utils
}  // namespace pallamore
