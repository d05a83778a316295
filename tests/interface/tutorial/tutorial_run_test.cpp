// A new player's whole tutorial over the game scene, from a fresh data folder to the saved,
// finished tutorial: every step is advanced by the object that owns it (touches, the guest, the
// collect and menu buttons, the swap and skill buttons, the store's locate button, the world's
// build button, the build dialog's row and the balloon), and the menu panels and the chef dialogs
// are tapped as a player taps them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "core/world/guest.hpp"
#include "core/world/store.hpp"
#include "core/world/tip.hpp"
#include "engine/ui/camera.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "tests/interface/tutorial/game_fixture.hpp"

namespace pallamore {
namespace {

using S = TUTORIAL_STEP;

constexpr const char* kStoreRow = "UI Root/MenuPanel_Store/Panel/List/item index:";
constexpr const char* kChefFinish = "UI Root/MenuPanel_Chef/RootHire/RootSearchFinish";
constexpr const char* kChefInfo = "UI Root/MenuPanel_Chef/RootHire/RootSelectedChefInfo";

std::string PathOf(const engine::GameObject* object) {
    std::string path;
    for (; object != nullptr; object = object->Parent()) {
        path = path.empty() ? object->Name() : object->Name() + "/" + path;
    }
    return path;
}

class TutorialRun : public testing::GameFixture {
  protected:
    // Runs frames until the step is reached (at most `seconds` of frames).
    bool RunUntil(S step, double seconds = 30.0) {
        for (int i = 0; i < static_cast<int>(seconds * 30.0) && Step() != step; ++i) {
            Frames();
        }
        return Step() == step;
    }
    void Expect(S step) {
        ASSERT_EQ(static_cast<int>(Step()), static_cast<int>(step));
        shown.push_back(static_cast<int>(step));
        if (screenshots) {
            Shot("tutorial_run_" + std::to_string(static_cast<int>(step)));
        }
    }
    engine::GameObject* TutorialGuest() {
        for (engine::GameObject* root : mWorld->Roots()) {
            for (Guest* guest : root->GetComponentsInChildren<Guest>(false)) {
                if (guest->IsTutorial) {
                    return &guest->Owner();
                }
            }
        }
        return nullptr;
    }
    Store& FirstStore() {
        return *GameScene::Find()->GetStoreInfo(1, &GameDataManager::instance().regions().front());
    }
    std::uint32_t FoodLevel(std::string_view id) {
        const std::uint32_t uid = GameDataManager::instance().GetUidByString(id);
        for (const MsgUserFood& food : User().foods) {
            if (food.uid == uid) {
                return food.lev;
            }
        }
        return 0;
    }
    static std::string FoodButton(int row) {
        return "UI Root/MenuPanel_Food/Panel/List/item index:" + std::to_string(row) +
               "/RootInfo/Btn";
    }
    // Taps `path` until the tutorial leaves its step (at most 20 taps, each tap one frame).
    void TapUntilStepChanges(const std::string& path) {
        const S step = Step();
        for (int i = 0; i < 20 && Step() == step; ++i) {
            ASSERT_FALSE(Tap(path).blocked) << path;
            Frames();
        }
        ASSERT_NE(Step(), step) << path;
    }

    // The world object a projected step's arrow points at.
    const engine::GameObject* WorldTarget(S step) {
        switch (step) {
            case S::TAP_BUBBLE: {
                engine::GameObject* guest = TutorialGuest();
                return guest != nullptr ? guest->FindChild("Fx_Bubble/Bg") : nullptr;
            }
            case S::TAP_STORE_TO_LOCATE:
                return FirstStore().Owner().FindChild("BtnLocate");
            case S::TAP_BUILD_BTN:
                return Path("Canvas/Panel/ScrollRect/RectTransform/RootExpand/BtnExpand");
            case S::TAP_BALLON:
                return GameScene::Find()->GetBalloon();
            default:
                return nullptr;
        }
    }

    void PlayByTheArrow(const std::function<bool(S)>& onNewStep);

    bool screenshots = false;
    std::vector<int> shown;
};

TEST_F(TutorialRun, NewPlayerPlaysAllThirtyThreeStepsAndTheGameComesBack) {
    screenshots = true;
    Open();
    ASSERT_FALSE(User().tutorial_finished);
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_FALSE(Active("UI Root/TopBar/BtnFacebook"));
    EXPECT_FALSE(Active("UI Root/TopBar/BtnAd"));
    EXPECT_EQ(GameScene::Find()->GetBalloon(), nullptr) << "no balloon during the tutorial";

    Seconds(1.1);
    Expect(S::FIRST_COMMENT);
    TouchAnywhere();
    Expect(S::WAIT_FOR_GUEST);
    ASSERT_TRUE(RunUntil(S::GUEST_ENTERED)) << "the guest shows its order";
    Expect(S::GUEST_ENTERED);
    TouchAnywhere();
    Expect(S::WAIT_FOR_BUBBLE);
    ASSERT_TRUE(RunUntil(S::TAP_BUBBLE));
    Expect(S::TAP_BUBBLE);
    engine::GameObject* guest = TutorialGuest();
    ASSERT_NE(guest, nullptr);
    guest->GetComponent<Guest>()->OnTap();
    Expect(S::WAIT_FOR_GO_OUT);
    ASSERT_TRUE(RunUntil(S::TAP_COLLECT_BTN)) << "the guest leaves";
    Expect(S::TAP_COLLECT_BTN);
    Tap("UI Root/BottomMenu/RootMoney/BtnCollect");
    Expect(S::TAP_FOOD_MENU_1);
    Seconds(1.0);  // the game runs at this step: the coin shower lands as a player waits

    // The food panel: the first dish to level 5, and the panel closes itself.
    Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuFood");
    Frames(2);
    Expect(S::TAP_FOOD_UPGRADE);
    EXPECT_TRUE(Active("UI Root/MenuPanel_Food"));
    Wallet().Gold += 100'000'000;
    TapUntilStepChanges(FoodButton(0));
    EXPECT_EQ(FoodLevel("food.korean.1"), 5u);
    Expect(S::TAP_STORE_MENU);
    EXPECT_FALSE(Active("UI Root/MenuPanel_Food"));

    // The store panel: one level up from the first cell.
    Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuStore");
    Frames(2);
    Expect(S::TAP_STORE_UPGRADE);
    Tap(kStoreRow + std::string("0/BtnUpgrade"));
    Frames();
    EXPECT_EQ(User().stores.front().lev, 2u);
    Expect(S::TAP_FOOD_MENU_2);
    EXPECT_FALSE(Active("UI Root/MenuPanel_Store"));

    // The food panel again: the first dish to level 10, then the second dish learned.
    Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuFood");
    Frames(2);
    Expect(S::TAP_FOOD_UPGRADE2);
    Tap(FoodButton(1));
    EXPECT_EQ(FoodLevel("food.korean.2"), 0u) << "only the first dish at this step";
    TapUntilStepChanges(FoodButton(0));
    EXPECT_EQ(FoodLevel("food.korean.1"), 10u);
    Expect(S::TAP_FOOD_LEARN);
    Tap(FoodButton(1));
    Frames();
    EXPECT_EQ(FoodLevel("food.korean.2"), 1u);
    Expect(S::TAP_CHEF_MENU);
    EXPECT_FALSE(Active("UI Root/MenuPanel_Food"));

    // The chef panel: the second applicant, the negotiation at the top offer and its result.
    Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuChef");
    Frames(2);
    Expect(S::TAP_CHEF_TO_HIRE);
    auto& users = UserDataManager::instance();
    ASSERT_GE(users.GetAppliedChefList().size(), 2u) << "the applicants wait at this step";
    const MsgUserChef candidate = users.GetAppliedChefList()[1];
    Tap(kChefFinish + std::string("/RootChef/RootChef1/ChefImage"));
    EXPECT_EQ(Step(), S::TAP_CHEF_TO_HIRE) << "only the second applicant at this step";
    Tap(kChefFinish + std::string("/RootChef/RootChef2/ChefImage"));
    Frames(2);
    Expect(S::TAP_NEGOTIATE_BTN);
    Tap(kChefInfo + std::string("/BtnNego"));
    Frames(2);
    Expect(S::SLIDE_TO_MAX);
    engine::GameObject* nego = Dialog("Dialog_Nego");
    ASSERT_NE(nego, nullptr);
    const std::string negoPath = PathOf(nego);
    ASSERT_TRUE(engine::UiTesting::SetSlider(*mWorld, negoPath + "/Slider", 1.0f));
    Frames();
    Expect(S::TAP_NEGOTIATE_CONFIRM);
    Tap(negoPath + "/BtnOK");
    Expect(S::WAIT_FOR_NEGO_RESULT);
    ASSERT_TRUE(RunUntil(S::TAP_CHEF_LOCATE_BTN, 15.0)) << "the negotiation ends";
    Expect(S::TAP_CHEF_LOCATE_BTN);
    ASSERT_EQ(User().chefs.size(), 1u) << "the tutorial's negotiation always succeeds";
    EXPECT_EQ(User().chefs[0].uid, candidate.uid);
    engine::GameObject* result = Dialog("Dialog_Nego_Success");
    ASSERT_NE(result, nullptr);
    const std::string resultPath = PathOf(result);
    Tap(resultPath + "/BtnCancel");
    EXPECT_EQ(Step(), S::TAP_CHEF_LOCATE_BTN) << "only placing the chef goes on";
    Tap(resultPath + "/BtnOK");
    Frames();
    Expect(S::TAP_STORE_TO_LOCATE);
    EXPECT_FALSE(Active("UI Root/MenuPanel_Chef"));

    // The world's own buttons.
    engine::GameObject* locate = FirstStore().Owner().FindChild("BtnLocate");
    ASSERT_NE(locate, nullptr);
    Tap(PathOf(locate));
    Frames();
    Expect(S::TAP_BUILD_BTN);
    Tap("Canvas/Panel/ScrollRect/RectTransform/RootExpand/BtnExpand");
    Frames();
    Expect(S::TAP_BUILD_CONFIRM);
    // The build dialog's first row, built at once and the dialog closed.
    const std::size_t storesBefore = User().stores.size();
    Wallet().Gold += 100'000'000;
    ASSERT_NE(Dialog("Dialog_Build"), nullptr);
    // The row's button closes the dialog at once: the tapped object is gone afterwards.
    EXPECT_EQ(Tap("UI Root/RootDialog/Dialog_Build/Panel/List/item index:0/Btn").hitPath,
              "UI Root/RootDialog/Dialog_Build/Panel/List/item index:0/Btn");
    Frames(15);
    ASSERT_EQ(User().stores.size(), storesBefore + 1);
    EXPECT_EQ(Dialog("Dialog_Build"), nullptr) << "the build dialog closes";
    EXPECT_EQ(Dialog("Dialog_Share"), nullptr) << "no share offer during the tutorial";
    Expect(S::TAP_SKILL_SWAP_BTN);

    // The skill mode and the two skills.
    {
        const engine::TapResult swap = Tap("UI Root/BottomMenu/BtnSwap");
        ASSERT_FALSE(swap.blocked) << swap.hitPath << "\n" << engine::UiTesting::DumpTree(*mWorld);
    }
    Expect(S::TAP_SKILL_USE_BTN1);
    EXPECT_TRUE(Active("UI Root/BottomMenu/RootSkillBtn"));
    Tap("UI Root/BottomMenu/RootSkillBtn/BtnSkill2");
    EXPECT_EQ(Step(), S::TAP_SKILL_USE_BTN1) << "only the first skill button at this step";
    Tap("UI Root/BottomMenu/RootSkillBtn/BtnSkill1");
    Expect(S::TAP_SKILL_USE_BTN2);
    Tap("UI Root/BottomMenu/RootSkillBtn/BtnSkill2");
    Expect(S::TAP_SKILL_SWAP_BTN2);
    Tap("UI Root/BottomMenu/BtnSwap");
    Expect(S::EXPLAIN_SKILL_MENU);
    EXPECT_FALSE(Active("UI Root/BottomMenu/RootSkillBtn"));
    TouchAnywhere();
    Expect(S::EXPLAIN_QUEST_MENU);
    TouchAnywhere();
    Expect(S::TAP_BALLON);
    engine::GameObject* balloon = GameScene::Find()->GetBalloon();
    ASSERT_NE(balloon, nullptr) << "the step brings the balloon";
    balloon->GetComponent<Balloon>()->OnTouch();
    Frames();
    Expect(S::LAST_COMMENT);
    TouchAnywhere();
    Frames(2);

    // Finished and saved; the game is back.
    EXPECT_EQ(shown.size(), 32u) << "every step but the unused WAIT_FOR_COLLECT";
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_FALSE(Hud()->mIsTutorialShowing);
    EXPECT_TRUE(User().tutorial_finished);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_TRUE(Active("UI Root/TopBar/BtnFacebook"));
    EXPECT_TRUE(Active("UI Root/TopBar/BtnAd"));
    EXPECT_NE(Dialog("Dialog_Tutorial_Scroll"), nullptr) << "the swipe hint, once";
    EXPECT_TRUE(KobalGameProperty::Instance().GetBool("did_show_scroll_tutorial", false));
    Shot("tutorial_run_finished");

    // The next start reads the saved, finished tutorial: no overlay, the balloon, the badges.
    UserDataManager::instance().WaitForPendingSaves();
    mWorld.reset();
    auto& again = UserDataManager::instance();
    again.Init();
    again.WaitForPendingSaves();
    ASSERT_TRUE(again.user()->tutorial_finished) << "the finish was saved";
    Open();
    Frames(3);
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_NE(GameScene::Find()->GetBalloon(), nullptr) << "the world spawns its balloon";
    EXPECT_EQ(Dialog("Dialog_Tutorial_Scroll"), nullptr) << "the hint showed once";
    bool anyBadge = false;
    for (const char* badge :
         {"BtnMenuFood", "BtnMenuChef", "BtnMenuSkill", "BtnMenuStore", "BtnMenuQuest"}) {
        anyBadge =
            anyBadge || Active("UI Root/BottomMenu/RootMenuBtn/" + std::string(badge) + "/Badge");
    }
    EXPECT_TRUE(anyBadge) << "the badges show again";
    Shot("tutorial_run_next_start");
}

// A new player who only ever touches where the arrow points: each step's arrow must stand on the
// control the step waits for, and a tap (or, on the slider, a drag) at its tip must move the
// tutorial on. Steps without an arrow wait for a touch anywhere, or for the game itself.
// Plays the whole tutorial by touching only at the arrow's tip (or anywhere when a step shows
// only its text), checking at each step that the tip lies on the step's target. `onNewStep` runs
// once when a step first shows, before its touch; when it returns false the play stops there.
void TutorialRun::PlayByTheArrow(const std::function<bool(S)>& onNewStep) {
    const std::string chefFinish = kChefFinish;
    const std::string chefInfo = kChefInfo;
    // What a tap at the tip must land on, by step ("" for the world's own objects, which the
    // interface lets through to the world).
    const std::map<S, std::string> targets = {
        {S::TAP_BUBBLE, ""},
        {S::TAP_COLLECT_BTN, "UI Root/BottomMenu/RootMoney/BtnCollect"},
        {S::TAP_FOOD_MENU_1, "UI Root/BottomMenu/RootMenuBtn/BtnMenuFood"},
        {S::TAP_FOOD_UPGRADE, FoodButton(0)},
        {S::TAP_FOOD_UPGRADE2, FoodButton(0)},
        {S::TAP_STORE_MENU, "UI Root/BottomMenu/RootMenuBtn/BtnMenuStore"},
        {S::TAP_STORE_UPGRADE, kStoreRow + std::string("0/BtnUpgrade")},
        {S::TAP_FOOD_MENU_2, "UI Root/BottomMenu/RootMenuBtn/BtnMenuFood"},
        {S::TAP_FOOD_LEARN, FoodButton(1)},
        {S::TAP_CHEF_MENU, "UI Root/BottomMenu/RootMenuBtn/BtnMenuChef"},
        {S::TAP_CHEF_TO_HIRE, chefFinish + "/RootChef/RootChef2/ChefImage"},
        {S::TAP_NEGOTIATE_BTN, chefInfo + "/BtnNego"},
        {S::SLIDE_TO_MAX, "<nego>/Slider"},
        {S::TAP_NEGOTIATE_CONFIRM, "<nego>/BtnOK"},
        {S::TAP_CHEF_LOCATE_BTN, "<result>/BtnOK"},
        {S::TAP_STORE_TO_LOCATE, ""},
        {S::TAP_BUILD_BTN, ""},
        {S::TAP_BUILD_CONFIRM, "UI Root/RootDialog/Dialog_Build/Panel/List/item index:0/Btn"},
        {S::TAP_SKILL_SWAP_BTN, "UI Root/BottomMenu/BtnSwap"},
        {S::TAP_SKILL_USE_BTN1, "UI Root/BottomMenu/RootSkillBtn/BtnSkill1"},
        {S::TAP_SKILL_USE_BTN2, "UI Root/BottomMenu/RootSkillBtn/BtnSkill2"},
        {S::TAP_SKILL_SWAP_BTN2, "UI Root/BottomMenu/BtnSwap"},
        {S::EXPLAIN_SKILL_MENU, "UI Root/BottomMenu/RootMenuBtn/BtnMenuSkill"},
        {S::EXPLAIN_QUEST_MENU, "UI Root/BottomMenu/RootMenuBtn/BtnMenuQuest"},
        {S::TAP_BALLON, ""},
    };
    auto dialogPath = [this](std::string_view name) {
        for (engine::GameObject* child : DialogRoot()->Children()) {
            if (!child->IsDestroyPending() && child->Name() == name) {
                return PathOf(child);
            }
        }
        return std::string("<no ") + std::string(name) + ">";
    };
    auto resolve = [&](std::string path) {
        for (const auto& [key, name] :
             {std::pair{"<nego>", "Dialog_Nego"}, std::pair{"<result>", "Dialog_Nego_Success"}}) {
            if (path.rfind(key, 0) == 0) {
                path = dialogPath(name) + path.substr(std::string_view(key).size());
            }
        }
        return path;
    };
    auto isUnder = [this](const std::string& hit, const std::string& target) {
        engine::GameObject* hitObject = mWorld->FindPath(hit);
        engine::GameObject* targetObject = mWorld->FindPath(target);
        return hitObject != nullptr && targetObject != nullptr &&
               (hitObject == targetObject || hitObject->IsChildOf(*targetObject));
    };

    Open();
    Seconds(1.1);
    std::set<S> seen;
    std::map<S, int> touchesAt;
    // Two minutes of play at most; no step takes more than a dozen touches (the dish levels).
    for (int frames = 0; Overlay() != nullptr && frames < 120 * 30; ++frames) {
        const S step = Step();
        ASSERT_LE(touchesAt[step], 12)
            << "step " << static_cast<int>(step) << " does not move on from touches at its arrow";
        if (seen.insert(step).second) {
            Shot("tutorial_taps_" + std::to_string(static_cast<int>(step)));
            if (onNewStep && (!onNewStep(step) || ::testing::Test::HasFatalFailure())) {
                return;
            }
        }
        const bool arrow = Active("UI Root/Tutorial/Arrow");
        const auto tip = engine::UiTesting::ScreenPoint(*mWorld, "UI Root/Tutorial/Arrow");
        const auto target = targets.find(step);
        if (!arrow) {
            ASSERT_EQ(target, targets.end()) << "no arrow at step " << static_cast<int>(step);
            if (Active("UI Root/Tutorial/TextBox") && step != S::WAIT_FOR_NEGO_RESULT) {
                TouchAnywhere();
                ++touchesAt[step];
            } else {
                Frames();  // the game plays this step itself
            }
            continue;
        }
        ASSERT_NE(target, targets.end()) << "an arrow at step " << static_cast<int>(step);
        ASSERT_TRUE(tip.has_value());
        const std::string wanted = resolve(target->second);
        const std::string hit = engine::UiTesting::HitPathAt(*mWorld, *tip);
        if (wanted.empty()) {
            EXPECT_EQ(hit, "") << "step " << static_cast<int>(step) << ": the world's own control "
                               << "is under the interface at the arrow's tip";
            // And the tip is on the world object the step names, not beside it.
            const engine::GameObject* object = WorldTarget(step);
            ASSERT_NE(object, nullptr) << static_cast<int>(step);
            const auto* rect = object->GetComponent<engine::CanvasRect>();
            ASSERT_NE(rect, nullptr) << object->Name();
            const engine::RectF area = rect->ScreenRect(engine::Camera::WorldView(*mWorld));
            EXPECT_TRUE(tip->x >= area.x && tip->x <= area.x + area.width && tip->y >= area.y &&
                        tip->y <= area.y + area.height)
                << "step " << static_cast<int>(step) << ": the tip (" << tip->x << ", " << tip->y
                << ") is off " << object->Name() << " (" << area.x << ", " << area.y << ", "
                << area.width << " x " << area.height << ")";
        } else {
            EXPECT_TRUE(isUnder(hit, wanted))
                << "step " << static_cast<int>(step) << ": the arrow's tip (" << tip->x << ", "
                << tip->y << ") is on \"" << hit << "\", not on \"" << wanted << "\"";
        }
        if (step == S::SLIDE_TO_MAX) {
            // From the tip all the way to the right end of the slider.
            const engine::Vec2 end{tip->x + 720.0f, tip->y};
            engine::UiTesting::Drag(*mWorld, *tip, end, 10);
            engine::UiTesting::Release(*mWorld, end);
        } else {
            engine::UiTesting::TapPoint(*mWorld, *tip);
        }
        ++touchesAt[step];
    }
    EXPECT_EQ(Overlay(), nullptr) << "the tutorial ends";
    EXPECT_TRUE(User().tutorial_finished);
    EXPECT_EQ(seen.size(), 32u) << "every step but the unused WAIT_FOR_COLLECT";
    EXPECT_EQ(User().chefs.size(), 1u);
    EXPECT_EQ(User().stores.size(), 2u);
}

TEST_F(TutorialRun, ANewPlayerFinishesItByTouchingOnlyWhereTheArrowPoints) {
    PlayByTheArrow([](S) { return true; });
}

// The quit dialog opened by the back key and cancelled, at every step: by the back key at even
// steps, by its cancel button at odd ones. The step comes back as it was (its panel, its dialogs,
// its arrow and its time) and is still played by a touch at the arrow.
TEST_F(TutorialRun, TheQuitDialogCancelledAtAnyStepLeavesTheStepAsItWas) {
    auto shownState = [this]() {
        std::string state = "step " + std::to_string(static_cast<int>(Step()));
        for (engine::GameObject* child : DialogRoot()->Children()) {
            if (!child->IsDestroyPending()) {
                state += ", dialog " + child->Name();
            }
        }
        for (engine::GameObject* child : Path("UI Root")->Children()) {
            if (child->Name().rfind("MenuPanel_", 0) == 0 && child->ActiveSelf()) {
                state += ", panel " + child->Name();
            }
        }
        state += Active("UI Root/Tutorial/TextBox") ? ", text" : "";
        state += Active("UI Root/Tutorial/Arrow") ? ", arrow" : "";
        state += engine::Time::TimeScale() == 0.0f ? ", stopped" : ", runs";
        return state;
    };
    auto arrowTip = [this]() {
        return engine::UiTesting::ScreenPoint(*mWorld, "UI Root/Tutorial/Arrow")
            .value_or(engine::Vec2{});
    };
    PlayByTheArrow([&](S step) -> bool {
        const std::string before = shownState();
        const engine::Vec2 tip = arrowTip();
        const bool quitOpens = Dialog("Dialog") == nullptr;
        Back();
        Frames();
        if (quitOpens) {
            if (Dialog("Dialog_Select3") == nullptr) {
                ADD_FAILURE() << before << ": no quit dialog";
                return false;
            }
            EXPECT_FALSE(Active("UI Root/Tutorial")) << before;
            if (static_cast<int>(step) % 2 == 0) {
                Back();
            } else {
                Tap("UI Root/RootDialog/Dialog_Select3/BtnCancel");
            }
            Frames(2);
        }
        EXPECT_EQ(shownState(), before);
        // The arrow bobs by a few pixels; it is not moved onto another control.
        const engine::Vec2 after = arrowTip();
        EXPECT_LT(std::abs(after.x - tip.x) + std::abs(after.y - tip.y), 40.0f)
            << before << ": the arrow moved from (" << tip.x << ", " << tip.y << ") to (" << after.x
            << ", " << after.y << ")";
        return true;
    });
}

// Quitting by the quit dialog at a step after the tutorial has spent gold (dishes, the store, the
// hire, the build, a skill): the next start is a new player's again, from the first step, with
// nothing of the left tutorial kept or doubled.
TEST_F(TutorialRun, QuittingAtAnyLaterStepStartsANewPlayerAgain) {
    const std::uint64_t gold = Wallet().Gold;
    const std::uint64_t gems = Wallet().Gem;
    const S quitAt[] = {S::TAP_FOOD_UPGRADE2,  S::TAP_CHEF_MENU,       S::TAP_STORE_TO_LOCATE,
                        S::TAP_SKILL_SWAP_BTN, S::TAP_SKILL_SWAP_BTN2, S::LAST_COMMENT};
    int quitsSoFar = 0;
    for (const S last : quitAt) {
        SCOPED_TRACE(static_cast<int>(last));
        bool reached = false;
        PlayByTheArrow([&](S step) {
            reached = step == last;
            return !reached;
        });
        ASSERT_TRUE(reached);
        Back();
        Frames();
        Tap("UI Root/RootDialog/Dialog_Select3/Btn2");
        Frames(2);
        ASSERT_EQ(quits, ++quitsSoFar);
        UserDataManager::instance().WaitForPendingSaves();
        mWorld.reset();
        UserDataManager::instance().Init();
        UserDataManager::instance().WaitForPendingSaves();
        EXPECT_FALSE(User().tutorial_finished);
        EXPECT_EQ(Wallet().Gold, gold);
        EXPECT_EQ(Wallet().Gem, gems);
        EXPECT_TRUE(User().chefs.empty());
        EXPECT_EQ(User().applied_chefs.size(), 3u);
        ASSERT_EQ(User().stores.size(), 1u);
        EXPECT_EQ(User().stores[0].lev, 1u);
        EXPECT_EQ(User().foods.size(), 1u);
        EXPECT_EQ(FoodLevel("food.korean.1"), 1u);
    }
}
TEST_F(TutorialRun, TouchInTheFirstSecondWaitsForTheFirstText) {
    Open();
    Seconds(0.3);
    TouchAnywhere();
    Seconds(0.3);
    EXPECT_EQ(Step(), S::FIRST_COMMENT) << "touches wait for the first text";
    EXPECT_EQ(TutorialGuest(), nullptr);
    Seconds(0.6);
    EXPECT_EQ(Text("UI Root/Tutorial/TextBox/Txt"), StringTable::Get("str.tutorial.1"));
    TouchAnywhere();
    EXPECT_EQ(Step(), S::WAIT_FOR_GUEST);
    Seconds(1.0);
    int guests = 0;
    for (engine::GameObject* root : mWorld->Roots()) {
        for (Guest* g : root->GetComponentsInChildren<Guest>(false)) {
            guests += g->IsTutorial ? 1 : 0;
        }
    }
    EXPECT_EQ(guests, 1);
}

TEST_F(TutorialRun, QuittingMidTutorialStartsItAgainAtTheFirstStep) {
    Open();
    Seconds(1.1);
    TouchAnywhere();
    ASSERT_TRUE(RunUntil(S::GUEST_ENTERED));
    // Back key: the overlay goes and the quit dialog opens; a second back key brings both back.
    Back();
    Frames();
    EXPECT_FALSE(Active("UI Root/Tutorial"));
    ASSERT_NE(Dialog("Dialog_Select3"), nullptr);
    Back();
    Frames();
    EXPECT_TRUE(Active("UI Root/Tutorial"));
    EXPECT_EQ(Dialog("Dialog_Select3"), nullptr);
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f) << "the paused step stays paused";
    // Cancelling the quit dialog with its button also brings the overlay and its time back.
    Back();
    Frames();
    Tap("UI Root/RootDialog/Dialog_Select3/BtnCancel");
    Frames(2);
    EXPECT_TRUE(Active("UI Root/Tutorial")) << "not left hidden";
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    // Quitting: nothing of the tutorial was saved.
    Back();
    Frames();
    Tap("UI Root/RootDialog/Dialog_Select3/Btn2");
    Frames(2);
    EXPECT_GE(quits, 1);
    UserDataManager::instance().WaitForPendingSaves();
    mWorld.reset();
    UserDataManager::instance().Init();
    UserDataManager::instance().WaitForPendingSaves();
    EXPECT_FALSE(User().tutorial_finished);
    Open();
    Seconds(1.1);
    EXPECT_EQ(Step(), S::FIRST_COMMENT);
    EXPECT_EQ(Text("UI Root/Tutorial/TextBox/Txt"), StringTable::Get("str.tutorial.1"));
}

}  // namespace
}  // namespace pallamore
