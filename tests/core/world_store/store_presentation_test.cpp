/*
 * Checks what a restaurant shows the player: labels, till colour, chef model, animation, skill
 * effects and the controls for placing a chef. A test edits the player's records, calls Build to
 * instantiate the layout and bind the records, then reads named child objects back by path. Later
 * changes go through store calls such as SetChef, ShowSkillEffect and SetChefLocateMode, and the
 * same children are read again. The last test skips Build and loads the layouts directly.
 */
#include <gtest/gtest.h>

#include "tests/core/world_store/store_test_support.hpp"

namespace pallamore::store_testing {
namespace {

using PresentationTest = StoreTest;

// A missing object and a missing label give the same marker text, so a wrong path fails the
// comparison with a readable message instead of dereferencing null.
std::string Text(engine::GameObject* object) {
    auto* label = object != nullptr ? object->GetComponent<engine::CanvasText>() : nullptr;
    return label != nullptr ? label->Text() : "<no label>";
}

TEST_F(PresentationTest, LabelsShowFloorLevelTillAndProgress) {
    UserStore().total_sales_count = 4;
    User().stored_gold[0] = 1200;
    Store& store = Build();
    EXPECT_EQ(Text(Child(store, "RootInfo/Floor")), "1F");
    EXPECT_EQ(Text(Child(store, "RootInfo/Level")), "Lv.1");
    EXPECT_EQ(Text(Child(store, "Money")), "1,200");
    auto* bar = Child(store, "RootInfo/Progress")->GetComponent<engine::CanvasImage>();
    // The fill is sales over the level's required_sales: 4 / 10 = 0.4.
    EXPECT_FLOAT_EQ(bar->FillAmount(), 0.4f);

    UserStore().lev = 3;  // the last level
    // The record still holds 4 sales here. At the last level there is nothing left to reach, so
    // the bar shows full instead of 0.4.
    store.SetStoreInfo(UserStore());
    EXPECT_EQ(Text(Child(store, "RootInfo/Level")), "Lv.3");
    EXPECT_FLOAT_EQ(bar->FillAmount(), 1.0f);
}

TEST_F(PresentationTest, CapacityChefRaisesTheTillAndLeavingKeepsTheGoldInRed) {
    UserStore().lev = 3;  // till of 1,000
    User().stored_gold[0] = 1200;
    MsgUserChef& chef = AddChef(uid::kChefCapacity);
    Store& store = Build(&chef);
    auto* label = Child(store, "Money")->GetComponent<engine::CanvasText>();
    // The chef's skill value of 0.5 is a share added to the till: 1,000 * 1.5 = 1,500. The 1,200
    // gold fits under that, so the label stays white.
    EXPECT_EQ(store.GoldCapacity(), 1500u);
    EXPECT_EQ(label->GetColor(), engine::colors::kWhite);
    // Assigning a chef also writes the restaurant's floor and region into the chef's own record;
    // removing the chef sets both back to 0.
    EXPECT_EQ(chef.floor, 1u);
    EXPECT_EQ(chef.region, 1001u);

    // Capacity drops to 1,000 at once, but the 1,200 gold already earned is not cut down to it.
    // The red label marks a till above its capacity.
    store.SetChef(nullptr);
    EXPECT_EQ(store.GoldCapacity(), 1000u);
    EXPECT_EQ(store.StoredGold(), 1200u);
    EXPECT_EQ(label->GetColor(), engine::colors::kRed);
    EXPECT_EQ(chef.floor, 0u);
    EXPECT_EQ(chef.region, 0u);
    EXPECT_EQ(store.ChefObject(), nullptr);
    EXPECT_TRUE(Shown(store, "TxtBox"));
}

TEST_F(PresentationTest, ChefModelShowsLevelAndGradeMarks) {
    // Star1 is on in every case, so the table lists only the other two marks. A star value of 0
    // shows all three, just as 3 does.
    const struct {
        std::uint32_t star;
        bool star2;
        bool star3;
    } kCases[] = {{1, false, false}, {2, true, false}, {3, true, true}, {0, true, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE("star " + std::to_string(c.star));
        // Each case gets a new world and player by running the fixture's own pair by hand. The
        // order leaves the fixture set up at the end of the loop, ready for the framework's final
        // TearDown.
        TearDown();
        SetUp();
        MsgUserChef& chef = AddChef(uid::kChefPlain, c.star, 3);
        Store& store = Build(&chef);
        engine::GameObject* model = store.ChefObject();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->Parent(), Child(store, "RootChef"));
        EXPECT_FLOAT_EQ(model->LocalScale().x, 0.01f);
        EXPECT_EQ(Text(model->FindChild("BgInfo/Lv")), "Lv.3");
        EXPECT_TRUE(model->FindChild("BgInfo/Star1")->ActiveSelf());
        EXPECT_EQ(model->FindChild("BgInfo/Star2")->ActiveSelf(), c.star2);
        EXPECT_EQ(model->FindChild("BgInfo/Star3")->ActiveSelf(), c.star3);
        EXPECT_FALSE(model->FindChild("RootPhoto")->ActiveSelf()) << "no friend photo";
        EXPECT_FALSE(Shown(store, "TxtBox"));
    }
}

TEST_F(PresentationTest, FriendChefWithoutItsPhotoFileShowsNoPhoto) {
    MsgFacebookFriend fbFriend;
    // The friend and the chef share the uid fb-1, so the friend can be matched and the missing
    // file is the reason for the hidden photo.
    fbFriend.uid = NullableString("fb-1");
    fbFriend.photoPath = NullableString("/nonexistent/pallamore/photo.png");
    User().facebook_friends.push_back(fbFriend);
    MsgUserChef& chef = AddChef(uid::kChefPlain);
    chef.is_facebook_friend = true;
    chef.facebook_uid = NullableString("fb-1");
    Store& store = Build(&chef);
    ASSERT_NE(store.ChefObject(), nullptr);
    EXPECT_FALSE(store.ChefObject()->FindChild("RootPhoto")->ActiveSelf());
}

TEST_F(PresentationTest, ChefCooksWhileGuestsWaitAndIdlesAfterTheLastSale) {
    MsgUserChef& chef = AddChef(uid::kChefPlain);
    Store& store = Build(&chef);
    engine::Animator* animator = store.ChefObject()->GetComponent<Chef>()->GetAnimator();
    ASSERT_NE(animator, nullptr);
    store.StartCook();
    EXPECT_EQ(animator->CurrentState(), "Cook");
    // No guest was spawned, so this sale leaves an empty queue and the chef goes back to Idle.
    store.FoodSold(nullptr);  // nobody else waits
    EXPECT_EQ(animator->CurrentState(), "Idle");
}

TEST_F(PresentationTest, CookingSkillEffectNeedsAChef) {
    const MsgSkill& skill1 = *GameDataManager::instance().GetSkill(uid::kSkill1);
    Store& empty = Build();
    // Without a chef the effect of skill 1 is not created at all, so there is nothing to pick up
    // later when a chef arrives.
    empty.ShowSkillEffect(skill1, true);
    EXPECT_EQ(empty.SkillEffect(1), nullptr);

    MsgUserChef& chef = AddChef(uid::kChefPlain);
    empty.SetChef(&chef);
    empty.ShowSkillEffect(skill1, true);
    empty.ShowSkillEffect(skill1, true);  // a repeated start keeps one effect
    ASSERT_NE(empty.SkillEffect(1), nullptr);
    // A step of zero length runs one frame without moving the clock, so the child count is read
    // after that frame's work.
    mWorld.Step(0.0);
    EXPECT_EQ(Child(empty, "RootSkill")->ChildCount(), 1u);
    engine::Animator* animator = empty.ChefObject()->GetComponent<Chef>()->GetAnimator();
    EXPECT_EQ(animator->CurrentState(), "Cook");
    // The effect also doubles the animation speed. Ending it must put the speed back to 1, or the
    // chef would go on cooking fast.
    EXPECT_FLOAT_EQ(animator->Speed(), 2.0f);

    empty.ShowSkillEffect(skill1, false);
    EXPECT_EQ(empty.SkillEffect(1), nullptr);
    EXPECT_FLOAT_EQ(animator->Speed(), 1.0f);
}

TEST_F(PresentationTest, PlacementButtonShowsBonusOrNormalAndNotOnTheChefsOwnStore) {
    AddChef(uid::kChefPlain);
    AddChef(uid::kChefPrice);
    AddChef(uid::kChefAmerican);
    // References are taken only after the last AddChef, because each push_back may move the list
    // and leave earlier references dangling.
    MsgUserChef& working = User().chefs[0];
    MsgUserChef& korean = User().chefs[1];
    MsgUserChef& american = User().chefs[2];
    Store& store = Build(&working);
    // The restaurant is Korean. The Price chef is Korean too and gets the bonus sprite, the
    // American one gets the normal sprite, and the chef already working here gets no button.
    const struct {
        const char* name;
        MsgUserChef* selected;
        bool button;
        const char* sprite;
    } kCases[] = {
        {"same cuisine", &korean, true, "Store/Src/bttn_chef_bonus"},
        {"other cuisine", &american, true, "Store/Src/bttn_chef_normal"},
        {"the chef working here", &working, false, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        store.SetChefLocateMode(true, c.selected);
        EXPECT_TRUE(store.IsChefLocateMode());
        EXPECT_EQ(Shown(store, "BtnLocate"), c.button);
        EXPECT_EQ(Shown(store, "RootLocate"), c.button);
        if (c.sprite != nullptr) {
            EXPECT_EQ(Child(store, "BtnLocate")->GetComponent<engine::CanvasImage>()->SpritePath(),
                      c.sprite);
        }
        // Cancelling inside the loop hides both controls again, so each case starts from the same
        // state on one shared store.
        store.CancelChefLocateMode();
        EXPECT_FALSE(Shown(store, "BtnLocate"));
        EXPECT_FALSE(Shown(store, "RootLocate"));
    }
}

TEST_F(PresentationTest, HintBubbleHidesDuringPlacementAndReturnsWithoutAChef) {
    Store& store = Build();
    EXPECT_TRUE(Shown(store, "TxtBox"));
    EXPECT_EQ(Text(Child(store, "TxtBox/Txt")), "str.chef.empty");
    // Placement mode can be on with no chef selected. The bubble hides anyway, and returns on
    // cancel because the restaurant still has no chef.
    store.SetChefLocateMode(true, nullptr);
    EXPECT_FALSE(Shown(store, "TxtBox"));
    Run(1.0);
    EXPECT_EQ(store.GuestCountInside(), 0u) << "placement mode stops the simulation";
    store.CancelChefLocateMode();
    EXPECT_TRUE(Shown(store, "TxtBox"));
}

TEST_F(PresentationTest, EveryCuisineLayoutHasTheNamedChildren) {
    const char* kCuisines[] = {"korean",  "american", "japanese", "italian", "cafe",
                               "chinese", "thai",     "french",   "mexican"};
    for (const char* cuisine : kCuisines) {
        const std::string path = std::string("Store/store_") + cuisine;
        SCOPED_TRACE(path);
        // Loading goes through the engine's resources and not the fixture's provider, which knows
        // only the Korean restaurant layout.
        engine::GameObject* object = engine::Resources::Default().Instantiate(path, mRoot);
        ASSERT_NE(object, nullptr);
        EXPECT_NE(object->GetComponent<Store>(), nullptr);
        for (const char* child :
             {"RootGuest", "Money", "RootInfo/Level", "RootInfo/Floor", "RootInfo/Progress",
              "TxtBox/Txt", "RootChef", "RootSkill", "BtnLocate", "RootLocate", "Kitchen"}) {
            // The paths are looked up by string at run time, so renaming a child in a layout
            // breaks the lookup without any compile error.
            EXPECT_NE(object->FindChild(child), nullptr) << child;
        }
        const std::string chefPath = std::string("Chef/chef_") + cuisine;
        engine::GameObject* chef = engine::Resources::Default().Instantiate(chefPath, mRoot);
        ASSERT_NE(chef, nullptr) << chefPath;
        EXPECT_NE(chef->GetComponent<Chef>(), nullptr);
        for (const char* child :
             {"BgInfo/Lv", "BgInfo/Star1", "BgInfo/Star2", "BgInfo/Star3", "RootPhoto/Photo"}) {
            EXPECT_NE(chef->FindChild(child), nullptr) << child;
        }
    }
    // This model is checked for its Chef component alone, not for the level, star and photo
    // children required of the cuisine models.
    engine::GameObject* star = engine::Resources::Default().Instantiate("Chef/chef_star", mRoot);
    ASSERT_NE(star, nullptr);
    EXPECT_NE(star->GetComponent<Chef>(), nullptr);
}

}  // namespace
}  // namespace pallamore::store_testing
