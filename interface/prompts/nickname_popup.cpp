/*
 * Cleans a nickname while it is typed and checks it when it is confirmed. Each change runs through
 * CleanTypedNickname, and a replacement text written back to the input starts another round, until
 * nothing is left to change. The confirm button strips blanks again, asks CheckNickname for a
 * verdict, and then either shows an alert or reports the name and destroys the popup. OnStart has
 * to find the input and its placeholder first, as both later steps depend on them.
 */
#include "interface/prompts/nickname_popup.hpp"

#include "engine/scene/game_object.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/utf8.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "interface/ports/online_ports.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {

std::string TrimNickname(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        // Comparing single bytes works for UTF-8, since the bytes of a multi-byte character are
        // never in the ASCII range. Blanks inside go too: "a b" becomes "ab".
        if (c != ' ' && c != '\n' && c != '\r') {
            kept.push_back(c);
        }
    }
    return kept;
}

std::string TruncateUtf16(std::string_view text, std::size_t maxUnits) {
    std::size_t units = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t next = at;
        const std::optional<char32_t> c = engine::ReadUtf8(text, next);
        if (!c) {
            // An unreadable byte is stepped over alone and counts as one unit, so the loop always
            // moves forward.
            next = at + 1;
        }
        // Characters from U+10000 on take a surrogate pair in UTF-16. With a limit of 10 and 9
        // units used, such a character is left out whole.
        const std::size_t width = c && *c >= 0x10000 ? 2u : 1u;
        if (units + width > maxUnits) {
            break;
        }
        units += width;
        at = next;
    }
    return std::string(text.substr(0, at));
}

std::optional<std::string> CleanTypedNickname(std::string_view typed, std::size_t maxUnits) {
    if (typed.empty()) {
        return std::nullopt;
    }
    const std::string trimmed = TrimNickname(typed);
    const std::string filtered = FilterProhibitChar(trimmed);
    const std::size_t typedUnits = Utf16Length(typed);
    const std::size_t filteredUnits = Utf16Length(filtered);
    // Equal lengths mean that nothing was removed, so only the length is left to fix: eleven plain
    // letters are cut to ten.
    if (filteredUnits == typedUnits && Utf16Length(trimmed) > maxUnits) {
        return TruncateUtf16(trimmed, maxUnits);
    }
    // "ab c" counts four units and its filtered form three, so "abc" is returned; the next round
    // finds nothing to do.
    if (filteredUnits < typedUnits) {
        // The change comes back as the next notification, which cuts it to length if needed.
        return filtered;
    }
    return std::nullopt;
}

NicknameVerdict CheckNickname(const std::string& name, const std::string& placeholder) {
    if (name == placeholder || Utf16Length(name) < 2) {
        return NicknameVerdict::TooShort;
    }
    const ChatPort& chat = OnlinePorts::Chat();
    // The word search is asked only when a list is present; without one, just the bracket test can
    // reject the name here.
    const bool slang = chat.HasSlangList() && chat.FindSlang(name);
    if (slang || name.find_first_of("[]") != std::string::npos) {
        return NicknameVerdict::Inappropriate;
    }
    return NicknameVerdict::Accepted;
}

// ---- DialogPopupNick ---------------------------------------------------------------------------

void DialogPopupNick::Describe(engine::TypeBuilder<DialogPopupNick>& type) {
    type.Method("OnBtnOK", &DialogPopupNick::OnBtnOK)
        .Method("OnChangeInput", &DialogPopupNick::OnChangeInput);
}

void DialogPopupNick::OnCreate() {
    mGameUI = FindDialogHost();
    // Without a host the popup still works, but keeps the depth of its layout and hides no menus.
    if (mGameUI != nullptr) {
        mGameUI->HideAllMenu();
        DialogPanel(Owner()).SetDepth(mGameUI->GetDialogDepth(Owner()));
    }
    ComponentExtensions::SetBtnHandler(*this, "wndTranslation/BtnOK", "OnBtnOK");
}

void DialogPopupNick::OnStart() {
    engine::GameObject* input = Owner().FindChild("wndTranslation/InputName");
    _inputName = input != nullptr ? input->GetComponent<engine::TextInput>() : nullptr;
    engine::TextInput* edit = _inputName.Get();
    if (edit == nullptr) {
        return;
    }
    // The placeholder text the opener put into the input's label.
    if (edit->Placeholder().empty()) {
        // CheckNickname later compares the name with this text, so confirming an untouched field
        // counts as too short.
        if (auto* label = input->FindChildComponent<engine::Label>("TxtName")) {
            edit->SetPlaceholder(label->Text());
        }
    }
    engine::Handle<DialogPopupNick> self(this);
    // Holds a handle, not `this`, so a change that finds no popup is ignored.
    edit->AddChangeCallback([self](const std::string&) {
        if (DialogPopupNick* popup = self.Get()) {
            popup->OnChangeInput();
        }
    });
}

void DialogPopupNick::OnUpdate() {
    // The pending test comes first so that a popup already on its way out does not take the back
    // key.
    if (!Owner().IsDestroyPending() && BackKeyForDialog(*this, mGameUI, true)) {
        Owner().Destroy();
    }
}

void DialogPopupNick::OnChangeInput() {
    engine::TextInput* edit = _inputName.Get();
    if (edit == nullptr) {
        return;
    }
    if (std::optional<std::string> cleaned = CleanTypedNickname(edit->Value(), maxLetterLength)) {
        // SetValue notifies again (and stores the value when the input is persisted).
        edit->SetValue(*cleaned);
    }
}

void DialogPopupNick::OnBtnOK() {
    engine::TextInput* edit = _inputName.Get();
    // Without an input the name is empty and ends as TooShort, so nothing is reported.
    const std::string name = TrimNickname(edit != nullptr ? edit->Value() : std::string());
    switch (CheckNickname(name, edit != nullptr ? edit->Placeholder() : std::string())) {
        case NicknameVerdict::TooShort:
            ShowError("str.chat.msg.user.name.error.tooshort",
                      "Too short.\nMust enter more than alphabet");
            return;
        case NicknameVerdict::Inappropriate:
            ShowError("str.chat.msg.user.name.error.slang",
                      "There is an inappropriate\nword in nickname");
            return;
        case NicknameVerdict::Accepted:
            break;
    }
    if (OnDissMiss) {
        // A copy is called so that the function survives a callback that reassigns OnDissMiss.
        DialogDelegate callback = OnDissMiss;
        callback(name);
    }
    Owner().Destroy();
}

void DialogPopupNick::ShowError(std::string_view key, const char* fallback) {
    // The earlier alert goes first, which keeps repeated presses of OK from stacking alerts.
    if (engine::GameObject* previous = _popupAlert.Get()) {
        previous->Destroy();
    }
    // The built-in English text is used only when the key has no entry.
    const std::string text = Utils::HasText(key) ? UiText(key) : std::string(fallback);
    engine::GameObject* alert = Utils::ShowChatPopupAlert(text, nullptr);
    _popupAlert = alert;
    if (alert != nullptr) {
        if (auto* popup = alert->GetComponent<DialogPopupAlert>()) {
            popup->OnDisMiss = [] {};
        }
    }
}

}  // namespace pallamore
