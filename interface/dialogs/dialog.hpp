#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"

namespace engine {
class Label;
class Panel;
class Sprite;
}  // namespace engine

namespace pallamore {

class DialogHost;

// The confirm dialog: "BtnOK" and an optional "BtnCancel", labels "Title", "Msg", "BtnOK/Txt",
// "BtnCancel/Txt". It sits on its own scene object under "UI Root/RootDialog", takes the depth
// one above everything already there before its first frame, answers the back key only while it
// is the topmost dialog, reports through OnDissMiss and destroys itself.
class Dialog : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.Dialog";
    static void Describe(engine::TypeBuilder<Dialog>& type);

    using DialogDelegate = std::function<void(bool confirmed)>;

    // Result callback: true from the OK path, false from the cancel path. May stay unset.
    DialogDelegate OnDissMiss;
    // While shown the time scale is held at 0; closing (by any path) gives 1 back.
    bool PauseOnShow = false;
    // Locks every button for the first second (only when PauseOnShow is off).
    bool BlockTouchOnShow = false;
    // At the first frame, closes the HUD's menu panels and the chat window.
    bool HideAllMenu = true;
    // Lets the back key close the dialog while the tutorial shows.
    bool AllowBackBtnOnTutorial = false;

    void SetStrings(const char* title, const char* msg, const char* okTitle,
                    const char* cancelTitle);
    void SetStrings(const std::string& title, const std::string& msg) {
        SetStrings(title.c_str(), msg.c_str(), nullptr, nullptr);
    }

    void OnClick();
    void OnCancel();
    void DisableButtonForTime(float time);
    // Destroys the dialog without sound, badge refresh or delegate call.
    void CloseDialog();

    // The depth this dialog's clip panel took (0 before its first frame).
    int PanelDepth() const;
    bool IsButtonLockRunning() const { return mIsAllButtonDiasbled; }

  protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;
    // The path shared by OnClick and OnCancel.
    void Close(bool confirmed);

    DialogHost* mGameUI = nullptr;

  private:
    engine::Task DisableButtons(float duration);
    engine::Panel& OwnPanel();

    bool mIsAllButtonDiasbled = false;
    bool mClosing = false;
    bool mTimeScaleGivenBack = false;
};

// A Dialog with one checkbox line: "CheckMessage" (tapping it flips the check), its label
// "CheckMessage/Txt" and the check mark "CheckMessage/checkbox/check".
class DialogCheckbox : public Dialog {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.DialogCheckbox";
    static void Describe(engine::TypeBuilder<DialogCheckbox>& type);

    void SetCheckboxMessage(const std::string& message);
    bool GetCheck() const { return mIsCheck; }
    void ToggleCheck();

  protected:
    void OnCreate() override;

  private:
    void UpdateCheck();

    engine::Handle<engine::GameObject> mImgCheck;
    engine::Handle<engine::Label> mLblMessage;
    bool mIsCheck = false;
};

// Two choice buttons "Btn1", "Btn2" and "BtnCancel" (resource "UI/Dialog_Select3").
class DialogThreeButton : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.DialogThreeButton";
    static void Describe(engine::TypeBuilder<DialogThreeButton>& type);

    using DialogThreeButtonDelegate = std::function<void(bool confirmed, int buttonIdx)>;

    DialogThreeButtonDelegate OnDissMiss;
    bool PauseOnShow = true;

    void SetStrings(const std::string& title, const std::string& msg, const std::string& btn1Title,
                    const std::string& btn2Title, const std::string& cancelTitle);
    void OnBtn1Click();
    void OnBtn2Click();
    void OnCancel();
    // Destroys it without a delegate call.
    void CloseDialog();
    int PanelDepth() const;

  protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

  private:
    void Close(bool confirmed, int index);

    DialogHost* mGameUI = nullptr;
    bool mClosing = false;
    bool mTimeScaleGivenBack = false;
};

// The chat-style notice with one OK button "wndTranslation/BtnOK".
class DialogPopupAlert : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.DialogPopupAlert";
    static void Describe(engine::TypeBuilder<DialogPopupAlert>& type);

    std::function<void()> OnDisMiss;

    void OnBtnOK();

  protected:
    void OnStart() override;
    void OnUpdate() override;

  private:
    DialogHost* mGameUI = nullptr;
    bool mClosing = false;
};

// Sets the label on its object to the string table's text of `key` when it is created (the
// layout's own text stays when the table has none). Lets layout files take every caption from
// the string table.
class LocalizedText : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.LocalizedText";
    static void Describe(engine::TypeBuilder<LocalizedText>& type);

    std::string key;

  protected:
    void OnCreate() override;
};

// Registers the dialog component types so that layout files can name them. Idempotent.
void RegisterDialogComponents();

}  // namespace pallamore
