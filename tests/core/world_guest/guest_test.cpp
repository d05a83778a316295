/*
 * Takes guests through a visit frame by frame: the stroll, the opening bubble, the wait with its
 * filling gauge, the sale or failure, and the walk out to the pool. A typical test makes a store,
 * brings in a guest with a chosen waiting time, steps to the phase it needs, then reads the guest,
 * its child objects and the store's sales count. Frames last 0.125 s, so times turn into exact
 * frame counts, and many checks sit one frame before a change and again on it. Player data and the
 * pool are set up before the store and guest that use them.
 */
#include "core/world/guest.hpp"

#include <gtest/gtest.h>

#include "core/world/effects.hpp"
#include "core/world/store.hpp"
#include "core/world/tip.hpp"
#include "engine/anim/animator.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "engine/physics/collider.hpp"
#include "tests/core/world_guest/guest_test_support.hpp"

namespace pallamore::testing {
namespace {

using State = Fx_Order::ANIM_STATE;

// Paths are slash-separated and start below the guest's own object; a child that is not found is
// reported with its path.
engine::GameObject& Part(const Guest& guest, std::string_view path) {
    engine::GameObject* part = guest.Owner().FindChild(path);
    EXPECT_NE(part, nullptr) << path;
    return *part;
}
// The gauge is the bubble's Fill image: its fill amount goes from 0 to 1 over the wait, and a
// failed order turns it black.
engine::CanvasImage& Gauge(const Guest& guest) {
    return *Part(guest, "Fx_Bubble/Fill").GetComponent<engine::CanvasImage>();
}
// Two animators run side by side: this one plays the bubble's states, while the one on "Img" plays
// the walk and carries the walking animation's speed.
engine::Animator& BubbleAnimator(const Guest& guest) {
    return *Part(guest, "Fx_Bubble").GetComponent<engine::Animator>();
}
engine::Animator& WalkAnimator(const Guest& guest) {
    return *Part(guest, "Img").GetComponent<engine::Animator>();
}
// "Bg", "Fill", "Food" shown.
std::vector<bool> BubbleParts(const Guest& guest) {
    // The order of the flags is what the expectations rely on: {true, false, true} is an open
    // bubble with its dish but no gauge yet.
    return {Part(guest, "Fx_Bubble/Bg").ActiveSelf(), Part(guest, "Fx_Bubble/Fill").ActiveSelf(),
            Part(guest, "Fx_Bubble/Food").ActiveSelf()};
}

using GuestTest = GuestWorldTest;

// Follows one order through its three bubble states. HIDE lasts 16 frames (2 s), BUBBLE lasts
// while the opening animation plays, and FILL begins together with the waiting time, so the 5 s do
// not include the stroll or the opening.
TEST_F(GuestTest, BubbleOpensAfterTwoSecondsAndFillsOverTheWaitingTime) {
    Store& store = MakeStore();
    Guest& guest = BringInGuest(&store, 5.0f);
    Step(15);  // 1.875 s
    EXPECT_EQ(guest.Bubble()->State(), State::HIDE);
    EXPECT_EQ(BubbleParts(guest), (std::vector<bool>{false, false, false}));
    Step();  // 2 s
    EXPECT_EQ(guest.Bubble()->State(), State::BUBBLE);
    EXPECT_EQ(BubbleParts(guest), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(Part(guest, "Fx_Bubble/Food").GetComponent<engine::CanvasImage>()->SpritePath(),
              "Food/Src/k1");
    EXPECT_FALSE(guest.IsWaiting());

    // The limit of 10 frames keeps this strict: the opening takes 0.3 s, so a guest that needs
    // more than 1.25 s to start waiting fails here.
    ASSERT_TRUE(StepUntil([&] { return guest.IsWaiting(); }, 10));
    EXPECT_EQ(guest.Bubble()->State(), State::FILL);
    EXPECT_EQ(BubbleParts(guest), (std::vector<bool>{true, true, true}));
    Step(20);  // 2.5 of 5 s
    EXPECT_FLOAT_EQ(Gauge(guest).FillAmount(), 0.5f);
    // 20 + 19 frames make 4.875 s, the last frame on which the order must still be open; the next
    // one reaches 5 s and records the sale.
    Step(19);
    EXPECT_FALSE(guest.IsComplete());
    EXPECT_EQ(store.UserStore()->total_sales_count, 0u);
    Step();  // 5 s of waiting
    EXPECT_TRUE(guest.IsComplete());
    EXPECT_EQ(store.UserStore()->total_sales_count, 1u);
}

// How an order ends: the player's level of the dish (0: not owned) and the waiting time give the
// frames from the first waiting frame to completion, the bubble's end state and the sale.
struct OrderCase {
    const char* name;
    std::uint32_t foodLevel;
    float waitingTime;
    // Counted from the first frame on which IsWaiting() holds, at 0.125 s each: 5 s gives 40. The
    // smallest usable value is 1, since the test steps one frame less before it checks that the
    // order is still open.
    int framesToComplete;
    State bubble;
    std::vector<bool> parts;
    bool sold;
};

// GoogleTest finds this overload through the namespace of OrderCase, so a failing case is reported
// by its name instead of a dump of its bytes.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class GuestOrderTest : public GuestWorldTest, public ::testing::WithParamInterface<OrderCase> {};

// Runs each order to its end and then out of the door. A failed order takes the same way out as a
// sold one; the two differ in the bubble, the gauge and the sales count.
TEST_P(GuestOrderTest, CompletesSellsAndWalksBackToThePool) {
    const OrderCase& c = GetParam();
    // Level 0 leaves the player without the dish, which is what makes the order fail once the
    // waiting time is over.
    SetFoodLevel(c.foodLevel);
    Store& store = MakeStore();
    Guest& guest = BringInGuest(&store, c.waitingTime);
    ASSERT_TRUE(StepUntil([&] { return guest.IsWaiting(); }));
    // For the cases with one frame this is Step(0), which does nothing, so the check below then
    // looks at the first waiting frame itself.
    Step(c.framesToComplete - 1);
    EXPECT_FALSE(guest.IsComplete());
    Step();
    ASSERT_TRUE(guest.IsComplete());
    EXPECT_FALSE(guest.IsWaiting());
    EXPECT_EQ(guest.Bubble()->State(), c.bubble);
    EXPECT_EQ(BubbleParts(guest), c.parts);
    EXPECT_EQ(store.UserStore()->total_sales_count, c.sold ? 1u : 0u);
    // A failed order keeps its gauge on show, full and black; a sold one has hidden it, so there
    // is nothing to check there.
    if (c.bubble == State::FAIL) {
        EXPECT_FLOAT_EQ(Gauge(guest).FillAmount(), 1.0f);
        EXPECT_EQ(Gauge(guest).GetColor(), engine::colors::kBlack);
    }

    // Out of the door at x 4.65, then detached, inactive and free for the pool.
    ASSERT_TRUE(StepUntil([&] { return !guest.Owner().ActiveSelf(); }));
    // A guest returned to the pool must carry nothing over to its next visit: no parent, no floor,
    // normal animation speed and a hidden bubble. The store must have stopped counting it too.
    EXPECT_EQ(guest.Owner().Parent(), nullptr);
    EXPECT_EQ(guest.Floor(), 0u);
    EXPECT_EQ(guest.AnimSpeed(), 1.0f);
    EXPECT_EQ(guest.Bubble()->State(), State::HIDE);
    EXPECT_EQ(store.GuestCountInside(), 0u);
}

// The four rows cover the ways an order can end: sold after the full wait, sold at once because
// the waiting time is 0, sold at once in spite of 5 s because the dish is at level 3, and failed
// because the dish is not owned. The lambda makes the row's name the test's suffix, so names must
// be unique and hold only characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Orders, GuestOrderTest,
    ::testing::Values(
        OrderCase{"OwnedAfterItsWaitingTime", 1, 5.0f, 40, State::POP, {true, false, false}, true},
        OrderCase{"InstantSaleOnTheFirstWaitingFrame",
                  1,
                  0.0f,
                  1,
                  State::POP,
                  {true, false, false},
                  true},
        OrderCase{"MaxLevelDishOnTheFirstWaitingFrame",
                  3,
                  5.0f,
                  1,
                  State::POP,
                  {true, false, false},
                  true},
        OrderCase{
            "NotOwnedFailsBlackAndFull", 0, 5.0f, 40, State::FAIL, {true, true, true}, false}),
    [](const auto& param) { return std::string(param.param.name); });

// Taps the guest in each phase in turn. Only the tap during the wait sells, here after 0.5 s of
// the 5 s; the earlier ones must not be stored up and the later one must not sell again.
TEST_F(GuestTest, ATapSellsOnlyOnceTheBubbleHasOpened) {
    Store& store = MakeStore();
    Guest& guest = BringInGuest(&store, 5.0f);
    Step(10);
    guest.OnTap();  // strolling, no bubble yet
    EXPECT_FALSE(guest.IsComplete());
    // 10 + 6 frames reach the 2 s at which the bubble starts to open.
    Step(6);
    ASSERT_EQ(guest.Bubble()->State(), State::BUBBLE);
    guest.OnTap();  // opening, not yet waiting
    EXPECT_FALSE(guest.IsComplete());
    ASSERT_TRUE(StepUntil([&] { return guest.IsWaiting(); }));
    Step(4);
    guest.OnTap();
    EXPECT_TRUE(guest.IsComplete());
    EXPECT_EQ(store.UserStore()->total_sales_count, 1u);
    guest.OnTap();  // walking out: nothing more
    EXPECT_EQ(store.UserStore()->total_sales_count, 1u);
}

// The tutorial's steps are driven by the guest: entering, the gauge reaching 0.3, the tap and the
// return to the pool each start one step, and mHud.steps records them in order.
TEST_F(GuestTest, TutorialGuestDrivesItsStepsAndHeadsForXThree) {
    mHud.tutorialShowing = true;
    mHud.step = TUTORIAL_STEP::WAIT_FOR_GUEST;
    // The tutorial guest is spawned by the store and not by BringInGuest, so the pool and its
    // guest kind have to be there first.
    MakePool();
    Store& store = MakeStore();
    engine::GameObject* object = store.SpawnGuestForTutorial();
    ASSERT_NE(object, nullptr);
    Guest& guest = *object->GetComponent<Guest>();
    ASSERT_TRUE(guest.IsTutorial);
    guest.SetWaitingTime(20.0f);  // long enough to see the stroll arrive

    ASSERT_TRUE(StepUntil([&] { return guest.IsWaiting(); }));
    EXPECT_EQ(mHud.steps, (std::vector{TUTORIAL_STEP::GUEST_ENTERED}));
    guest.OnTap();  // at any step but TAP_BUBBLE the tap is ignored
    EXPECT_FALSE(guest.IsComplete());

    // The gauge passes 0.3 of the 20 s at 6 s.
    float x = guest.Owner().LocalPosition().x;
    // 47 frames are 5.875 s, or 0.29375 of the 20 s, so the step must not have changed yet; frame
    // 48 makes it 6 s, exactly 0.3.
    for (int i = 0; i < 47; ++i) {
        Step();
        EXPECT_GE(guest.Owner().LocalPosition().x, x);  // straight on towards x 3
        x = guest.Owner().LocalPosition().x;
    }
    EXPECT_EQ(mHud.steps.size(), 1u);
    Step();
    EXPECT_EQ(mHud.steps.back(), TUTORIAL_STEP::TAP_BUBBLE);
    Step(8);
    EXPECT_EQ(mHud.steps.size(), 2u);                        // once only
    EXPECT_FLOAT_EQ(guest.Owner().LocalPosition().x, 3.0f);  // 9 s at 0.4..0.6 units/s

    guest.OnTap();
    EXPECT_TRUE(guest.IsComplete());
    EXPECT_EQ(mHud.steps.back(), TUTORIAL_STEP::WAIT_FOR_GO_OUT);
    ASSERT_TRUE(StepUntil([&] { return !guest.Owner().ActiveSelf(); }));
    EXPECT_EQ(mHud.steps,
              (std::vector{TUTORIAL_STEP::GUEST_ENTERED, TUTORIAL_STEP::TAP_BUBBLE,
                           TUTORIAL_STEP::WAIT_FOR_GO_OUT, TUTORIAL_STEP::TAP_COLLECT_BTN}));
    EXPECT_FALSE(guest.IsTutorial);
}

// A boost scales the whole animation speed, not just the walking part of it. With a walk speed of
// 0.5 the animator runs at 0.5 + 0.5 = 1.0; doubled, the guest walks at 1.0 and the animator runs
// at 2.0, not 1.5.
TEST_F(GuestTest, GuestUpDoublesWalkAndAnimationSpeedAndItsEndHalvesThem) {
    Guest& normal = BringInGuest(nullptr, 5.0f);
    // Reset() picks the walk speed at random. Seeding with the same number before each guest's
    // Reset() gives both the same speed, without which the comparisons below would mean nothing;
    // BringInGuest() without a store calls Reset() itself.
    engine::SeedDefaultRandom(3);
    normal.Reset();
    engine::SeedDefaultRandom(3);
    Guest& boosted = BringInGuest(nullptr, 5.0f);
    boosted.SetAnimSpeed(2.0f);  // as a store does while the guest-up skill runs
    boosted.IncreaseAnimationSpeed(2.0f);
    EXPECT_FLOAT_EQ(boosted.WalkSpeed(), 2.0f * normal.WalkSpeed());
    EXPECT_FLOAT_EQ(WalkAnimator(boosted).Speed(), 2.0f * WalkAnimator(normal).Speed());
    EXPECT_FLOAT_EQ(WalkAnimator(normal).Speed(), normal.WalkSpeed() + 0.5f);
    // The end of the boost is a factor of 0.5 and not a return to a stored speed, so it has to
    // undo the 2.0 exactly.
    boosted.IncreaseAnimationSpeed(0.5f);
    EXPECT_FLOAT_EQ(boosted.WalkSpeed(), normal.WalkSpeed());
    EXPECT_FLOAT_EQ(WalkAnimator(boosted).Speed(), WalkAnimator(normal).Speed());
}

// Pausing makes the guest inactive, and an inactive bubble animator could lose its place. The test
// pauses once in the opening and once in the wait, each time for longer than the phase itself
// lasts, so time that leaked in would show.
TEST_F(GuestTest, PauseFreezesTheOpeningAndTheWaitingWhereTheyStood) {
    Store& store = MakeStore();
    Guest& guest = BringInGuest(&store, 5.0f);
    Step(16);
    ASSERT_EQ(BubbleAnimator(guest).CurrentState(), "ShowBubble");
    const float opened = BubbleAnimator(guest).NormalizedTime();
    ASSERT_GT(opened, 0.0f);

    guest.SetPause(true);
    EXPECT_FALSE(guest.Owner().ActiveSelf());
    EXPECT_TRUE(guest.Bubble()->IsPaused());
    EXPECT_EQ(guest.Bubble()->PausedState(), "ShowBubble");
    Step(30);
    guest.SetPause(false);
    EXPECT_TRUE(guest.Owner().ActiveSelf());
    EXPECT_EQ(BubbleAnimator(guest).CurrentState(), "ShowBubble");
    EXPECT_FLOAT_EQ(BubbleAnimator(guest).NormalizedTime(), opened);
    EXPECT_EQ(BubbleParts(guest), (std::vector<bool>{true, false, true}));
    // One frame of the opening ran before the pause, so two more bring it to 0.375 s, past 0.3 s.
    // An opening started afresh would be at 0.25 s and the guest not yet waiting.
    Step(2);  // the rest of the 0.3 s opening, not a new one
    ASSERT_TRUE(guest.IsWaiting());

    Step(20);  // 2.5 s waited
    guest.SetPause(true);
    // These 40 frames are 5 s, enough to complete the order if paused time counted. The 20 frames
    // before the pause and the 20 after it make up the whole wait.
    Step(40);
    EXPECT_FLOAT_EQ(guest.Elapsed(), 2.5f);
    guest.SetPause(false);
    EXPECT_EQ(guest.Bubble()->State(), State::FILL);
    EXPECT_EQ(BubbleAnimator(guest).CurrentState(), "Fill");
    Step(19);
    EXPECT_FALSE(guest.IsComplete());
    Step();
    EXPECT_TRUE(guest.IsComplete());
}

// With a waiting time of 0 the sale comes on the first waiting frame, which leads quickly to the
// walk out. For a walk speed of 0.5 the animator runs at 2.0 while walking out and at 4.0 after
// the pause, while the position carries on from where it was.
TEST_F(GuestTest, WalkOutResumesFromWhereTheGuestStoodAtDoubleAnimationSpeed) {
    Store& store = MakeStore();
    Guest& guest = BringInGuest(&store, 0.0f);
    ASSERT_TRUE(StepUntil([&] { return guest.IsComplete(); }));
    const float walkingOut = WalkAnimator(guest).Speed();
    EXPECT_FLOAT_EQ(walkingOut, 2.0f * (guest.WalkSpeed() + 0.5f));
    Step(2);
    guest.SetPause(true);
    const float x = guest.Owner().LocalPosition().x;
    Step(10);
    guest.SetPause(false);
    EXPECT_FLOAT_EQ(guest.Owner().LocalPosition().x, x);
    EXPECT_FLOAT_EQ(WalkAnimator(guest).Speed(), 2.0f * walkingOut);
    Step();
    EXPECT_GT(guest.Owner().LocalPosition().x, x);  // on towards the door at 4.65
    ASSERT_TRUE(StepUntil([&] { return !guest.Owner().ActiveSelf(); }));
    EXPECT_EQ(guest.Floor(), 0u);
    EXPECT_EQ(store.GuestCountInside(), 0u);
}

// Every guest kind's template has what the guest and the world's tap routing look for; the
// effect templates carry their component.
TEST_F(GuestTest, TemplatesCarryTheirParts) {
    for (const char* path :
         {"Guest/guest_1", "Guest/guest_2", "Guest/guest_3", "Guest/guest_4", "Guest/guest_5"}) {
        SCOPED_TRACE(path);
        engine::GameObject* object = Instantiate(path);
        ASSERT_NE(object, nullptr);
        EXPECT_NE(object->GetComponent<engine::Collider2D>(), nullptr);
        Guest* guest = object->GetComponent<Guest>();
        ASSERT_NE(guest, nullptr);
        ASSERT_NE(guest->Bubble(), nullptr);
        EXPECT_EQ(guest->Bubble()->Parent(), guest);
        EXPECT_NE(WalkAnimator(*guest).FindState("Walk"), nullptr);
        for (const char* state : {"Hide", "ShowBubble", "Fill", "Pop"})
            EXPECT_NE(BubbleAnimator(*guest).FindState(state), nullptr) << state;
        // The end of these two clips is passed on by name, so a template with a different onEnd
        // would play the animation but not call the expected handler.
        EXPECT_EQ(BubbleAnimator(*guest).FindState("ShowBubble")->onEnd, "ShowBubbleEnd");
        EXPECT_EQ(BubbleAnimator(*guest).FindState("Pop")->onEnd, "PopEnd");
    }
    // The second argument only carries a type: a null pointer cast to the component's type, which
    // is never dereferenced. A template that cannot be instantiated gives false.
    auto has = [&](const char* path, auto* component) {
        engine::GameObject* object = Instantiate(path);
        return object != nullptr &&
               object->GetComponent<std::remove_pointer_t<decltype(component)>>() != nullptr;
    };
    EXPECT_TRUE(has("Effect/Coin", static_cast<Fx_Coin*>(nullptr)));
    EXPECT_TRUE(has("Effect/Fx_Coin_Balloon", static_cast<Fx_Coin_Balloon*>(nullptr)));
    EXPECT_TRUE(has("Effect/Fx_Twinkle", static_cast<SpriteFrameAnimation*>(nullptr)));
    EXPECT_TRUE(has("Effect/Tip", static_cast<Tip*>(nullptr)));
    EXPECT_TRUE(has("UI/Balloon", static_cast<Balloon*>(nullptr)));
    EXPECT_TRUE(has("UI/TipGainText", static_cast<TipGainText*>(nullptr)));
}

}  // namespace
}  // namespace pallamore::testing
