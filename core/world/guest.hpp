#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"

namespace engine {
class Animator;
class CanvasImage;
}  // namespace engine

namespace pallamore {

struct MsgFood;
struct MsgGuest;
class Guest;
class Store;

// The order bubble over a guest's head (child "Fx_Bubble"): a background, a fill gauge and the
// food's picture, driven by an animation player whose "ShowBubble" and "Pop" states call
// ShowBubbleEnd and PopEnd when they end. It can be frozen and restored where it stood.
class Fx_Order : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Fx_Order";
    static void Describe(engine::TypeBuilder<Fx_Order>& type);

    enum class ANIM_STATE { HIDE = 0, BUBBLE = 1, FILL = 2, POP = 3, FAIL = 4 };

    void Reset();
    void Hide();
    void ShowBubble(const std::string& filename);
    void ShowBubbleEnd();
    void Pop();
    void PopEnd();
    void Fail();
    void FailEnd() {}
    void SetFillAmount(float amount);
    void Pause();
    void Resume();
    void CheckActive();

    ANIM_STATE State() const { return mAnimState; }
    bool IsPaused() const { return mIsPaused; }
    // The frozen animation state and its normalized time (while paused).
    const std::string& PausedState() const { return mPausedState; }
    float PausedTime() const { return mPausedTime; }
    Guest* Parent() const;
    void SetParent(Guest* parent);

  protected:
    void OnCreate() override;
    void OnStart() override;

  private:
    // What the state's animation shows: "Bg", "Fill" and "Food" by the state table.
    void ShowPartsOfState();
    void Play(std::string_view state);

    engine::Handle<engine::Animator> mAnimator;
    engine::Handle<engine::CanvasImage> mBubbleImage;
    engine::Handle<engine::CanvasImage> mFillImage;
    engine::Handle<engine::CanvasImage> mFoodImage;
    engine::Handle<Guest> mParent;
    bool mIsPaused = false;
    float mPausedTime = 0.0f;
    std::string mPausedState;
    ANIM_STATE mAnimState = ANIM_STATE::HIDE;
};

// One customer inside a restaurant: strolls, orders after 2 seconds, waits while its bubble
// fills, then its order completes (the store books the sale) and it walks out and goes back to
// the pool. A pooled object is free while its floor is 0.
class Guest : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Guest";
    static void Describe(engine::TypeBuilder<Guest>& type);

    // ---- Set by the store before it brings the guest in --------------------------------------
    void SetAnimSpeed(float speed) { mAnimSpeed = speed; }
    float AnimSpeed() const { return mAnimSpeed; }
    float WalkSpeed() const { return mWalkSpeed; }
    float Elapsed() const { return mElapsed; }
    float WaitingTime() const { return mWaitingTime; }
    void SetWaitingTime(float seconds) { mWaitingTime = seconds; }
    void SetStore(Store* store);
    Store* GetStore() const;
    bool IsComplete() const { return mIsComplete; }
    bool IsWaiting() const { return mIsWaiting; }
    bool IsPaused() const { return mIsPaused; }
    void SetGuestInfo(const MsgGuest* guest) { mGuestInfo = guest; }
    const MsgGuest* GuestInfo() const { return mGuestInfo; }
    bool IsFoodMaxLevel() const { return mIsFoodMaxLevel; }
    Fx_Order* Bubble() const { return mBubbleEffect.Get(); }
    void SetFood(const MsgFood* food) { mFoodToOrder = food; }
    const MsgFood* Food() const { return mFoodToOrder; }
    std::uint32_t Floor() const { return mFloor; }
    void SetFloor(std::uint32_t floor) { mFloor = floor; }

    // ---- Operations --------------------------------------------------------------------------
    // Restart when brought in: facing, position, flags, a new strolling speed, the bubble reset.
    void Reset();
    void IncreaseAnimationSpeed(float val);
    void SetPause(bool pause);
    // Back to the pool: floor 0, tweens stopped, bubble hidden, object inactive.
    void RemoveFromParent();
    // A tap routed by the world: a waiting guest's order completes at once.
    void OnTap();
    // End of the bubble's opening animation.
    void WaitForFood();
    void FoodComplete();
    void Walk();
    void WalkOut();
    void ShowBubble();
    void _Destroy();
    void CheckTipDrop() {}

    // The scripted tutorial guest.
    bool IsTutorial = false;

  protected:
    void OnCreate() override;
    void OnUpdate() override;

  private:
    engine::Animator* Animator() const;
    // Tweens the guest in local space to (x, 0, 0) at `speed`, then calls `then` by name.
    void MoveTo(float x, float speed, const char* then);
    void SetFacing(float xScale);

    float mWalkSpeed = 0.5f;
    float mElapsed = 0.0f;
    float mWaitingTime = 5.0f;
    float mAnimSpeed = 1.0f;
    engine::Handle<engine::Animator> mAnimator;
    engine::Handle<Store> mStore;
    bool mIsComplete = false;
    bool mIsWaiting = false;
    const MsgGuest* mGuestInfo = nullptr;
    engine::Handle<engine::GameObject> mImage;
    engine::Handle<Fx_Order> mBubbleEffect;
    const MsgFood* mFoodToOrder = nullptr;
    std::uint32_t mFloor = 0;
    bool mIsPaused = false;
    bool mIsFoodMaxLevel = false;
};

// Registers Guest, Fx_Order, Tip, Balloon and the small effect components.
void RegisterGuestComponents();

}  // namespace pallamore
