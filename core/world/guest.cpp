/*
 * Runs a guest's visit and the order bubble above its head. Guest::OnUpdate counts up to the
 * order, ShowBubble opens the bubble, and the end of that animation comes back through
 * ShowBubbleEnd to WaitForFood, which starts the wait. A full gauge, a tap or a food at its top
 * level leads to FoodComplete, which sells or fails the order and starts WalkOut; the exit tween
 * ends in _Destroy, which readies the guest for reuse. The flags mIsWaiting and mIsComplete tell
 * the phases apart, and mElapsed is the clock of both timed ones.
 */
#include "core/world/guest.hpp"

#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "core/managers/scene_manager.hpp"
#include "core/world/guest_support.hpp"
#include "core/world/store.hpp"
#include "data/records/records.hpp"
#include "engine/anim/animator.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/time.hpp"
#include "engine/system/random.hpp"
#include "engine/tween/tween.hpp"

namespace pallamore {

namespace {

// Seconds of strolling before the order. The same count runs on while the bubble opens, so the
// opening animation has to end within this time or OnUpdate opens the bubble again.
constexpr float kBubbleDelay = 2.0f;
constexpr float kWalkLeft = -1.88f;
constexpr float kWalkRight = 3.75f;
constexpr float kTutorialTargetX = 3.0f;
// Lies beyond kWalkRight, so a leaving guest always moves right, which is why WalkOut sets the
// facing without comparing positions.
constexpr float kExitX = 4.65f;
constexpr float kExitSpeedFactor = 6.0f;
// Size of the image on both axes; SetFacing takes it with a minus sign on x to mirror the image to
// the left.
constexpr float kImageScale = 0.01f;
// Share of the gauge, not seconds: with a waiting time of 5 the mark is reached after 1.5 seconds.
constexpr float kTutorialTapMark = 0.3f;

constexpr engine::Color kGaugeWhite{255, 255, 255, 255};
constexpr engine::Color kGaugeBlack{0, 0, 0, 255};

// The player's record of the ordered food, or null when the player does not own it.
const MsgUserFood* OwnedFood(const MsgFood* food) {
    if (food == nullptr) {
        return nullptr;
    }
    return RulesPlayer(nullptr).GetUserFoodByUid(food->uid);
}

// Switches the object that carries the image, so anything below that object goes with it.
void SetShown(const engine::Handle<engine::CanvasImage>& image, bool shown) {
    if (engine::CanvasImage* part = image.Get()) {
        part->Owner().SetActive(shown);
    }
}

}  // namespace

// ---- Fx_Order ----------------------------------------------------------------------------------

void Fx_Order::Describe(engine::TypeBuilder<Fx_Order>& type) {
    type.Method("Reset", &Fx_Order::Reset)
        .Method("Hide", &Fx_Order::Hide)
        .Method("ShowBubbleEnd", &Fx_Order::ShowBubbleEnd)
        .Method("Pop", &Fx_Order::Pop)
        .Method("PopEnd", &Fx_Order::PopEnd)
        .Method("Fail", &Fx_Order::Fail)
        .Method("FailEnd", &Fx_Order::FailEnd)
        .Method("Pause", &Fx_Order::Pause)
        .Method("Resume", &Fx_Order::Resume)
        .Method("CheckActive", &Fx_Order::CheckActive);
}

void Fx_Order::OnCreate() {
    mAnimator = engine::Handle<engine::Animator>(GetComponent<engine::Animator>());
    // A missing child or image gives an empty handle, and each later use checks for that, so a
    // bubble without one of its parts still runs.
    auto imageOf = [this](std::string_view child) {
        engine::GameObject* object = Owner().FindChild(child);
        return engine::Handle<engine::CanvasImage>(
            object != nullptr ? object->GetComponent<engine::CanvasImage>() : nullptr);
    };
    mBubbleImage = imageOf("Bg");
    mFillImage = imageOf("Fill");
    mFoodImage = imageOf("Food");
}

void Fx_Order::OnStart() {
    Hide();
}

Guest* Fx_Order::Parent() const {
    return mParent.Get();
}

void Fx_Order::SetParent(Guest* parent) {
    mParent = engine::Handle<Guest>(parent);
}

void Fx_Order::Play(std::string_view state) {
    if (engine::Animator* animator = mAnimator.Get()) {
        animator->Play(state);
    }
}

// Must follow each change of mAnimState. The starting values show everything, and a case only
// names what it hides: BUBBLE leaves the background and the food, POP the background alone.
void Fx_Order::ShowPartsOfState() {
    bool bg = true;
    bool fill = true;
    bool food = true;
    switch (mAnimState) {
        case ANIM_STATE::HIDE:
            bg = fill = food = false;
            break;
        case ANIM_STATE::BUBBLE:
            fill = false;
            break;
        case ANIM_STATE::FILL:
        case ANIM_STATE::FAIL:
            break;
        case ANIM_STATE::POP:
            fill = food = false;
            break;
    }
    SetShown(mBubbleImage, bg);
    SetShown(mFillImage, fill);
    SetShown(mFoodImage, food);
}

void Fx_Order::Hide() {
    // Undoes the black that Fail puts on the gauge; without this the next order of a reused guest
    // would fill in black.
    if (engine::CanvasImage* gauge = mFillImage.Get()) {
        gauge->SetColor(kGaugeWhite);
    }
    Play("Hide");
    mAnimState = ANIM_STATE::HIDE;
    ShowPartsOfState();
}

void Fx_Order::Reset() {
    // A bubble frozen by an earlier pause starts over.
    mIsPaused = false;
    Hide();
    CheckActive();
}

void Fx_Order::ShowBubble(const std::string& filename) {
    if (engine::CanvasImage* food = mFoodImage.Get()) {
        food->SetSprite("Food/Src/" + filename);
    }
    Play("ShowBubble");
    mAnimState = ANIM_STATE::BUBBLE;
    ShowPartsOfState();
}

// The only step from the opened bubble to the wait. The gauge is emptied before it is shown, so it
// does not appear with the amount left by the previous order.
void Fx_Order::ShowBubbleEnd() {
    SetFillAmount(0.0f);
    Play("Fill");
    mAnimState = ANIM_STATE::FILL;
    ShowPartsOfState();
    if (Guest* guest = mParent.Get()) {
        guest->WaitForFood();
    }
}

void Fx_Order::SetFillAmount(float amount) {
    if (engine::CanvasImage* gauge = mFillImage.Get()) {
        gauge->SetFillAmount(amount);
    }
}

void Fx_Order::Pop() {
    Play("Pop");
    mAnimState = ANIM_STATE::POP;
    ShowPartsOfState();
}

void Fx_Order::PopEnd() {
    Hide();
}

// Plays no animation: the full black gauge stays up during the walk out, until RemoveFromParent
// hides the bubble.
void Fx_Order::Fail() {
    SetFillAmount(1.0f);
    if (engine::CanvasImage* gauge = mFillImage.Get()) {
        gauge->SetColor(kGaugeBlack);
    }
    mAnimState = ANIM_STATE::FAIL;
    ShowPartsOfState();
}

// Saves the animation's state and position before stopping the player, since Resume needs both to
// go on from the same point.
void Fx_Order::Pause() {
    mIsPaused = true;
    if (engine::Animator* animator = mAnimator.Get()) {
        mPausedState = animator->CurrentState();
        mPausedTime = animator->NormalizedTime();
        animator->Stop();
    }
}

void Fx_Order::Resume() {
    // Keeps a bubble that was never paused, or was reset since, from jumping back to an old saved
    // state.
    if (!mIsPaused) {
        return;
    }
    CheckActive();
    if (engine::Animator* animator = mAnimator.Get();
        animator != nullptr && !mPausedState.empty()) {
        animator->Play(mPausedState, mPausedTime);
    }
    mIsPaused = false;
}

// Turns every child on and then hides parts again by state. The order matters: the other way
// round, a hidden bubble would show all three parts. Children outside the three parts stay on.
void Fx_Order::CheckActive() {
    for (engine::GameObject* child : Owner().Children()) {
        child->SetActive(true);
    }
    ShowPartsOfState();
}

// ---- Guest -------------------------------------------------------------------------------------

void Guest::Describe(engine::TypeBuilder<Guest>& type) {
    type.Field("IsTutorial", &Guest::IsTutorial)
        .Method("Reset", &Guest::Reset)
        .Method("RemoveFromParent", &Guest::RemoveFromParent)
        .Method("OnTap", &Guest::OnTap)
        .Method("WaitForFood", &Guest::WaitForFood)
        .Method("FoodComplete", &Guest::FoodComplete)
        .Method("Walk", &Guest::Walk)
        .Method("WalkOut", &Guest::WalkOut)
        .Method("ShowBubble", &Guest::ShowBubble)
        .Method("_Destroy", &Guest::_Destroy)
        .Method("CheckTipDrop", &Guest::CheckTipDrop);
}

void Guest::OnCreate() {
    mImage = engine::Handle<engine::GameObject>(Owner().FindChild("Img"));
    if (engine::GameObject* image = mImage.Get()) {
        mAnimator = engine::Handle<engine::Animator>(image->GetComponent<engine::Animator>());
    }
    if (engine::GameObject* bubble = Owner().FindChild("Fx_Bubble")) {
        mBubbleEffect = engine::Handle<Fx_Order>(bubble->GetComponent<Fx_Order>());
    }
    if (Fx_Order* bubble = mBubbleEffect.Get()) {
        // Without this link ShowBubbleEnd could not call WaitForFood, and the guest would never
        // begin to wait.
        bubble->SetParent(this);
    }
}

void Guest::SetStore(Store* store) {
    mStore = engine::Handle<Store>(store);
}

Store* Guest::GetStore() const {
    return mStore.Get();
}

engine::Animator* Guest::Animator() const {
    return mAnimator.Get();
}

void Guest::SetFacing(float xScale) {
    if (engine::GameObject* image = mImage.Get()) {
        image->SetLocalScale({xScale, kImageScale, 1.0f});
    }
}

// The end of the tween calls the method by its name as text, so "Walk" and "_Destroy" must keep
// matching the names given in Describe.
void Guest::MoveTo(float x, float speed, const char* then) {
    engine::TweenOptions options;
    options.speed = speed;
    options.ease = engine::Ease::Linear;
    options.space = engine::TweenSpace::Local;
    options.completionTarget = engine::Handle<engine::Component>(this);
    options.completionMethod = then;
    engine::Tween::MoveTo(Owner(), {x, 0.0f, 0.0f}, options);
}

// Store, food and waiting time are left as they were set. The position goes back to 0 before Walk,
// which compares it with the new target to choose the facing; Walk also replaces the image scale
// set here.
void Guest::Reset() {
    if (engine::GameObject* image = mImage.Get()) {
        image->SetLocalScale({1.0f, 1.0f, 1.0f});
    }
    Owner().SetLocalPosition({0.0f, 0.0f, 0.0f});
    mIsComplete = false;
    mIsWaiting = false;
    mIsPaused = false;
    mElapsed = 0.0f;
    // The draw makes guests stroll at different speeds, and the animation follows. With a draw of
    // 0.5 and mAnimSpeed 1 the walk speed is 0.5 and the animator runs at 1.0; with mAnimSpeed 2
    // they are 1.0 and 3.0.
    const float r = guest_detail::WorldRandom().Range(0.4f, 0.6f);
    mWalkSpeed = r * mAnimSpeed;
    if (engine::Animator* animator = Animator()) {
        animator->SetSpeed(mAnimSpeed * (mWalkSpeed + 0.5f));
        animator->Play("Walk");
    }
    Walk();
    if (Fx_Order* bubble = mBubbleEffect.Get()) {
        bubble->Reset();
    }
}

// Strolls without end, because each tween calls Walk again when it arrives. The old tweens are
// stopped first so that two of them never pull the guest to different targets.
void Guest::Walk() {
    engine::Tween::StopAll(Owner());
    const float targetX =
        IsTutorial ? kTutorialTargetX : guest_detail::WorldRandom().Range(kWalkLeft, kWalkRight);
    SetFacing(targetX < Owner().LocalPosition().x ? -kImageScale : kImageScale);
    MoveTo(targetX, mWalkSpeed, "Walk");
}

void Guest::OnUpdate() {
    if (mIsComplete || mIsPaused) {
        return;
    }
    const float dt = engine::Time::DeltaTime();
    // First phase, before the gauge runs. The clock goes back to 0 when the bubble opens, and
    // WaitForFood clears it once more so that the opening animation does not count as waiting.
    if (!mIsWaiting) {
        mElapsed += dt;
        if (mElapsed >= kBubbleDelay) {
            mElapsed = 0.0f;
            ShowBubble();
            if (IsTutorial) {
                if (GameUiPort* ui = FindGameUI()) {
                    ui->StartTutorialStep(TUTORIAL_STEP::GUEST_ENTERED);
                }
            }
        }
        return;
    }
    const float before = mElapsed;
    mElapsed = before + dt;
    // An instant sale (waiting time 0) shows a full gauge rather than dividing by zero.
    const bool instant = mWaitingTime <= 0.0f;
    // Not capped at 1: a last frame that brings the clock to 5.1 of 5 seconds gives 1.02.
    const float fill = instant ? 1.0f : mElapsed / mWaitingTime;
    const float fillBefore = instant ? 1.0f : before / mWaitingTime;
    if (Fx_Order* bubble = mBubbleEffect.Get()) {
        bubble->SetFillAmount(fill);
    }
    // A food at its top level is finished on the first waiting update, whatever the waiting time.
    if (mElapsed >= mWaitingTime || mIsFoodMaxLevel) {
        FoodComplete();
    }
    // Comparing the gauge before and after this frame starts the step once, on the frame that
    // crosses the mark: 0.29 to 0.31 does, 0.31 to 0.33 does not. An instant order has 1 on both
    // sides and never crosses it.
    if (IsTutorial && fill >= kTutorialTapMark && fillBefore < kTutorialTapMark) {
        if (GameUiPort* ui = FindGameUI()) {
            ui->StartTutorialStep(TUTORIAL_STEP::TAP_BUBBLE);
        }
    }
}

void Guest::ShowBubble() {
    const MsgUserFood* owned = OwnedFood(mFoodToOrder);
    // A food the player does not own counts as level 1, so it is at its top level if its upgrade
    // list has exactly one entry.
    const std::uint32_t lev = owned != nullptr ? owned->lev : 1;
    mIsFoodMaxLevel = mFoodToOrder != nullptr && lev == mFoodToOrder->upgrade_list.size();
    if (Fx_Order* bubble = mBubbleEffect.Get()) {
        bubble->ShowBubble(mFoodToOrder != nullptr ? mFoodToOrder->icon_small.Str() : "");
    }
}

void Guest::WaitForFood() {
    mElapsed = 0.0f;
    mIsWaiting = true;
    if (Store* store = mStore.Get()) {
        store->StartCook();
    }
}

void Guest::FoodComplete() {
    // Set before the store is called: from here on OnUpdate and OnTap return early, so one order
    // cannot be sold twice. Only Reset clears it.
    mIsComplete = true;
    mIsWaiting = false;
    Fx_Order* bubble = mBubbleEffect.Get();
    // Ownership is looked up now, not when the order was made, so a food gained during the wait
    // still sells. Without a store the bubble pops but no sale is booked.
    if (OwnedFood(mFoodToOrder) != nullptr) {
        if (Store* store = mStore.Get()) {
            store->FoodSold(mFoodToOrder);
        }
        if (bubble != nullptr) {
            bubble->Pop();
        }
    } else if (bubble != nullptr) {
        bubble->Fail();
    }
    WalkOut();
}

void Guest::WalkOut() {
    engine::Tween::StopAll(Owner());
    SetFacing(kImageScale);
    if (engine::Animator* animator = Animator()) {
        animator->SetSpeed(animator->Speed() * 2.0f);
    }
    // A walk speed of 0.5 leaves at 3.0. The tween ends in _Destroy instead of Walk, which ends
    // the strolling loop.
    MoveTo(kExitX, mWalkSpeed * kExitSpeedFactor, "_Destroy");
}

void Guest::_Destroy() {
    if (Store* store = mStore.Get()) {
        // The store gets the guest while its floor is still set; RemoveFromParent clears it right
        // after.
        store->OnGuestMoveOut(Owner());
    } else {
        // Without a store nobody detaches the guest: do it here so that the pool can take it.
        Owner().SetParent(nullptr, false);
    }
    RemoveFromParent();
    if (IsTutorial) {
        if (GameUiPort* ui = FindGameUI()) {
            ui->StartTutorialStep(TUTORIAL_STEP::TAP_COLLECT_BTN);
        }
        // Cleared last, since the check above needs it; the reused object then strolls as an
        // ordinary guest.
        IsTutorial = false;
    }
}

void Guest::RemoveFromParent() {
    mFloor = 0;
    engine::Tween::StopAll(Owner());
    if (Fx_Order* bubble = mBubbleEffect.Get()) {
        bubble->Hide();
    }
    Owner().SetActive(false);
    // Back to the default, so that a speed set for this visit does not carry over to the next one.
    mAnimSpeed = 1.0f;
}

void Guest::OnTap() {
    if (mIsComplete) {
        return;
    }
    if (IsTutorial) {
        GameUiPort* ui = FindGameUI();
        // A tutorial guest reacts only during the tap step, which OnUpdate starts at the mark, and
        // the first accepted tap moves the tutorial on. Earlier taps do nothing.
        if (ui == nullptr || ui->GetTutorialStep() != TUTORIAL_STEP::TAP_BUBBLE) {
            return;
        }
        ui->StartTutorialStep(TUTORIAL_STEP::WAIT_FOR_GO_OUT);
    }
    if (mIsWaiting) {
        FoodComplete();
    }
}

void Guest::IncreaseAnimationSpeed(float val) {
    mWalkSpeed *= val;
    if (engine::Animator* animator = Animator()) {
        animator->SetSpeed(animator->Speed() * val);
    }
    // A running tween keeps the speed it began with, so strolling is started afresh with a new
    // target. A leaving guest must not be: Walk would replace the exit tween and _Destroy would
    // not be called.
    if (!mIsComplete) {
        Walk();
    }
}

// The flags and mElapsed survive a pause, so the order goes on where it stood. The tweens do not:
// resuming starts a new walk or exit from the current position.
void Guest::SetPause(bool pause) {
    mIsPaused = pause;
    engine::Tween::StopAll(Owner());
    Fx_Order* bubble = mBubbleEffect.Get();
    if (pause) {
        if (bubble != nullptr) {
            bubble->Pause();
        }
        Owner().SetActive(false);
        return;
    }
    Owner().SetActive(true);
    if (bubble != nullptr) {
        bubble->Resume();
    }
    if (mIsComplete) {
        WalkOut();
    } else {
        Walk();
    }
    // FoodComplete clears mIsWaiting, so only a guest still waiting for its order sets the store
    // cooking again.
    if (mIsWaiting) {
        if (Store* store = mStore.Get()) {
            store->StartCook();
        }
    }
}

}  // namespace pallamore
