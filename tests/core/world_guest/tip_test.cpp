/*
 * Tests the two things a player taps for extra money, the kitchen's balloon and the tips lying on
 * a floor. The balloon tests tap through the template's button or the component and then read the
 * HUD double's gains, the wallet, the quest count and the coins thrown into the kitchen. The tip
 * tests place a tip with a known speed and step in frames of 1/32 s to follow its bounces,
 * blinking and removal. Handles tell when an object has been destroyed, which a plain pointer
 * could not.
 */
#include "core/world/tip.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/gamedata/resource_manager.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/managers/quest_manager.hpp"
#include "core/world/effects.hpp"
#include "engine/anim/animator.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "tests/core/world_guest/guest_test_support.hpp"

namespace pallamore::testing {
namespace {

// Links the two records made in SetUp(): the name "gold_per_tap_balloon" is given this uid, and
// the setting with the same uid holds the 100 gold.
constexpr std::uint32_t kBalloonSettingUid = 9500;

class BalloonTest : public GuestWorldTest {
  protected:
    // The game data comes first, since loading it replaces the whole document; the player's quest
    // is in place before the QuestManager is created, and the balloon comes last.
    void SetUp() override {
        MakePool([](MsgGameData& doc) {
            MsgUid id;
            id.uid = kBalloonSettingUid;
            id.str_uid = NullableString("gold_per_tap_balloon");
            doc.uids.push_back(id);
            MsgSetting setting;
            setting.uid = kBalloonSettingUid;
            setting.type = MsgSetting::DataType::Int;
            setting.v_int = 100;
            doc.settings.push_back(setting);
            doc.quests[0].type = MsgQuest::QuestType::Balloon_Tap_Count;
        });
        MsgUserQuest quest;
        quest.uid = uid::kQuest1;
        User().quests.push_back(quest);
        engine::GameObject::Create("Quests").AddComponent<QuestManager>();
        mKitchen = &engine::GameObject::Create("Kitchen");
        mBalloon = ResourceManager::instance().LoadAndInstantiate("UI/Balloon", mKitchen);
        ASSERT_NE(mBalloon, nullptr);
        mBalloon->SetLocalPosition({-2.29f, -0.28f, 0.0f});
        Step();
    }
    // Coins are thrown as siblings of the balloon, under the kitchen. Coins that are inactive are
    // left out, so the count is of those in flight.
    std::vector<engine::GameObject*> FlyingCoins() const {
        std::vector<engine::GameObject*> coins;
        for (engine::GameObject* child : mKitchen->Children()) {
            if (child->ActiveSelf() && child->GetComponent<Fx_Coin_Balloon>() != nullptr)
                coins.push_back(child);
        }
        return coins;
    }

    engine::GameObject* mKitchen = nullptr;
    engine::GameObject* mBalloon = nullptr;
};

// Two taps, one through the button and one straight on the component, must each pay 100 and throw
// three coins. The second follows a frame later, while the first three coins are still flying,
// hence six.
TEST_F(BalloonTest, EveryTapPaysThrowsThreeCoinsAndCountsTheQuest) {
    const std::uint64_t gold = UserDataManager::instance().userEnc()->Gold;
    mBalloon->GetComponent<engine::CanvasButton>()->Click();  // the template's touch area
    EXPECT_EQ(mBalloon->FindChild("Img")->GetComponent<engine::Animator>()->CurrentState(),
              "Click");
    auto coins = FlyingCoins();
    ASSERT_EQ(coins.size(), 3u);
    for (engine::GameObject* coin : coins) {
        // Balloon and coins share a parent, so local positions can be compared. This has to happen
        // before the next frame moves the coins.
        EXPECT_EQ(coin->LocalPosition(), mBalloon->LocalPosition());
        EXPECT_EQ(coin->LocalScale(), (engine::Vec3{0.5f, 0.5f, 0.5f}));
        const auto* fx = coin->GetComponent<Fx_Coin_Balloon>();
        EXPECT_GE(fx->SpeedX, -1.0f);
        EXPECT_LE(fx->SpeedX, 2.5f);
        EXPECT_GE(fx->SpeedY, 0.5f);
        EXPECT_LE(fx->SpeedY, 2.5f);
    }
    Step();
    mBalloon->GetComponent<Balloon>()->OnTouch();  // no limit, no cooldown
    EXPECT_EQ(FlyingCoins().size(), 6u);
    EXPECT_EQ(mHud.gains, (std::vector<std::uint64_t>{100, 100}));
    EXPECT_EQ(UserDataManager::instance().userEnc()->Gold, gold + 200);
    EXPECT_EQ(User().quests[0].complete_amount, 2u);
}

// The tap pays 100 in both cases; what differs is the tutorial. At TAP_BALLON it goes on to
// LAST_COMMENT, at TAP_SKILL_SWAP_BTN it ends without starting another step.
TEST_F(BalloonTest, TapDuringTheTutorialMovesOnOnlyAtItsOwnStep) {
    struct Case {
        TUTORIAL_STEP step;
        std::vector<TUTORIAL_STEP> moves;
        int finished;
    };
    for (const Case& c : {Case{TUTORIAL_STEP::TAP_BALLON, {TUTORIAL_STEP::LAST_COMMENT}, 0},
                          Case{TUTORIAL_STEP::TAP_SKILL_SWAP_BTN, {}, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.step));
        // The HUD double is shared by both cases, and finishing the tutorial switches it off, so
        // its state is set again for each.
        mHud.tutorialShowing = true;
        mHud.step = c.step;
        mHud.steps.clear();
        mHud.finished = 0;
        mHud.gains.clear();
        mBalloon->GetComponent<Balloon>()->OnTouch();
        EXPECT_EQ(mHud.steps, c.moves);
        EXPECT_EQ(mHud.finished, c.finished);
        EXPECT_EQ(mHud.gains, (std::vector<std::uint64_t>{100}));
    }
}

// A tip of 0.2 x 0.2 units on a floor at y -1.12 between walls at x -3.03 and 3.03.
class TipTest : public GuestWorldTest {
  protected:
    // A power of two, so adding up frames brings no rounding error; it is finer than kFrame
    // because bounces and the 0.1 s blink need it.
    static constexpr float kDt = 1.0f / 32.0f;

    // Each call makes a new floor and points mFloor at it, so children counted there belong to the
    // latest tip. The size is set before the Tip is added; half of it, 0.1, is the distance the
    // tip's centre keeps from floor and walls.
    Tip& MakeTip(engine::Vec3 at, float speedX, float speedY) {
        mFloor = &engine::GameObject::Create("Floor");
        auto& object = engine::GameObject::Create("Tip", mFloor);
        object.AddComponent<engine::CanvasImage>().SetSize({0.2f, 0.2f});
        object.SetLocalPosition(at);
        Tip& tip = object.AddComponent<Tip>();
        tip.SetSpeed(speedX, speedY);
        return tip;
    }
    // Seconds until `done` holds, in frames of kDt.
    float SecondsUntil(const std::function<bool()>& done) {
        int frames = 0;
        // The limit is 31.25 s. If the condition never holds, that is the value returned, and the
        // comparison with the expected time fails instead of the test hanging.
        while (!done() && frames < 1000) {
            Step(1, kDt);
            ++frames;
        }
        return static_cast<float>(frames) * kDt;
    }

    engine::GameObject* mFloor = nullptr;
};

// Each landing halves the speed: hitting the floor at 1.0 sends the tip up at 0.5, which is still
// a bounce, and hitting it at 0.5 gives 0.25, below the stop speed, so it rests there.
TEST_F(TipTest, BouncesWithHalfItsSpeedRestsBlinksAndGoes) {
    Tip& tip = MakeTip({0.0f, 0.0f, 0.0f}, 1.0f, 1.3f);
    engine::Handle<engine::GameObject> object(&tip.Owner());
    std::vector<float> bounceSpeeds;  // upward speed after each floor bounce
    float speedY = tip.SpeedY();
    while (!tip.IsStopped() && bounceSpeeds.size() < 20) {
        Step(1, kDt);
        // A bounce shows as a change from falling to rising between two frames. The check runs
        // after the step, so the last bounce, on which the tip stops, is recorded as well.
        if (speedY < 0.0f && tip.SpeedY() > 0.0f) {
            bounceSpeeds.push_back(tip.SpeedY());
            if (bounceSpeeds.size() == 1) {
                EXPECT_FLOAT_EQ(tip.SpeedX(), 0.5f);  // half of the horizontal speed kept
            }
        }
        speedY = tip.SpeedY();
    }
    ASSERT_TRUE(tip.IsStopped());
    ASSERT_GE(bounceSpeeds.size(), 2u);
    // It rests at the first bounce that leaves it slower than 0.4 upwards, not before.
    EXPECT_LT(bounceSpeeds.back(), Tip::kStopSpeed);
    for (std::size_t i = 0; i + 1 < bounceSpeeds.size(); ++i)
        EXPECT_GE(bounceSpeeds[i], Tip::kStopSpeed);
    const engine::Vec3 rest = tip.Owner().LocalPosition();
    EXPECT_FLOAT_EQ(rest.y, -1.12f + 0.1f);

    // Shown 0.75 s, hidden 0.1 s, shown 0.5625 s, ... removed 3 s after coming to rest.
    EXPECT_NEAR(SecondsUntil([&] { return !object->ActiveSelf(); }), 0.75f, kDt);
    EXPECT_NEAR(SecondsUntil([&] { return object->ActiveSelf(); }), 0.1f, kDt);
    // Each shown phase is three quarters of the one before: 0.75 * 0.75 = 0.5625.
    EXPECT_FLOAT_EQ(tip.BlinkInterval(), 0.5625f);
    EXPECT_EQ(object->LocalPosition().x, rest.x);
    // 0.85 s of the 3 s have gone by in the two phases above; both may have run over by part of a
    // frame, hence the wider tolerance.
    EXPECT_NEAR(SecondsUntil([&] { return !object; }), 3.0f - 0.85f, 2 * kDt);
}

// In one frame the tip moves from 2.9 by 4 / 32 = 0.125 to 3.025, past the 2.93 at which its edge
// touches the wall. It is put back to 2.93 and its speed of 4 becomes -3.2; the left wall mirrors
// this.
TEST_F(TipTest, WallsPutItBackWithEightyPercentOfItsSpeedReversed) {
    for (const float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        Tip& tip = MakeTip({2.9f * side, 0.0f, 0.0f}, 4.0f * side, 0.0f);
        Step(1, kDt);
        EXPECT_FLOAT_EQ(tip.Owner().LocalPosition().x, (3.03f - 0.1f) * side);
        EXPECT_FLOAT_EQ(tip.SpeedX(), -3.2f * side);
        tip.Owner().Destroy();
    }
}

TEST_F(TipTest, TapPaysOnceAndShowsTheRisingAmount) {
    // One amount fits into six digits and is written in full, the other has eight and is
    // shortened.
    for (const std::uint64_t amount : {1234ULL, 12345678ULL}) {
        SCOPED_TRACE(amount);
        mHud.gains.clear();
        Tip& tip = MakeTip({1.0f, -0.5f, 0.0f}, 1.0f, 1.3f);
        engine::Handle<engine::GameObject> object(&tip.Owner());
        tip.SetAmount(amount);
        tip.OnTap();
        // The tip still exists until the frame ends, so it must remember that it has been paid
        // out.
        tip.OnTap();  // a second tap in the same frame
        EXPECT_EQ(mHud.gains, (std::vector<std::uint64_t>{amount}));
        // The tip, not yet removed, and the text it has just added after itself.
        ASSERT_EQ(mFloor->ChildCount(), 2u);
        engine::GameObject* text = mFloor->Child(1);
        ASSERT_NE(text->GetComponent<TipGainText>(), nullptr);
        const std::string shown = text->GetComponent<engine::CanvasText>()->Text();
        if (amount == 1234)
            EXPECT_EQ(shown, "+1,234");
        else
            EXPECT_EQ(shown, "+" + Utils::ConvertToStringWithComma(amount, 6, false));
        EXPECT_NE(shown, "+12,345,678");  // above 6 digits it is shortened
        EXPECT_EQ(text->LocalPosition(), (engine::Vec3{1.0f, -0.5f, 0.0f}));

        engine::Handle<engine::GameObject> textHandle(text);
        Step(1, kDt);
        EXPECT_FALSE(object);
        EXPECT_EQ(text->LocalScale(), (engine::Vec3{0.01f, 0.01f, 0.01f}));
        float top = -0.5f;
        // The text removes itself at the end of its rise, so its height is read before each step
        // and the highest value kept. The bound of 1.0 ends the loop for a text that goes on
        // rising.
        while (textHandle && top < 1.0f) {
            top = std::max(top, textHandle->LocalPosition().y);
            Step(1, kDt);
        }
        EXPECT_FALSE(textHandle);
        EXPECT_NEAR(top, -0.3f, 1e-4f);  // up by 0.2
    }
}

}  // namespace
}  // namespace pallamore::testing
