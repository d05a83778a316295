/*
 * Builds dialogs from UI resources and offers small scene, label and text helpers. The builders
 * share one path: Create registers the dialog components and instances the resource, and
 * PlaceUnderRoot settles parent, position and scale, in all but ShowChatPopupAlert after any texts
 * or data are set. ShowView serves dialogs configured through a view interface and refuses an
 * object that lacks it. Nothing is kept here between calls; the world, the dialog root and the
 * DialogPort service are looked up each time.
 */
#include "interface/dialogs/dialog_utils.hpp"

#include <charconv>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/player/friend_photo.hpp"
#include "data/records/quest_records.hpp"
#include "data/records/research_shop_records.hpp"
#include "data/records/text_keys.hpp"
#include "data/records/user_records.hpp"
#include "engine/render/image.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/dialogs/ui_helpers.hpp"

namespace pallamore::Utils {
namespace {

// Null both when no world is current and when the world has no such object; callers must treat
// both as having no root.
engine::GameObject* DialogRoot() {
    engine::World* world = engine::World::CurrentOrNull();
    return world != nullptr ? world->FindPath("UI Root/RootDialog") : nullptr;
}

engine::GameObject* Create(std::string_view path) {
    if (engine::World::CurrentOrNull() == nullptr) {
        return nullptr;
    }
    // Registration comes before Instantiate because the resource carries components of these
    // types. It runs for every dialog created, so it must tolerate being repeated.
    RegisterDialogComponents();
    return engine::Resources::Default().Instantiate(path, DialogRoot());
}

void PlaceUnderRoot(engine::GameObject& object) {
    engine::GameObject* root = DialogRoot();
    // SetParent runs only when Create has not already put the object under the root. Without a
    // root the object keeps its parent.
    if (root != nullptr && object.Parent() != root) {
        object.SetParent(root, false);
    }
    object.SetLocalPosition({0, 0, 0});
    object.SetLocalScale({1, 1, 1});
}

// Instances `path` and hands its view component to `configure` before the dialog goes under the
// root; null (with a warning) when the resource or the view is missing.
template <typename View, typename F>
engine::GameObject* ShowView(std::string_view path, const F& configure) {
    engine::GameObject* object = Create(path);
    if (object == nullptr) {
        engine::LogWarning("Utils: the dialog resource \"" + std::string(path) + "\" is missing");
        return nullptr;
    }
    View* view = object->GetComponent<View>();
    if (view == nullptr) {
        engine::LogWarning("Utils: the dialog resource \"" + std::string(path) +
                           "\" has no dialog component to configure");
        // The object is already in the scene, and the caller gets only null and could not remove
        // it, so it is destroyed here.
        object->Destroy();
        return nullptr;
    }
    // This runs before ShowView returns, which is why the callers' lambdas can capture their
    // arguments by reference.
    configure(*view);
    PlaceUnderRoot(*object);
    return object;
}

}  // namespace

bool HasText(std::string_view key) {
    return engine::Services().Get<DialogPort>().HasText(key);
}

}  // namespace pallamore::Utils

namespace pallamore {

// Asks Text and compares the answer with the key, since a lookup that gives the key back found
// nothing. The key is passed on as it is but compared without its outer spaces: for " str.x " the
// answer "str.x" counts as missing. Only spaces are stripped, not tabs, and an entry whose text
// equals its key also counts as missing.
bool DialogPort::HasText(std::string_view key) {
    std::string_view trimmed = key;
    while (!trimmed.empty() && trimmed.front() == ' ') {
        trimmed.remove_prefix(1);
    }
    while (!trimmed.empty() && trimmed.back() == ' ') {
        trimmed.remove_suffix(1);
    }
    return Text(key) != trimmed;
}

}  // namespace pallamore

namespace pallamore::Utils {

engine::GameObject* ShowDialog(std::string_view templateName, const char* title, const char* msg,
                               const char* okTitle, const char* cancelTitle, bool pauseGame,
                               bool blockTouch) {
    (void)pauseGame;
    engine::GameObject* object = Create(templateName);
    if (object == nullptr) {
        return nullptr;
    }
    // A resource without a Dialog component is not an error here: it is placed and returned with
    // its own texts, and the captions and blockTouch have no effect.
    if (auto* dialog = object->GetComponent<Dialog>()) {
        dialog->SetStrings(title, msg, okTitle, cancelTitle);
        dialog->BlockTouchOnShow = blockTouch;
    }
    PlaceUnderRoot(*object);
    return object;
}

engine::GameObject* ShowDialogThreeButton(const std::string& title, const std::string& msg,
                                          const std::string& btn1Title,
                                          const std::string& btn2Title,
                                          const std::string& cancelTitle, bool pauseGame,
                                          bool blockTouch) {
    (void)blockTouch;
    engine::GameObject* object = Create("UI/Dialog_Select3");
    if (object == nullptr) {
        return nullptr;
    }
    if (auto* dialog = object->GetComponent<DialogThreeButton>()) {
        dialog->SetStrings(title, msg, btn1Title, btn2Title, cancelTitle);
        dialog->PauseOnShow = pauseGame;
    }
    PlaceUnderRoot(*object);
    return object;
}

engine::GameObject* ShowChatDialog() {
    engine::GameObject* object = Create("UI/Dialog_Chat");
    if (object != nullptr) {
        PlaceUnderRoot(*object);
    }
    return object;
}

engine::GameObject* ShowChatPopupNick() {
    engine::GameObject* object = Create("UI/Dialog_Popup_Nick");
    if (object == nullptr) {
        return nullptr;
    }
    const std::pair<std::string_view, std::string_view> texts[] = {
        {"wndTranslation/TxtTitle", text_keys::kStrTitleSetNickname},
        {"wndTranslation/TxtMsg", text_keys::kStrMsgSetNickname},
        {"wndTranslation/InputName/TxtName", text_keys::kStrPlaceholderTypeNickname},
    };
    for (const auto& [path, key] : texts) {
        // A key without a text is skipped, so the label keeps the resource's text instead of
        // showing the raw key.
        if (HasText(key)) {
            UIHelper::SetText(*object, path, UiText(key));
        }
    }
    PlaceUnderRoot(*object);
    return object;
}

engine::GameObject* ShowChatPopupAlert(const std::string& msg, const char* sub) {
    engine::GameObject* object = Create("UI/Dialog_Popup_Alert");
    if (object == nullptr) {
        return nullptr;
    }
    PlaceUnderRoot(*object);
    UIHelper::SetText(*object, "wndTranslation/TxtMsg", msg);
    // Only a null sub hides the line. An empty string takes the other branch, which leaves the
    // object active and sets an empty text.
    if (sub == nullptr) {
        if (engine::GameObject* subLine = object->FindChild("wndTranslation/TxtSub")) {
            subLine->SetActive(false);
        }
    } else {
        UIHelper::SetText(*object, "wndTranslation/TxtSub", sub);
    }
    UIHelper::SetText(*object, "wndTranslation/TxtTitle", UiText(text_keys::kStrNotice));
    return object;
}

engine::GameObject* ShowQuestCompleteDialog(const MsgQuest& quest) {
    return ShowView<QuestCompleteView>("UI/Dialog_Quest_Complete",
                                       [&](QuestCompleteView& view) { view.SetData(quest); });
}

engine::GameObject* ShowResearchCompleteDialog(const MsgResearch& research, bool succ) {
    // Both result dialogs are found through the same interface, so only the resource path depends
    // on succ.
    return ShowView<ResearchView>(succ ? "UI/Dialog_Research_Complete" : "UI/Dialog_Research_Fail",
                                  [&](ResearchView& view) { view.SetData(research); });
}

engine::GameObject* ShowResearchDialog(const MsgResearch& research) {
    return ShowView<ResearchView>("UI/Dialog_Research",
                                  [&](ResearchView& view) { view.SetData(research); });
}

engine::GameObject* ShowFacebookShareDialog(ShareType type, const std::string& msg,
                                            const std::string& desc) {
    return ShowView<ShareView>("UI/Dialog_Share",
                               [&](ShareView& view) { view.SetData(type, msg, desc); });
}

void SetLabelText(engine::GameObject* parent, std::string_view labelName,
                  std::string_view stringKey) {
    if (parent == nullptr) {
        return;
    }
    if (auto* label = parent->FindChildComponent<engine::Label>(labelName)) {
        label->SetText(UiText(stringKey));
    }
}

void SetButtonState(engine::Button* button, const std::string& sprite, bool enabled) {
    if (button == nullptr) {
        return;
    }
    // An empty sprite name keeps the current pictures, while enabled is still applied. Otherwise
    // all four states get the same picture, so pressing or disabling the button does not swap it.
    if (!sprite.empty()) {
        for (auto state : {engine::Button::State::Normal, engine::Button::State::Hover,
                           engine::Button::State::Pressed, engine::Button::State::Disabled}) {
            button->SetStateSprite(state, sprite);
        }
    }
    button->SetEnabled(enabled);
}

std::shared_ptr<const engine::Image> GetFacebookPhoto(const MsgFacebookFriend& fbFriend) {
    return LoadFriendPhoto(fbFriend);
}

std::string GetFoodTypeString(int type) {
    // The position in this array is the cuisine number, so the entries must keep their order: 0
    // gives Korean, 4 cafe and 8 Mexican. The bound follows the array's size, so 9 and -1 both
    // give an empty string.
    static constexpr std::string_view kKeys[] = {
        text_keys::kStrTypeKorean,  text_keys::kStrTypeAmerican, text_keys::kStrTypeJapanese,
        text_keys::kStrTypeItalian, text_keys::kStrTypeCafe,     text_keys::kStrTypeChinese,
        text_keys::kStrTypeThai,    text_keys::kStrTypeFrench,   text_keys::kStrTypeMexican};
    if (type < 0 || type >= static_cast<int>(std::size(kKeys))) {
        return "";
    }
    return UiText(kKeys[static_cast<std::size_t>(type)]);
}

void DestroyAllChild(engine::GameObject* parent) {
    if (parent == nullptr) {
        return;
    }
    // The list is copied because destroying a child may change the parent's own list during the
    // loop.
    const std::vector<engine::GameObject*> children = parent->Children();
    for (engine::GameObject* child : children) {
        child->Destroy();
    }
}

engine::GameObject* GetRootObject() {
    engine::World* world = engine::World::CurrentOrNull();
    return world != nullptr ? world->FindPath("Canvas/Panel/ScrollRect/RectTransform/Root")
                            : nullptr;
}

std::optional<std::string> GetLocalizedString(std::string_view tableName,
                                              std::string_view keyName) {
    return engine::Services().Get<DialogPort>().LocalizedString(tableName, keyName);
}

}  // namespace pallamore::Utils
