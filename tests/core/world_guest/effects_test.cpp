/*
 * Runs the visual effects of the world in small fixed time steps and checks where coins land, how
 * colours and fills change, and when effects hide, remove or restart themselves. The tests share
 * the guest world fixture, whose Step advances the scene by a number of frames; without a given
 * frame time each one lasts 0.125 s. Loops that wait for an effect to end have a frame limit, so
 * an effect that never ends fails a check instead of hanging the run.
 */
#include "core/world/effects.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/world/object_pool_manager.hpp"
#include "engine/anim/animator.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "engine/ui/sprite.hpp"
#include "tests/core/world_guest/guest_test_support.hpp"

namespace pallamore::testing {
namespace {

using EffectsTest = GuestWorldTest;
using Type = ObjectPoolManager::ObjectType;

TEST_F(EffectsTest, ShowerCoinFliesToTheCounterAndLeavesATwinkleNearby) {
    // Also while the game is stopped: a paused step must not leave the coins in the air.
    mScene.Clock().SetTimeScale(0.0f);
    // The pool has to be made before its shared instance is used below.
    MakePool();
    auto& root = engine::GameObject::Create("CoinRoot");
    engine::GameObject* coin = ObjectPoolManager::instance->GetReusableObject(Type::Coin);
    ASSERT_NE(coin, nullptr);
    coin->SetParent(&root, false);
    // Set after the parent, so the start is relative to the root. From (360, 654) to the counter
    // at (0, -471) the coin goes 360 across and 1125 down, which gives the distance used below.
    coin->SetLocalPosition({360.0f, 654.0f, 0.0f});
    auto* fx = coin->GetComponent<Fx_Coin>();
    ASSERT_NE(fx, nullptr);
    fx->Reset();
    fx->ShowFx = true;

    constexpr float kDt = 1.0f / 60.0f;
    int frames = 0;
    engine::Vec3 last = coin->LocalPosition();
    while (coin->ActiveSelf() && frames < 600) {
        // Taken before the step, so it ends as the last place seen while the coin was still
        // active. That can be one frame short of the counter, hence the tolerance of 1500 / 60 =
        // 25 units.
        last = coin->LocalPosition();
        Step(1, kDt);
        ++frames;
    }
    // About 1181 units at 1500 units per second.
    EXPECT_NEAR(static_cast<float>(frames) * kDt, 0.787f, 2.0f * kDt);
    EXPECT_NEAR(last.x, 0.0f, 1500.0f * kDt);
    EXPECT_NEAR(last.y, -471.0f, 1500.0f * kDt);

    engine::GameObject* twinkle = nullptr;
    for (engine::GameObject* child : root.Children()) {
        if (child->ActiveSelf() && child->GetComponent<SpriteFrameAnimation>() != nullptr)
            twinkle = child;
    }
    ASSERT_NE(twinkle, nullptr);
    EXPECT_LE(std::fabs(twinkle->LocalPosition().x - last.x), 60.0f);
    EXPECT_LE(std::fabs(twinkle->LocalPosition().y - last.y), 60.0f);
    Step(30, 0.05f);  // its frames run once, then it hides itself for the pool
    EXPECT_FALSE(twinkle->ActiveSelf());
}

// A balloon coin rises, falls and stops only while falling at or below -1.11, then twinkles
// and goes back to the pool.
TEST_F(EffectsTest, BalloonCoinLandsWhenFallingPastTheGround) {
    // The second start is already below the ground line. Height alone would stop that coin at
    // once; it must still rise first and land only on its way down.
    for (const float startY : {0.0f, -2.0f}) {
        SCOPED_TRACE(startY);
        auto& kitchen = engine::GameObject::Create("Kitchen");
        engine::GameObject* coin = Instantiate("Effect/Fx_Coin_Balloon", &kitchen);
        ASSERT_NE(coin, nullptr);
        coin->SetLocalPosition({0.0f, startY, 0.0f});
        auto* fx = coin->GetComponent<Fx_Coin_Balloon>();
        fx->SpeedX = 1.0f;
        fx->SpeedY = 2.5f;
        float top = startY;
        int frames = 0;
        while (fx->IsMoving() && frames < 200) {
            Step(1, 1.0f / 30.0f);
            top = std::max(top, coin->LocalPosition().y);
            ++frames;
        }
        ASSERT_FALSE(fx->IsMoving());
        EXPECT_GT(top, startY + 0.2f);  // it went up first
        EXPECT_LE(coin->LocalPosition().y, Fx_Coin_Balloon::kGround);
        EXPECT_LT(fx->SpeedY, 0.0f);
        const engine::Vec3 landed = coin->LocalPosition();
        EXPECT_EQ(coin->GetComponent<engine::Animator>()->CurrentState(), "Twinkle");
        Step(5, 1.0f / 30.0f);
        EXPECT_EQ(coin->LocalPosition(), landed);  // stays where it landed
        ASSERT_TRUE(StepUntil([&] { return !coin->ActiveSelf(); }, 20));
    }
}

TEST_F(EffectsTest, SkillCoinDipsThenSettlesAboveItsStart) {
    auto& object = engine::GameObject::Create("Coin");
    object.SetLocalPosition({0.0f, 1.0f, 0.0f});
    auto& coin = object.AddComponent<Fx_Coin_Skill>();
    float lowest = 1.0f;
    for (int i = 0; i < 60; ++i) {
        Step(1, 1.0f / 30.0f);
        lowest = std::min(lowest, object.LocalPosition().y);
    }
    EXPECT_LT(lowest, 1.0f);
    // The resting height is 0.48 above the start at 1.0, reached well within the 60 frames, which
    // make 2 s.
    EXPECT_FLOAT_EQ(object.LocalPosition().y, 1.48f);
    coin.Hide();
    EXPECT_FALSE(object.ActiveSelf());
    EXPECT_FALSE(coin.IsActive());
    // No step follows: switching the object on must itself put the coin back at its start and make
    // it active.
    object.SetActive(true);  // starts over from its start
    EXPECT_FLOAT_EQ(object.LocalPosition().y, 1.0f);
    EXPECT_TRUE(coin.IsActive());
}

// The negotiation bar: fill per frame and the frames on which the end is reported.
struct NegoRun {
    // Fill and step share an index, one entry per frame, both read after the scene has stepped.
    std::vector<float> fills;
    std::vector<int> steps;
    // Index of the frame that first reported the end, or -1 while none has.
    int firstEnd = -1;
};

NegoRun RunNego(engine::World& scene, bool succ) {
    auto& object = engine::GameObject::Create("Nego");
    auto& progress = engine::GameObject::Create("Progress", &object);
    auto& bar = progress.AddComponent<engine::Sprite>();
    bar.SetFillAmount(0.0f);
    auto& nego = object.AddComponent<Fx_NegoProgress>();
    NegoRun run;
    int frame = 0;
    nego.OnAnimationEnd = [&] {
        if (run.firstEnd < 0)
            run.firstEnd = frame;
    };
    nego.StartAnim(succ);
    // The callback reads this same counter. The loop still records the frame that reports the end
    // and then stops, so the last entry of both lists belongs to that frame.
    for (frame = 0; frame < 3000 && run.firstEnd < 0; ++frame) {
        scene.Step(1.0 / 30.0);
        run.fills.push_back(bar.FillAmount());
        run.steps.push_back(nego.Step());
    }
    object.Destroy();
    return run;
}

TEST_F(EffectsTest, NegotiationBarRisesFallsBackAndEndsFullOrEmpty) {
    for (const bool succ : {true, false}) {
        SCOPED_TRACE(succ);
        const NegoRun run = RunNego(mScene, succ);
        ASSERT_GE(run.firstEnd, 0);
        // Peak of the first rise, low of the fall back, peak of the second rise.
        float peak1 = 0.0f, low = 1.0f, peak2 = 0.0f;
        for (std::size_t i = 0; i < run.fills.size(); ++i) {
            // The step is read after the frame, so the frame that reaches the peak may already
            // show the next step. With steps 0, 0, 1 the third fill still counts towards the first
            // rise. The low below is taken in the same way.
            if (run.steps[i] == 0 || (run.steps[i] == 1 && run.steps[i - 1] == 0))
                peak1 = std::max(peak1, run.fills[i]);
            if (run.steps[i] == 1 || (run.steps[i] == 2 && run.steps[i - 1] == 1))
                low = std::min(low, run.fills[i]);
            // Step 3 is included because a failed run may show its highest fill in the frame that
            // moves on from step 2; the emptied bar cannot raise a maximum.
            if (run.steps[i] >= 2)
                peak2 = std::max(peak2, run.fills[i]);
        }
        EXPECT_GE(peak1, 0.95f);
        EXPECT_LT(peak1, 1.0f);
        EXPECT_LE(low, 0.75f);
        EXPECT_GT(low, 0.7f);
        if (succ) {
            EXPECT_EQ(run.fills.back(), 1.0f);
            EXPECT_EQ(run.steps.back(), 2);
        } else {
            EXPECT_GE(peak2, 0.99f);
            EXPECT_EQ(run.fills.back(), 0.0f);
            EXPECT_EQ(run.steps.back(), 3);
        }
        // Nothing reported before the end itself.
        EXPECT_EQ(run.firstEnd, static_cast<int>(run.fills.size()) - 1);
    }
}

TEST_F(EffectsTest, FadeColorEndsOnItsTargetAndRemovesItself) {
    const engine::Color from{200, 0, 0, 128};
    const engine::Color to{0, 100, 200, 64};
    for (const float duration : {0.3f, 0.0f}) {
        SCOPED_TRACE(duration);
        auto& object = engine::GameObject::Create("Bg");
        auto& image = object.AddComponent<engine::CanvasImage>();
        auto& fade = object.AddComponent<FadeColor>();
        fade.Img = &image;
        fade.FromColor = from;
        fade.ToColor = to;
        fade.Duration = duration;
        fade.StartFade();
        EXPECT_EQ(image.GetColor(), from);
        int frames = 0;
        // The fade removes its own component at the end, so the loop asks the object for it and no
        // longer uses the reference.
        while (object.GetComponent<FadeColor>() != nullptr && frames < 100) {
            Step(1, 0.0625f);
            ++frames;
            if (object.GetComponent<FadeColor>() != nullptr) {
                EXPECT_EQ(image.GetColor().a, 255);  // opaque during the fade
                EXPECT_LT(image.GetColor().r, from.r);
            }
        }
        EXPECT_EQ(image.GetColor(), to);
        // 0.3 / 0.0625 is 4.8, so the fifth frame ends the fade. A duration of zero still needs
        // one step.
        EXPECT_EQ(frames, duration > 0.0f ? 5 : 1);  // 0.3 s in 1/16 s frames
    }
}

TEST_F(EffectsTest, BlinkColorFadesAndRepeatsOrDestroysItsObject) {
    // The handle turns false once its object is destroyed, which lets the test ask about the
    // object after the blink has ended.
    auto make = [](bool repeat) -> std::pair<engine::Handle<engine::GameObject>, BlinkColor*> {
        auto& object = engine::GameObject::Create("Btn");
        auto& image = object.AddComponent<engine::CanvasImage>();
        image.SetColor(engine::colors::kWhite);
        auto& blink = object.AddComponent<BlinkColor>();
        blink.Interval = 0.25f;
        blink.FromColor = engine::colors::kWhite;
        blink.ToColor = engine::colors::kRed;
        blink.Repeat = repeat;
        return {engine::Handle<engine::GameObject>(&object), &blink};
    };
    auto color = [](const engine::Handle<engine::GameObject>& o) {
        return o->GetComponent<engine::CanvasImage>()->GetColor();
    };
    auto [once, onceBlink] = make(false);
    auto [repeat, repeatBlink] = make(true);
    onceBlink->StartAnim();
    repeatBlink->StartAnim();
    // Half of the 0.25 s interval: green is on its way from 255 in white to 0 in red.
    Step(1);
    EXPECT_LT(color(once).g, 255);
    EXPECT_GT(color(once).g, 0);
    Step(1);  // 0.25 s: the single blink is over
    EXPECT_FALSE(once);
    ASSERT_TRUE(repeat);
    EXPECT_EQ(color(repeat), engine::colors::kRed);
    Step(1);
    EXPECT_GT(color(repeat).g, 0);  // on its way back
    Step(1);
    EXPECT_EQ(color(repeat), engine::colors::kWhite);

    // Stopping with false keeps the object and leaves no call waiting; stopping with true destroys
    // it, even though the blink was already stopped.
    repeatBlink->Stop(false);
    Step(8);
    EXPECT_TRUE(repeat);
    EXPECT_FALSE(repeatBlink->IsAnyCallPending());
    repeatBlink->Stop(true);
    Step();
    EXPECT_FALSE(repeat);
}

TEST_F(EffectsTest, SelfRemovalAfterItsDelay) {
    auto& doomed = engine::GameObject::Create("Doomed");
    doomed.AddComponent<DestroyMySelf>().DestroyTime = 0.5f;
    engine::Handle<engine::GameObject> doomedHandle(&doomed);
    auto& blip = engine::GameObject::Create("Blip");
    // Switched off while the component is added, so the delay is already set when activation
    // starts the count.
    blip.SetActive(false);
    blip.AddComponent<DeactiveMySelf>().Delay = 0.5f;
    blip.SetActive(true);

    Step(3);  // 0.375 s
    EXPECT_TRUE(doomedHandle);
    blip.SetActive(false);  // switched off early and on again: a fresh 0.5 s
    blip.SetActive(true);
    // 0.625 s in all, but only 0.25 s since the second activation. Had the first count gone on,
    // the object would be off by now.
    Step(2);  // 0.625 s
    EXPECT_FALSE(doomedHandle);
    EXPECT_TRUE(blip.ActiveSelf());
    Step(2);
    EXPECT_FALSE(blip.ActiveSelf());
}

TEST_F(EffectsTest, SpriteFrameAnimationBackwardsOnceOnRealTime) {
    auto& object = engine::GameObject::Create("Anim");
    object.AddComponent<engine::CanvasImage>();
    auto& anim = object.AddComponent<SpriteFrameAnimation>();
    // The sign gives the direction and the size the speed: 20 frames per second backwards, or 0.05
    // s for each picture.
    anim.framerate = -20;
    anim.loop = false;
    anim.frames = {"f0", "f1", "f2", "f3"};
    mScene.Clock().SetTimeScale(0.0f);  // real time runs on

    std::vector<std::string> shown;
    std::vector<double> at;
    for (int i = 0; i < 60 && anim.isPlaying(); ++i) {
        mScene.Step(0.01);
        // Notes a picture only when it changes, with the real time at which it was first seen.
        if (shown.empty() || shown.back() != anim.ShownFrame()) {
            shown.push_back(anim.ShownFrame());
            at.push_back(mScene.Clock().RealTime());
        }
    }
    EXPECT_FALSE(anim.isPlaying());
    EXPECT_EQ(shown, (std::vector<std::string>{"f3", "f2", "f1", "f0"}));
    for (std::size_t i = 1; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], 0.05 - 1e-9);
        // Changes are seen only on the 0.01 s steps, so a gap may come out a little longer than
        // 0.05 s but not shorter.
        EXPECT_LT(at[i] - at[i - 1], 0.07);
    }
    EXPECT_EQ(object.GetComponent<engine::CanvasImage>()->SpritePath(), "f0");

    anim.Play();  // a stopped one-shot starts over from its first frame
    EXPECT_TRUE(anim.isPlaying());
    EXPECT_EQ(anim.ShownFrame(), "f3");
}

}  // namespace
}  // namespace pallamore::testing
