/*
 * Turns each tap on the balloon into a reward. The canvas button found at creation calls OnTouch
 * by its registered name, which first moves the tutorial on, then plays the click animation, pays
 * gold through the HUD, throws pooled coins and tells the quest manager. HUD, pool and quest
 * manager are checked separately, so a missing one skips only its own part.
 */
#include <algorithm>

#include "core/gamedata/game_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "core/managers/quest_manager.hpp"
#include "core/world/effects.hpp"
#include "core/world/guest_support.hpp"
#include "core/world/object_pool_manager.hpp"
#include "core/world/tip.hpp"
#include "engine/anim/animator.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "engine/scene/game_object.hpp"

namespace pallamore {

void Balloon::Describe(engine::TypeBuilder<Balloon>& type) {
    type.Method("OnTouch", &Balloon::OnTouch);
}

void Balloon::OnCreate() {
    if (engine::GameObject* image = Owner().FindChild("Img")) {
        mAnimator = engine::Handle<engine::Animator>(image->GetComponent<engine::Animator>());
    }
    // The balloon's own touch area: a world-canvas button on its object.
    if (auto* button = GetComponent<engine::CanvasButton>()) {
        button->OnClick().Add(*this, "OnTouch");
    }
}

void Balloon::OnStart() {
    if (engine::Animator* animator = mAnimator.Get()) {
        animator->Play("Idle");
    }
}

void Balloon::OnTouch() {
    GameUiPort* ui = FindGameUI();
    // On the balloon step a tap leads to the last comment; on another step it ends the tutorial,
    // provided the HUD object also implements TutorialFinisher. The payout below follows in either
    // case.
    if (ui != nullptr && ui->IsTutorialShowing()) {
        if (ui->GetTutorialStep() == TUTORIAL_STEP::TAP_BALLON) {
            ui->StartTutorialStep(TUTORIAL_STEP::LAST_COMMENT);
        } else if (auto* finisher = dynamic_cast<TutorialFinisher*>(ui)) {
            finisher->FinishTutorial();
        }
    }
    // A quick second tap does not restart a running click animation, but it still pays and counts.
    if (engine::Animator* animator = mAnimator.Get();
        animator != nullptr && !animator->IsPlaying("Click")) {
        animator->Play("Click");
    }
    // A negative setting pays nothing rather than wrapping round to an enormous amount.
    const std::int32_t perTap = SettingInt("gold_per_tap_balloon");
    if (ui != nullptr) {
        ui->GainMoney(static_cast<std::uint64_t>(std::max(0, perTap)));
    }
    if (ObjectPoolManager* pool = ObjectPoolManager::instance) {
        auto& random = guest_detail::WorldRandom();
        for (int i = 0; i < kCoinsPerTap; ++i) {
            engine::GameObject* coin =
                pool->GetReusableObject(ObjectPoolManager::ObjectType::Coin_Balloon);
            // When the pool has no coin to give, the shower is cut short; the gold was already
            // paid above.
            if (coin == nullptr) {
                break;
            }
            // The upward speed is always positive, so the coin rises before it can land:
            // Fx_Coin_Balloon only tests for the ground while falling. The sideways range leans
            // right, averaging 0.75.
            if (auto* fx = coin->GetComponent<Fx_Coin_Balloon>()) {
                fx->SpeedX = random.Range(-1.0f, 2.5f);
                fx->SpeedY = random.Range(0.5f, 2.5f);
            }
            // Sharing the balloon's parent puts both in the same local space, so the balloon's
            // local position can be copied as it is.
            coin->SetParent(Owner().Parent(), false);
            coin->SetLocalPosition(Owner().LocalPosition());
            coin->SetLocalScale({0.5f, 0.5f, 0.5f});
        }
    }
    if (QuestManager* quests = QuestManager::instance) {
        quests->BalloonTapped();
    }
}

}  // namespace pallamore
