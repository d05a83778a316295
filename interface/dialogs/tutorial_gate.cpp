/*
 * Answers tutorial queries and forwards tutorial commands through the port that FindGameUI
 * returns, looked up again on each call and not kept.
 */
#include "interface/dialogs/tutorial_gate.hpp"

#include "engine/scene/game_object.hpp"

namespace pallamore::TutorialGate {

bool IsShowing() {
    const GameUiPort* ui = FindGameUI();
    return ui != nullptr && ui->IsTutorialShowing();
}

// Without a port this gives FIRST_COMMENT, which looks like a real step, so IsAt asks IsShowing
// first.
TUTORIAL_STEP Step() {
    const GameUiPort* ui = FindGameUI();
    return ui != nullptr ? ui->GetTutorialStep() : TUTORIAL_STEP::FIRST_COMMENT;
}

bool IsAt(TUTORIAL_STEP step) {
    return IsShowing() && Step() == step;
}

void StartStep(TUTORIAL_STEP step) {
    if (GameUiPort* ui = FindGameUI()) {
        ui->StartTutorialStep(step);
    }
}

void PointArrowAt(const engine::GameObject* target, bool zeroDepth) {
    GameUiPort* ui = FindGameUI();
    if (target == nullptr || ui == nullptr) {
        return;
    }
    const engine::Vec3 at = target->Position();
    ui->SetTutorialArrowPos(at.x, at.y, zeroDepth ? 0.0f : at.z);
}

}  // namespace pallamore::TutorialGate
