/*
 * Moves a coin under gravity between a floor and two walls, then blinks it away unless a tap
 * collects it first. OnUpdate runs the flight until a floor bounce is too weak, which starts two
 * separate timers: the Hide and Show cycle and the final _Destroy. OnTap cancels both, pays the
 * amount and leaves a rising text that removes itself. Delayed and completion calls name their
 * targets by string, so those strings have to match the names bound in Describe.
 */
#include "core/world/tip.hpp"

#include <cmath>

#include "core/gamedata/resource_manager.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/ports/game_ui_port.hpp"
#include "core/world/guest_support.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/time.hpp"
#include "engine/tween/tween.hpp"
#include "engine/world_canvas/canvas_ui.hpp"

namespace pallamore {

// ---- Tip ---------------------------------------------------------------------------------------

void Tip::Describe(engine::TypeBuilder<Tip>& type) {
    type.Field("mGravity", &Tip::mGravity)
        .Field("mBottomEdge", &Tip::mBottomEdge)
        .Field("mLeftEdge", &Tip::mLeftEdge)
        .Field("mRightEdge", &Tip::mRightEdge)
        .Field("mElasticity", &Tip::mElasticity)
        .Field("mDestoryTime", &Tip::mDestoryTime)
        .Field("mAmount", &Tip::mAmount)
        .Method("OnTap", &Tip::OnTap)
        .Method("Blink", &Tip::Blink)
        .Method("Hide", &Tip::Hide)
        .Method("Show", &Tip::Show)
        .Method("_Destroy", &Tip::_Destroy);
}

Tip::Tip() {
    auto& random = guest_detail::WorldRandom();
    mSpeedX = random.Range(1.0f, 1.2f);
    // The direction is drawn apart from the size, so a coin drifts sideways at 1.0 to 1.2 either
    // way and does not start almost straight up.
    if (random.Range(0, 2) == 0) {
        mSpeedX = -mSpeedX;
    }
    mSpeedY = random.Range(1.2f, 1.4f);
}

void Tip::OnCreate() {
    mImage = engine::Handle<engine::CanvasImage>(GetComponent<engine::CanvasImage>());
}

void Tip::OnUpdate() {
    const float dt = engine::Time::DeltaTime();
    const engine::CanvasImage* image = mImage.Get();
    const engine::Vec2 size = image != nullptr ? image->Size() : engine::Vec2{};
    const float halfW = size.x * 0.5f;
    const float halfH = size.y * 0.5f;

    mSpeedY -= mGravity * dt;
    engine::Vec3 at = Owner().LocalPosition();
    if (!mStop) {
        at.x += dt * mSpeedX;
        at.y += dt * mSpeedY;
    }
    if (at.y - halfH <= mBottomEdge) {
        at.y = mBottomEdge + halfH;
        mSpeedX *= mElasticity;
        mSpeedY = -(mSpeedY * mElasticity);
        // With an elasticity of 0.5, landing at -2 rebounds at 1, while landing at -0.7 gives
        // 0.35, below kStopSpeed, and the coin rests. Gravity keeps changing the speed at rest, so
        // without the mStop check the timers would be started again.
        if (std::fabs(mSpeedY) < kStopSpeed && !mStop) {
            mStop = true;
            Blink();
            CallLater("_Destroy", mDestoryTime);
        }
    }
    bool hitWall = false;
    if (at.x - halfW < mLeftEdge) {
        at.x = mLeftEdge + halfW;
        hitWall = true;
    } else if (at.x + halfW > mRightEdge) {
        at.x = mRightEdge - halfW;
        hitWall = true;
    }
    if (hitWall) {
        // The factor is negative, so it turns the coin round as it slows it: 1.0 becomes -0.8. The
        // clamp above keeps the coin from still being past the wall on the next frame.
        mSpeedX *= kWallBounce;
    }
    Owner().SetLocalPosition(at);
}

void Tip::Blink() {
    CallLater("Hide", mBlinkInterval);
}

void Tip::Hide() {
    Owner().SetActive(false);
    // Show has to fire while the object is inactive, so this delay must keep running then.
    CallLater("Show", kHiddenTime);
}

void Tip::Show() {
    Owner().SetActive(true);
    // The visible spells shrink from 0.75 s to 0.5625 s, then about 0.42 s, and so on.
    mBlinkInterval *= 0.75f;
    Blink();
}

void Tip::_Destroy() {
    Owner().Destroy();
}

void Tip::OnTap() {
    // Two taps in one frame reach a tip that is already on its way out: it pays once.
    if (mCollected) {
        return;
    }
    mCollected = true;
    CancelAllCalls();
    if (GameUiPort* ui = FindGameUI()) {
        ui->GainMoney(mAmount);
    }
    if (engine::GameObject* text =
            ResourceManager::instance().LoadAndInstantiate("UI/TipGainText", Owner().Parent())) {
        // The text shares the coin's parent, so the local position carries over unchanged.
        text->SetLocalPosition(Owner().LocalPosition());
        if (auto* gain = text->GetComponent<TipGainText>()) {
            gain->SetAmount(mAmount);
        }
    }
    Owner().Destroy();
}

// ---- TipGainText -------------------------------------------------------------------------------

void TipGainText::Describe(engine::TypeBuilder<TipGainText>& type) {
    type.Method("_Destroy", &TipGainText::_Destroy);
}

void TipGainText::OnStart() {
    Owner().SetLocalScale({0.01f, 0.01f, 0.01f});
    engine::TweenOptions options;
    options.duration = 1.0f;
    options.ease = engine::Ease::CubicOut;
    options.completionTarget = engine::Handle<engine::Component>(this);
    options.completionMethod = "_Destroy";
    engine::Tween::MoveBy(Owner(), {0.0f, 0.2f, 0.0f}, options);
}

void TipGainText::SetAmount(std::uint64_t amount) {
    if (auto* label = GetComponent<engine::CanvasText>()) {
        std::string text = "+";
        text += Utils::ConvertToStringWithComma(amount, 6, false);
        label->SetText(text);
    }
}

void TipGainText::_Destroy() {
    Owner().Destroy();
}

}  // namespace pallamore
