/*
 * Carries a modal dialog from its first frame to its answer. OnStart looks up the host, takes a
 * panel depth and binds buttons to handlers by the names listed in Describe; OnUpdate then polls
 * the back key and acts on it only at the host's highest depth. Taps and the back key meet in one
 * closing path, where mClosing lets a single answer through, the delegate is called and the object
 * is destroyed last. Pausing dialogs also hold the global time scale at 0, and mTimeScaleGivenBack
 * records whether it was returned.
 */
#include "interface/dialogs/dialog.hpp"

#include "engine/scene/game_object.hpp"
#include "engine/scene/time.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/ui_kit.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/dialog_build.hpp"
#include "interface/dialogs/dialog_buy_region.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/dialogs/dialog_levelup.hpp"
#include "interface/dialogs/dialog_nego.hpp"
#include "interface/dialogs/dialog_research.hpp"
#include "interface/dialogs/ui_helpers.hpp"
#include "interface/tableview/ui_infinite_table_view.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {
namespace {

engine::Label* LabelAt(const engine::GameObject& root, std::string_view path) {
    return root.FindChildComponent<engine::Label>(path);
}

// An object without a panel counts as depth 0, which OnUpdate then compares with the host's
// highest depth.
int DepthOf(const engine::GameObject& object) {
    const auto* panel = object.GetComponent<engine::Panel>();
    return panel != nullptr ? panel->Depth() : 0;
}

bool BackKeyDown(const engine::Component& component) {
    return component.GetWorld().Input().BackPressed();
}

}  // namespace

// ---- Dialog ------------------------------------------------------------------------------------

void Dialog::Describe(engine::TypeBuilder<Dialog>& type) {
    type.Field("PauseOnShow", &Dialog::PauseOnShow)
        .Field("BlockTouchOnShow", &Dialog::BlockTouchOnShow)
        .Field("HideAllMenu", &Dialog::HideAllMenu)
        .Field("AllowBackBtnOnTutorial", &Dialog::AllowBackBtnOnTutorial)
        .Method("OnClick", &Dialog::OnClick)
        .Method("OnCancel", &Dialog::OnCancel)
        .Method("CloseDialog", &Dialog::CloseDialog);
}

// A null title clears its label, while null for the other three keeps the layout's own text. The
// two-string overload passes null for both captions, so it changes only Title and Msg.
void Dialog::SetStrings(const char* title, const char* msg, const char* okTitle,
                        const char* cancelTitle) {
    const engine::GameObject& root = Owner();
    UIHelper::SetText(root, "Title", title != nullptr ? title : "");
    if (msg != nullptr) {
        UIHelper::SetText(root, "Msg", msg);
    }
    if (okTitle != nullptr) {
        UIHelper::SetText(root, "BtnOK/Txt", okTitle);
    }
    if (cancelTitle != nullptr) {
        UIHelper::SetText(root, "BtnCancel/Txt", cancelTitle);
    }
}

int Dialog::PanelDepth() const {
    return DepthOf(Owner());
}

engine::Panel& Dialog::OwnPanel() {
    return DialogPanel(Owner());
}

void Dialog::OnStart() {
    mGameUI = FindDialogHost();
    int depth = 0;
    if (mGameUI != nullptr) {
        if (HideAllMenu) {
            mGameUI->HideAllMenu();
        }
        depth = mGameUI->GetDialogDepth(Owner());
    } else {
        depth = DialogDepth::NextCounterDepth();
    }
    OwnPanel().SetDepth(depth);
    ComponentExtensions::SetBtnHandler(*this, "BtnOK", "OnClick");
    if (Owner().FindChild("BtnCancel") != nullptr) {
        ComponentExtensions::SetBtnHandler(*this, "BtnCancel", "OnCancel");
    }
    // The back key is dead during this lock too, because OnUpdate checks mIsAllButtonDiasbled.
    if (!PauseOnShow && BlockTouchOnShow) {
        DisableButtonForTime(1.0f);
    }
}

void Dialog::OnUpdate() {
    // Checked again in each update, so a scale set to 1 elsewhere while the dialog is up drops
    // back to 0. The mClosing test keeps this from undoing the 1 that Close has just set.
    if (PauseOnShow && !mClosing && engine::Time::TimeScale() > 0.0f) {
        engine::Time::SetTimeScale(0.0f);
    }
    if (mClosing || mIsAllButtonDiasbled || mGameUI == nullptr || !BackKeyDown(*this)) {
        return;
    }
    // With stacked dialogs only the top one may answer: at depth 12 under a highest depth of 13
    // this one ignores the key.
    if (PanelDepth() != mGameUI->GetMaxDialogDepth()) {
        return;
    }
    if (!AllowBackBtnOnTutorial && mGameUI->IsTutorialShowing()) {
        return;
    }
    // Back means cancel only where there is a cancel button. A dialog with BtnOK alone goes
    // through OnClick, so its delegate receives true for the back key as well.
    if (Owner().FindChild("BtnCancel") != nullptr) {
        OnCancel();
    } else {
        OnClick();
    }
}

void Dialog::OnDestroy() {
    // A pausing dialog removed by any other path (CloseDialog, its opener clearing the dialog
    // root) must not leave the game stopped.
    if (PauseOnShow && !mTimeScaleGivenBack) {
        // Skipped once Close has set the scale to 1: its delegate may have opened another pausing
        // dialog, whose 0 must survive the destruction of this one.
        engine::Time::SetTimeScale(1.0f);
    }
}

void Dialog::OnClick() {
    Close(true);
}

void Dialog::OnCancel() {
    Close(false);
}

void Dialog::Close(bool confirmed) {
    if (mClosing) {
        return;
    }
    // Set before anything else runs, so a tap, a back key or a delegate that calls OnClick or
    // OnCancel again returns at the check above.
    mClosing = true;
    PlayButtonFx();
    DisableButtonForTime(1.0f);
    if (PauseOnShow) {
        engine::Time::SetTimeScale(1.0f);
        mTimeScaleGivenBack = true;
    }
    // mGameUI is still null when the dialog closes before its OnStart or when no host existed
    // then, hence the second lookup.
    if (DialogHost* host = mGameUI != nullptr ? mGameUI : FindDialogHost()) {
        host->CheckAllBadegeToShow();
    }
    // Runs before Destroy, so the delegate can still read the dialog, for example
    // DialogCheckbox::GetCheck.
    if (OnDissMiss) {
        // A copy: the delegate may replace the field.
        DialogDelegate callback = OnDissMiss;
        callback(confirmed);
    }
    Owner().Destroy();
}

void Dialog::DisableButtonForTime(float time) {
    // No task is started on an inactive object or one already marked for destruction.
    if (Owner().ActiveInHierarchy() && !Owner().IsDestroyPending()) {
        StartTask(DisableButtons(time));
    }
}

engine::Task Dialog::DisableButtons(float duration) {
    mIsAllButtonDiasbled = true;
    for (engine::Button* button : Owner().GetComponentsInChildren<engine::Button>(false)) {
        button->SetEnabled(false);
    }
    co_await engine::WaitSeconds{static_cast<double>(duration)};
    // The buttons are collected afresh, since those found before the wait may be gone by now.
    // Earlier states are not remembered: each button found here is enabled.
    for (engine::Button* button : Owner().GetComponentsInChildren<engine::Button>(false)) {
        button->SetEnabled(true);
    }
    mIsAllButtonDiasbled = false;
}

void Dialog::CloseDialog() {
    Owner().Destroy();
}

// ---- DialogCheckbox ----------------------------------------------------------------------------

void DialogCheckbox::Describe(engine::TypeBuilder<DialogCheckbox>& type) {
    // OnClick and OnCancel, which the inherited OnStart binds by name, are listed in Dialog's own
    // Describe; the base link ties this type to them.
    type.Base<Dialog>().Method("ToggleCheck", &DialogCheckbox::ToggleCheck);
}

// Starts unchecked and lets UpdateCheck hide the mark, whatever state the layout gave it.
void DialogCheckbox::OnCreate() {
    mIsCheck = false;
    ComponentExtensions::SetBtnHandler(*this, "CheckMessage", "ToggleCheck");
    mImgCheck = Owner().FindChild("CheckMessage/checkbox/check");
    mLblMessage = LabelAt(Owner(), "CheckMessage/Txt");
    UpdateCheck();
}

// Works only after OnCreate has filled mLblMessage; before that, or without the label in the
// layout, the text is dropped silently.
void DialogCheckbox::SetCheckboxMessage(const std::string& message) {
    if (engine::Label* label = mLblMessage.Get()) {
        label->SetText(message);
    }
}

void DialogCheckbox::ToggleCheck() {
    mIsCheck = !mIsCheck;
    UpdateCheck();
}

void DialogCheckbox::UpdateCheck() {
    if (engine::GameObject* check = mImgCheck.Get()) {
        check->SetActive(mIsCheck);
    }
}

// ---- DialogThreeButton -------------------------------------------------------------------------

void DialogThreeButton::Describe(engine::TypeBuilder<DialogThreeButton>& type) {
    type.Field("PauseOnShow", &DialogThreeButton::PauseOnShow)
        .Method("OnBtn1Click", &DialogThreeButton::OnBtn1Click)
        .Method("OnBtn2Click", &DialogThreeButton::OnBtn2Click)
        .Method("OnCancel", &DialogThreeButton::OnCancel)
        .Method("CloseDialog", &DialogThreeButton::CloseDialog);
}

// Unlike Dialog::SetStrings this has no way to keep a layout caption: all five texts are written,
// empty ones included.
void DialogThreeButton::SetStrings(const std::string& title, const std::string& msg,
                                   const std::string& btn1Title, const std::string& btn2Title,
                                   const std::string& cancelTitle) {
    const engine::GameObject& root = Owner();
    UIHelper::SetText(root, "Title", title);
    UIHelper::SetText(root, "Msg", msg);
    UIHelper::SetText(root, "Btn1/Txt", btn1Title);
    UIHelper::SetText(root, "Btn2/Txt", btn2Title);
    UIHelper::SetText(root, "BtnCancel/Txt", cancelTitle);
}

int DialogThreeButton::PanelDepth() const {
    return DepthOf(Owner());
}

void DialogThreeButton::OnStart() {
    mGameUI = FindDialogHost();
    if (mGameUI != nullptr) {
        mGameUI->HideAllMenu();
        DialogPanel(Owner()).SetDepth(mGameUI->GetDialogDepth(Owner()));
    } else {
        // Without a HUD the dialog still has to lie above the others.
        DialogPanel(Owner()).SetDepth(DialogDepth::NextCounterDepth());
    }
    ComponentExtensions::SetBtnHandler(*this, "Btn1", "OnBtn1Click");
    ComponentExtensions::SetBtnHandler(*this, "Btn2", "OnBtn2Click");
    ComponentExtensions::SetBtnHandler(*this, "BtnCancel", "OnCancel");
}

void DialogThreeButton::OnUpdate() {
    if (PauseOnShow && !mClosing && engine::Time::TimeScale() > 0.0f) {
        engine::Time::SetTimeScale(0.0f);
    }
    if (mClosing || mGameUI == nullptr || !BackKeyDown(*this)) {
        return;
    }
    // There is no counterpart to AllowBackBtnOnTutorial here, so the back key is ignored for as
    // long as the tutorial shows. Otherwise it always cancels.
    if (PanelDepth() == mGameUI->GetMaxDialogDepth() && !mGameUI->IsTutorialShowing()) {
        OnCancel();
    }
}

void DialogThreeButton::OnDestroy() {
    if (PauseOnShow && !mTimeScaleGivenBack) {
        engine::Time::SetTimeScale(1.0f);
    }
}

// The delegate gets the choice counted from 0: Btn1 reports (true, 0), Btn2 (true, 1), and cancel
// or the back key (false, -1).
void DialogThreeButton::OnBtn1Click() {
    Close(true, 0);
}
void DialogThreeButton::OnBtn2Click() {
    Close(true, 1);
}
void DialogThreeButton::OnCancel() {
    Close(false, -1);
}

void DialogThreeButton::Close(bool confirmed, int index) {
    // The dialog has no button lock: a second tap (or the back key) in the frames before the
    // object is gone must not report a second answer.
    if (mClosing) {
        return;
    }
    mClosing = true;
    PlayButtonFx();
    if (PauseOnShow) {
        // Given back before the delegate runs, so a pausing dialog opened by the delegate is not
        // overridden afterwards.
        engine::Time::SetTimeScale(1.0f);
        mTimeScaleGivenBack = true;
    }
    if (DialogHost* host = FindDialogHost()) {
        host->CheckAllBadegeToShow();
    }
    if (OnDissMiss) {
        DialogThreeButtonDelegate callback = OnDissMiss;
        callback(confirmed, index);
    }
    Owner().Destroy();
}

void DialogThreeButton::CloseDialog() {
    // Keeps OnUpdate from pausing again before the object is gone. mTimeScaleGivenBack stays as it
    // was, so OnDestroy still returns the time scale if Close has not.
    mClosing = true;
    Owner().Destroy();
}

// ---- DialogPopupAlert --------------------------------------------------------------------------

void DialogPopupAlert::Describe(engine::TypeBuilder<DialogPopupAlert>& type) {
    type.Method("OnBtnOK", &DialogPopupAlert::OnBtnOK);
}

// Without a host the panel keeps its layout depth and the back key does nothing, which leaves the
// OK button as the way out. The HUD's menus are left open in either case.
void DialogPopupAlert::OnStart() {
    mGameUI = FindDialogHost();
    if (mGameUI != nullptr) {
        DialogPanel(Owner()).SetDepth(mGameUI->GetDialogDepth(Owner()));
    }
    ComponentExtensions::SetBtnHandler(*this, "wndTranslation/BtnOK", "OnBtnOK");
}

void DialogPopupAlert::OnUpdate() {
    if (mClosing || mGameUI == nullptr || !BackKeyDown(*this)) {
        return;
    }
    if (DepthOf(Owner()) == mGameUI->GetMaxDialogDepth()) {
        OnBtnOK();
    }
}

void DialogPopupAlert::OnBtnOK() {
    if (mClosing) {
        return;
    }
    // Set ahead of the callback, so a second tap or back key before the object is gone cannot call
    // OnDisMiss twice.
    mClosing = true;
    if (OnDisMiss) {
        std::function<void()> callback = OnDisMiss;
        callback();
    }
    Owner().Destroy();
}

// ---- LocalizedText -----------------------------------------------------------------------------

void LocalizedText::Describe(engine::TypeBuilder<LocalizedText>& type) {
    type.Field("key", &LocalizedText::key);
}

void LocalizedText::OnCreate() {
    auto* label = GetComponent<engine::Label>();
    if (label == nullptr || key.empty()) {
        return;
    }
    const std::string text = UiText(key);
    // A result equal to the key is taken as a missing entry, so the raw key never replaces the
    // layout's caption.
    if (text != key) {
        label->SetText(text);
    }
}

// A new component type used by these layouts needs a line here or in one of the group functions
// called below, or a layout cannot name it.
void RegisterDialogComponents() {
    engine::RegisterUiComponents();
    auto& registry = engine::TypeRegistry::Instance();
    registry.Register<Dialog>();
    registry.Register<DialogCheckbox>();
    registry.Register<DialogThreeButton>();
    registry.Register<DialogPopupAlert>();
    registry.Register<LocalizedText>();
    RegisterUiHelperComponents();
    RegisterNegoComponents();
    RegisterLevelupComponents();
    RegisterResearchComponents();
    RegisterTableViewComponents();
    registry.Register<Dialog_Build_ListItem>();
    registry.Register<Dialog_Build>();
    registry.Register<Dialog_BuyRegion>();
    registry.Register<MenuCell_Region>();
}

}  // namespace pallamore
