// The HUD controller: Tutorial glue: the overlay, its steps and the touch-up rule.
#include "interface/hud/game_ui.hpp"
#include "interface/hud/game_ui_internal.hpp"

namespace pallamore {

using namespace hud_detail;

// ---- Tutorial ----------------------------------------------------------------------------------

TutorialOverlay* GameUI::Tutorial() const {
    return FindPart<TutorialOverlay>(mTutorial.Get());
}

void GameUI::StartTutorial() {
    // One overlay at a time: a repeated start is ignored, so the handle to the running overlay is
    // not overwritten.
    if (mIsTutorialShowing) {
        return;
    }
    engine::GameObject* overlay =
        ResourceManager::instance().LoadAndInstantiate("UI/Tutorial", &Owner());
    if (overlay == nullptr) {
        return;
    }
    // Set only once the overlay exists. When it can't be created, the HUD stays out of tutorial
    // mode and the two top bar buttons remain visible.
    mIsTutorialShowing = true;
    mTutorial = overlay;
    SetChildActive("TopBar/BtnFacebook", false);
    SetChildActive("TopBar/BtnAd", false);
}

void GameUI::FinishTutorial() {
    if (engine::GameObject* overlay = mTutorial.Get()) {
        overlay->Destroy();
    }
    mTutorial = nullptr;
    // Back to normal speed, so no other time scale outlives the overlay.
    engine::Time::SetTimeScale(1.0f);
    mIsTutorialShowing = false;
    if (MsgUser* user = User()) {
        user->tutorial_finished = true;
    }
    // The save follows the finished flag, so the stored record includes it.
    UserDataManager::instance().SaveUser();
    SetChildActive("TopBar/BtnFacebook", true);
    SetChildActive("TopBar/BtnAd", true);
}

TUTORIAL_STEP GameUI::GetTutorialStep() const {
    const TutorialOverlay* tutorial = Tutorial();
    // FIRST_COMMENT is also the answer without an overlay, so a caller must check
    // mIsTutorialShowing to tell the two apart, as OnTouchUp does.
    return tutorial != nullptr ? tutorial->CurrentStep() : TUTORIAL_STEP::FIRST_COMMENT;
}

void GameUI::StartTutorialStep(TUTORIAL_STEP step) {
    if (TutorialOverlay* tutorial = Tutorial()) {
        tutorial->GoToStep(step);
    }
}

void GameUI::SetTutorialArrowPos(float x, float y, float z) {
    if (TutorialOverlay* tutorial = Tutorial()) {
        tutorial->SetArrowPosition(x, y, z);
    }
}

void GameUI::OnTouchUp() {
    const engine::GameObject* dark = mDarkPanel.Get();
    // A tap meant for the dark panel or a dialog must not advance the tutorial behind it.
    if ((dark != nullptr && dark->ActiveSelf()) || IsDialogShowing() || !mIsTutorialShowing) {
        return;
    }
    const TouchUpAction action = TutorialTouchUp(GetTutorialStep());
    if (action.finish) {
        FinishTutorial();
    } else if (action.next) {
        StartTutorialStep(*action.next);
    }
}

}  // namespace pallamore
