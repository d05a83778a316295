/*
 * Moves three kinds of coin, each by its own rule, and ends them by switching their object off
 * rather than destroying it. Fx_Coin follows a curve to a fixed end point and may leave a twinkle
 * there. Fx_Coin_Balloon is thrown, falls to a ground height and twinkles. Fx_Coin_Skill dips and
 * then shoots up to a ceiling above its start. Since objects can be switched on again, each motion
 * has to be set up afresh: by Reset for the first, by OnEnable for the other two.
 */
#include <cmath>

#include "core/world/effects.hpp"
#include "core/world/guest_support.hpp"
#include "core/world/object_pool_manager.hpp"
#include "engine/anim/animator.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/time.hpp"
#include "engine/system/random.hpp"

namespace pallamore {

// ---- Fx_Coin -----------------------------------------------------------------------------------

void Fx_Coin::Describe(engine::TypeBuilder<Fx_Coin>& type) {
    type.Field("StartPointX", &Fx_Coin::StartPointX)
        .Field("StartPointY", &Fx_Coin::StartPointY)
        .Field("ControlPointX", &Fx_Coin::ControlPointX)
        .Field("ControlPointY", &Fx_Coin::ControlPointY)
        .Field("EndPointX", &Fx_Coin::EndPointX)
        .Field("EndPointY", &Fx_Coin::EndPointY)
        .Field("CurveX", &Fx_Coin::CurveX)
        .Field("CurveY", &Fx_Coin::CurveY)
        .Field("BezierTime", &Fx_Coin::BezierTime)
        .Field("Speed", &Fx_Coin::Speed)
        .Field("ShowFx", &Fx_Coin::ShowFx)
        .Method("Reset", &Fx_Coin::Reset);
}

// Call this after the coin has been placed: the start point, the curve and the speed are all taken
// from its local position at this moment.
void Fx_Coin::Reset() {
    BezierTime = 0.0f;
    const engine::Vec3 at = Owner().LocalPosition();
    StartPointX = at.x;
    StartPointY = at.y;
    EndPointX = kEndX;
    EndPointY = kEndY;
    // The control point lies a quarter further from x = 0 than the start and halfway up to the
    // end. A start at x = 4 gives a control x of 5, so the coin first swings outward and then
    // turns in.
    ControlPointX = 1.25f * StartPointX;
    ControlPointY = (StartPointY + kEndY) * 0.5f;
    // The end point borrows the coin's own z, so depth adds nothing to the distance. Speed is the
    // share of the path covered per second: were kFlightSpeed 3, a distance of 6 would give 0.5, a
    // flight of two seconds.
    const float distance = (engine::Vec3{kEndX, kEndY, at.z} - at).Length();
    // A coin placed on the counter itself arrives in its next frame.
    Speed = distance > 0.0f ? kFlightSpeed / distance : 1.0e6f;
}

void Fx_Coin::OnUpdate() {
    // The shower answers the player's tap on Collect: it plays out on real time, so that a
    // pause that follows (a dialog, a stopped tutorial step) does not leave coins hanging.
    BezierTime += engine::Time::UnscaledDeltaTime() * Speed;
    if (BezierTime >= 1.0f) {
        Owner().SetActive(false);
        if (ShowFx) {
            LeaveTwinkle();
        }
    }
    // Quadratic Bezier weights, which add up to 1: at t = 0.5 the start counts 0.25, the control
    // point 0.5 and the end 0.25.
    const float t = BezierTime;
    const float u = 1.0f - t;
    CurveX = u * u * StartPointX + 2.0f * t * u * ControlPointX + t * t * EndPointX;
    CurveY = u * u * StartPointY + 2.0f * t * u * ControlPointY + t * t * EndPointY;
    Owner().SetLocalPosition({CurveX, CurveY, 0.0f});
}

void Fx_Coin::LeaveTwinkle() {
    ObjectPoolManager* pool = ObjectPoolManager::instance;
    if (pool == nullptr) {
        return;
    }
    engine::GameObject* twinkle =
        pool->GetReusableObject(ObjectPoolManager::ObjectType::Fx_Twinkle);
    if (twinkle == nullptr) {
        return;
    }
    auto& random = guest_detail::WorldRandom();
    const engine::Vec3 at = Owner().LocalPosition();
    const float dx = random.Range(-kTwinkleSpread, kTwinkleSpread);
    const float dy = random.Range(-kTwinkleSpread, kTwinkleSpread);
    twinkle->SetParent(Owner().Parent(), false);
    twinkle->SetLocalPosition({at.x + dx, at.y + dy, at.z});
    twinkle->SetLocalScale({1.0f, 1.0f, 1.0f});
    if (auto* animation = twinkle->GetComponent<SpriteFrameAnimation>()) {
        // A reused twinkle may already have played, so its flags are set and it is rewound on each
        // use before it plays.
        animation->loop = false;
        animation->hideWhenFinished = true;
        animation->ResetToBeginning();
        animation->Play();
    }
}

// ---- Fx_Coin_Balloon ---------------------------------------------------------------------------

void Fx_Coin_Balloon::Describe(engine::TypeBuilder<Fx_Coin_Balloon>& type) {
    type.Field("SpeedX", &Fx_Coin_Balloon::SpeedX)
        .Field("SpeedY", &Fx_Coin_Balloon::SpeedY)
        .Method("OnAnimEnd", &Fx_Coin_Balloon::OnAnimEnd);
}

// Looks the animator up on first need and keeps the handle, so OnCreate, OnEnable and OnUpdate can
// call it in whatever order they come. The playback speed is set only when the lookup succeeds.
engine::Animator* Fx_Coin_Balloon::FetchAnimator() {
    if (mAnimator.Get() == nullptr) {
        mAnimator = engine::Handle<engine::Animator>(GetComponent<engine::Animator>());
        if (engine::Animator* animator = mAnimator.Get()) {
            animator->SetSpeed(kAnimSpeed);
        }
    }
    return mAnimator.Get();
}

void Fx_Coin_Balloon::OnCreate() {
    FetchAnimator();
}

// Restarts movement and animation on each activation but leaves SpeedX and SpeedY alone; the
// balloon sets those after taking the coin from the pool.
void Fx_Coin_Balloon::OnEnable() {
    mMove = true;
    if (engine::Animator* animator = FetchAnimator()) {
        animator->Play("Idle");
    }
}

void Fx_Coin_Balloon::OnUpdate() {
    if (!mMove) {
        return;
    }
    const float dt = engine::Time::DeltaTime();
    SpeedY += mAccY * dt;
    engine::Vec3 at = Owner().LocalPosition();
    at.x += dt * SpeedX;
    at.y += dt * SpeedY;
    Owner().SetLocalPosition(at);
    // Landing needs both a downward speed and a height at or below kGround, so a coin thrown from
    // below the ground still gets to rise.
    if (SpeedY >= 0.0f || at.y > kGround) {
        return;
    }
    engine::Animator* animator = FetchAnimator();
    if (animator == nullptr) {
        // Nothing to twinkle with: the coin is done where it landed.
        mMove = false;
        OnAnimEnd();
        return;
    }
    // Movement stops only together with the switch from Idle to Twinkle; if Idle is not playing
    // yet, the coin keeps falling and the test repeats next frame.
    if (animator->IsPlaying("Idle")) {
        animator->Play("Twinkle");
        mMove = false;
    }
}

void Fx_Coin_Balloon::OnAnimEnd() {
    Owner().SetActive(false);
}

// ---- Fx_Coin_Skill -----------------------------------------------------------------------------

void Fx_Coin_Skill::Describe(engine::TypeBuilder<Fx_Coin_Skill>& type) {
    type.Method("Hide", &Fx_Coin_Skill::Hide);
}

// The resting height is read once here and restored on each activation; otherwise every use would
// start from where the last one ended.
void Fx_Coin_Skill::OnCreate() {
    mStartPosY = Owner().LocalPosition().y;
}

void Fx_Coin_Skill::OnEnable() {
    engine::Vec3 at = Owner().LocalPosition();
    at.y = mStartPosY;
    Owner().SetLocalPosition(at);
    mIsActive = true;
    // The negative start speed makes the coin dip first. OnUpdate applies half of mAccY, 22.5 per
    // second squared, so the speed reaches zero after about 0.1 seconds, roughly 0.12 units below
    // the start.
    mSpeedY = -2.3f;
    mAccY = 45.0f;
}

void Fx_Coin_Skill::OnDisable() {
    mIsActive = false;
}

void Fx_Coin_Skill::OnUpdate() {
    if (!mIsActive) {
        return;
    }
    const float dt = engine::Time::DeltaTime();
    mSpeedY += mAccY * 0.5f * dt;
    engine::Vec3 at = Owner().LocalPosition();
    at.y += dt * mSpeedY;
    // The speed keeps growing, but the height is held at kRise above the start until the object is
    // switched off.
    if (at.y >= mStartPosY + kRise) {
        at.y = mStartPosY + kRise;
    }
    Owner().SetLocalPosition(at);
}

void Fx_Coin_Skill::Hide() {
    Owner().SetActive(false);
}

}  // namespace pallamore
