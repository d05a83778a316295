#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"

namespace engine {
class TextInput;
}  // namespace engine

namespace pallamore {

class DialogHost;

// ---- The nickname rules ------------------------------------------------------------------------

// `text` without any blank, line feed or carriage return, wherever they stand.
std::string TrimNickname(std::string_view text);
// The first `maxUnits` UTF-16 units of `text` (a character is never cut in half).
std::string TruncateUtf16(std::string_view text, std::size_t maxUnits);
// What typing does to the input text: the replacement text, or nothing when it stays.
std::optional<std::string> CleanTypedNickname(std::string_view typed, std::size_t maxUnits);

enum class NicknameVerdict { Accepted, TooShort, Inappropriate };
// The check of the confirm button: at least two UTF-16 units and not the placeholder; no
// forbidden word (when the chat has its word list) and no square bracket, which the chat uses
// to mark names that still need a choice.
NicknameVerdict CheckNickname(const std::string& name, const std::string& placeholder);

// ---- DialogPopupNick ---------------------------------------------------------------------------

// The chat nickname entry "UI/Dialog_Popup_Nick": the text input "wndTranslation/InputName" and
// the button "wndTranslation/BtnOK". Typing drops blanks and the chat's prohibited characters
// and keeps at most ten UTF-16 units; OK checks the name and either reports it and closes or
// shows a notice (one at a time) and stays open. The back key on the topmost popup closes it
// without a result, also during the tutorial.
class DialogPopupNick : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.DialogPopupNick";
    static void Describe(engine::TypeBuilder<DialogPopupNick>& type);

    static constexpr std::size_t maxLetterLength = 10;
    using DialogDelegate = std::function<void(const std::string& userName)>;

    DialogDelegate OnDissMiss;

    void OnBtnOK();
    void OnChangeInput();
    engine::GameObject* PopupAlert() const { return _popupAlert.Get(); }

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

  private:
    void ShowError(std::string_view key, const char* fallback);

    engine::Handle<engine::TextInput> _inputName;
    engine::Handle<engine::GameObject> _popupAlert;
    DialogHost* mGameUI = nullptr;
};

}  // namespace pallamore
