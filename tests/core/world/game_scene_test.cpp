/*
 * Drives the whole game scene through its public calls and through simulated frames, and checks
 * the scene objects, the player record and the recorded HUD calls. Each test opens a world with
 * Open(), whose two functions change the game data and the player record before loading, and then
 * steps time with Step() or StepFor(). Small helpers fill the record with restaurants, regions and
 * chefs. The groups cover layout, saving, visible floors, taps, purchases, reset, swipes,
 * placement, removal and the services of the world. Ports replaced by a test have to be set before
 * the call that uses them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "core/player/save_cipher.hpp"
#include "core/player/save_file.hpp"
#include "core/world/game_scene_scroll.hpp"
#include "data/codec/serializer.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/camera.hpp"
#include "tests/core/world/scene_test_support.hpp"

namespace pallamore::testing {
namespace {

// Positions are sums of floats such as 2.77 * 3 + 6.5, so they are compared within a thousandth of
// a world unit.
constexpr float kEps = 1e-3f;

// `count` Korean restaurants on floors 1..count of the region (tills parallel, empty).
void GiveStores(MsgUser& user, std::uint32_t region, std::uint32_t count, bool clear = true) {
    // With clear set to false the restaurants are added to those already there, which is how a
    // second region is filled. The chefs go as well when clearing, since their floors would point
    // at restaurants that are gone.
    if (clear) {
        user.stores.clear();
        user.stored_gold.clear();
        user.chefs.clear();
    }
    for (std::uint32_t floor = 1; floor <= count; ++floor) {
        MsgUserStore store;
        store.uid = uid::kStoreKorean1;
        store.lev = 1;
        store.floor = floor;
        store.region = region;
        user.stores.push_back(store);
        // One till per restaurant at the same index. Adding only the restaurant would break the
        // pairing of the two lists.
        user.stored_gold.push_back(0);
    }
}

// Adds the region to the record without any payment, and without looking whether it is there
// already.
void Own(MsgUser& user, std::uint32_t region) {
    MsgUserRegion owned;
    owned.uid = region;
    user.regions.push_back(owned);
}

// A finished swipe as the input layer would report it. The length is compared with the scene's
// limit of 100.
engine::Gesture Swipe(engine::SwipeDirection direction, float length) {
    engine::Gesture gesture;
    gesture.kind = engine::GestureKind::SwipeEnd;
    gesture.direction = direction;
    gesture.swipeLength = length;
    return gesture;
}

// ---- Layout ------------------------------------------------------------------------------------

struct LayoutCase {
    // Number of restaurants in the first region, on floors 1 up to this number.
    std::uint32_t stores;
    // Local height of the build button's root. With restaurants it is 2.77 per floor plus 6.5, so
    // five floors give 13.85 + 6.5 = 20.35.
    float expandY;
    // Height of the scrolled content. It stays at 8.33 up to two floors. Between three and five
    // floors it grows by 2.77 for each.
    float contentHeight;
    // Local height of the content when scrolled to the top. Each floor above the second lowers it
    // by 2.77: with five floors it is -8.31 - 4.208 = -12.518.
    float topY;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.stores << " stores";
}

class SceneLayout : public SceneTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(SceneLayout, SizesTheContentAndPlacesTheBuildButton) {
    const LayoutCase c = GetParam();
    // The case decides the record before the scene loads, so the layout is checked as it stands
    // after opening, with no build in between.
    Open({}, [&](MsgUser& user) { GiveStores(user, uid::kRegion1, c.stores); });
    GameScene& scene = *Scene();
    engine::GameObject* content = scene.Content();
    ASSERT_NE(content, nullptr);
    EXPECT_NEAR(content->FindChild("RootExpand")->LocalPosition().y, c.expandY, kEps);
    EXPECT_NEAR(scene.ScrollRect()->ContentSize().y, c.contentHeight, kEps);
    EXPECT_NEAR(content->LocalPosition().y, c.topY, kEps);  // laid out for TOP after loading
    // The cloud band: on the top floor from three floors up, else at world height -1.
    const engine::GameObject* expand = content->FindChild("RootExpand");
    const engine::GameObject* band = content->FindChild("Top");
    ASSERT_NE(band, nullptr);
    EXPECT_NEAR(band->Position().y, c.stores >= 3 ? expand->Position().y - 6.5f : -1.0f, kEps);
    EXPECT_NEAR(band->Position().x, expand->Position().x, kEps);
    scene.AdjstScrollContents(GameScene::POSITION::BOTTOM);
    // The bottom position does not depend on the number of floors, so the same constant holds for
    // every case.
    EXPECT_NEAR(content->LocalPosition().y, GameScene::kBottomContentY, kEps);
    EXPECT_EQ(scene.AllStores().size(), c.stores);
}

INSTANTIATE_TEST_SUITE_P(Floors, SceneLayout,
                         ::testing::Values(LayoutCase{0, 9.56f, 8.33f, -4.208f},
                                           // Two floors: TOP is the same place as BOTTOM.
                                           LayoutCase{2, 2.77f * 2 + 6.5f, 8.33f, -4.208f},
                                           LayoutCase{3, 2.77f * 3 + 6.5f, 13.1f, -2.77f - 4.208f},
                                           LayoutCase{5, 20.35f, 18.64f, -(2.77f * 3) - 4.208f}),
                         [](const ::testing::TestParamInfo<LayoutCase>& param) {
                             return std::to_string(param.param.stores) + "Stores";
                         });

// A plain TEST_F on a fixture with parameters: it runs once and must not call GetParam().
TEST_F(SceneLayout, StoresStandOnTheirFloorsAndRegionsSideBySide) {
    Open({}, [](MsgUser& user) {
        GiveStores(user, uid::kRegion1, 3);
        GiveStores(user, uid::kRegion2, 1, false);
        // A store whose region is not in the game data moves to the current region.
        GiveStores(user, 4242, 1, false);
        // The loop in GiveStores put it on floor 1, which is taken in the first region. Floor 4 is
        // free there, so the moved restaurant can be found without a clash.
        user.stores.back().floor = 4;
        Own(user, uid::kRegion2);
    });
    GameScene& scene = *Scene();
    for (std::int32_t floor = 1; floor <= 3; ++floor) {
        Store* store = scene.GetStoreInfo(floor, &Region(0));
        ASSERT_NE(store, nullptr) << floor;
        // Floor 1 stands at height 0, floor 2 at 2.77 and floor 3 at 5.54.
        EXPECT_NEAR(store->Owner().LocalPosition().y, 2.77f * static_cast<float>(floor - 1), kEps);
    }
    Store* moved = scene.GetStoreInfo(4, &Region(0));
    ASSERT_NE(moved, nullptr);
    // The move has to reach the player record too, not only the scene object.
    EXPECT_EQ(moved->UserStore()->region, uid::kRegion1);
    ASSERT_NE(scene.GetStoreInfo(1, &Region(1)), nullptr);
    const float width = scene.ScreenWidth();
    EXPECT_NEAR(width, 7.2f, kEps);
    // The roots of neighbouring regions are one screen width apart, so a scroll by that width
    // brings the next region into view.
    EXPECT_NEAR(
        scene.GetStoreRoot(&Region(1))->Position().x - scene.GetStoreRoot(&Region(0))->Position().x,
        width, kEps);
    EXPECT_EQ(scene.GetStoreInfo(2, &Region(1)), nullptr);
}

// ---- Periodic save
// -------------------------------------------------------------------------------

class PeriodicSave : public SceneTest {
  protected:
    // Opening the scene may let saves through, so the counter is set to 0 afterwards and the tests
    // see just their own.
    void OpenCounting() {
        Open();
        mSaves->store(0);
    }
    int Saves() const { return mSaves->load(); }
};

// The schedule moves in steps of 60 s and does not start again from the moment of the save: a save
// at 75 s sets the next to 120 s, not 135 s, and one at 120.5 s sets it to 180 s.
TEST_F(PeriodicSave, OneSaveWhenTheClockIsPastTheScheduleThenTheRhythmGoesOn) {
    OpenCounting();
    GameScene& scene = *Scene();
    // The scene opened with the clock at 75 s: one save at once, the next at 120 s.
    UserDataManager::instance().SetSaveToCloud(false);
    scene.CheckPeriodicSave(75.0);
    EXPECT_EQ(Saves(), 1);
    // The flag was set to false before the call, so finding it true shows that the periodic save
    // turned it on.
    EXPECT_TRUE(UserDataManager::instance().SaveToCloud());
    EXPECT_FLOAT_EQ(scene.NextDataSaveTime(), 120.0f);
    scene.CheckPeriodicSave(110.0);
    EXPECT_EQ(Saves(), 1);
    scene.CheckPeriodicSave(120.5);
    EXPECT_EQ(Saves(), 2);
    EXPECT_FLOAT_EQ(scene.NextDataSaveTime(), 180.0f);
}

// At 600 s many steps of the schedule have been missed. The first call has to move the next time
// past the clock, to 660 s, or each of the following nine frames would save again.
TEST_F(PeriodicSave, AClockFarAheadGivesOneSaveNotOnePerFrame) {
    OpenCounting();
    GameScene& scene = *Scene();
    for (int frame = 0; frame < 10; ++frame)
        scene.CheckPeriodicSave(600.0 + frame / 30.0);
    EXPECT_EQ(Saves(), 1);
    EXPECT_FLOAT_EQ(scene.NextDataSaveTime(), 660.0f);
}

// At 61 s the tutorial blocks the save, yet the schedule goes to 120 s. With the tutorial over,
// 100 s is still too early, and 121 s gives the first save. A skipped save is not made up for.
TEST_F(PeriodicSave, TheTutorialSkipsTheSaveButTheScheduleMovesOn) {
    OpenCounting();
    mServices.tutorialShowing = true;
    GameScene& scene = *Scene();
    scene.CheckPeriodicSave(61.0);
    EXPECT_EQ(Saves(), 0);
    EXPECT_FLOAT_EQ(scene.NextDataSaveTime(), 120.0f);
    mServices.tutorialShowing = false;
    scene.CheckPeriodicSave(100.0);
    EXPECT_EQ(Saves(), 0);
    scene.CheckPeriodicSave(121.0);
    EXPECT_EQ(Saves(), 1);
}

TEST_F(PeriodicSave, PlayTimeGrowsWithTheScaledClockOnly) {
    Open();
    const float before = User().playtime;
    StepFor(1.0);
    // Time is added in whole frames, so the sum may miss one second by a little.
    EXPECT_NEAR(User().playtime - before, 1.0f, 0.05f);
    engine::Time::SetTimeScale(0.0f);
    // One frame with the new scale passes before the value is read, so that the comparison covers
    // stopped time alone.
    Step();
    const float paused = User().playtime;
    StepFor(1.0);
    EXPECT_FLOAT_EQ(User().playtime, paused);
    // The time scale is shared by the process, and later tests would stand still if it stayed at
    // 0.
    engine::Time::SetTimeScale(1.0f);
}

// ---- The way out --------------------------------------------------------------------------------

TEST_F(SceneTest, EndingTheGameWithASaveInFlightLeavesTheLastPlayWrittenInFull) {
    Open();
    StepFor(2.0);
    auto& users = UserDataManager::instance();
    // Every save worker is held inside the file replacement until the gate opens.
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
    };
    // Shared with the hook, which keeps its own reference. The gate therefore stays valid for a
    // save worker even after the local variable is gone.
    auto gate = std::make_shared<Gate>();
    users.Settings().replaceHook = [gate](SaveReplaceStage) {
        std::unique_lock lock(gate->mutex);
        // The condition is checked under the lock, so a worker that arrives after the gate opened
        // goes straight through and cannot miss the signal.
        gate->cv.wait(lock, [&] { return gate->open; });
        return true;
    };
    // Past the first minute of the schedule, so this starts a save, which then stops at the gate.
    Scene()->CheckPeriodicSave(61.0);
    ASSERT_TRUE(users.IsSaving());
    // More play after the held save began. Its record is now older than the current one, so the
    // test can tell which of the two ended up in the file.
    StepFor(0.5);
    const float played = User().playtime;

    // The game ends as every run does: the quit callbacks (the world saves what was played),
    // then the way out waits for the saves, one of them still held when it starts waiting.
    mWorld->Quit();
    // FinishSaves() blocks this thread, so the gate has to be opened from another one. The pause
    // of 50 ms lets the wait begin while the save is still held.
    std::thread release([gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard lock(gate->mutex);
        gate->open = true;
        gate->cv.notify_all();
    });
    users.FinishSaves();
    release.join();

    EXPECT_FALSE(users.IsSaving());
    const SaveFileSet files{users.UserDataFullPath()};
    // The file is read back the way it was written: first decrypted with the device id as key,
    // then decoded into a record.
    const auto bytes = engine::ReadAllBytes(files.current);
    ASSERT_TRUE(bytes.has_value());
    const auto saved = DecodeRecord<MsgUser>(SaveCipher::Decrypt(*bytes, mServices.deviceId));
    ASSERT_TRUE(saved);
    EXPECT_FLOAT_EQ(saved->playtime, played);
    // The file that receives the new save must not remain beside the current one once the
    // replacement is through.
    EXPECT_FALSE(engine::FileExists(files.NewPath()));
    // The copy in the preferences is text, so Base64 has to be undone before the same decryption
    // and decoding.
    const auto copy = DecodeRecord<MsgUser>(SaveCipher::Decrypt(
        Base64Decode(mServices.prefs->GetString("__userv2")), mServices.deviceId));
    ASSERT_TRUE(copy);
    EXPECT_FLOAT_EQ(copy->playtime, played) << "the preference copy was handed over too";
}

// ---- Visible floors ----------------------------------------------------------------------------

TEST_F(SceneTest, ScrollingTwoAndAHalfFloorsShowsFloorsThreeToSix) {
    // Eight floors leave restaurants hidden both below and above the visible ones. The second
    // region checks that its restaurants are hidden while the first one is shown.
    Open({}, [](MsgUser& user) {
        GiveStores(user, uid::kRegion1, 8);
        GiveStores(user, uid::kRegion2, 2, false);
        Own(user, uid::kRegion2);
    });
    GameScene& scene = *Scene();
    // Until the clock passes 10 s every restaurant stays visible.
    for (Store* store : scene.AllStores())
        EXPECT_TRUE(store->IsVisible());
    engine::GameObject* content = scene.Content();
    engine::Vec3 position = content->LocalPosition();
    // Moving the content down by two and a half floors takes floors 1 and 2 out of view and leaves
    // half of floor 3, so 3 is the lowest visible floor.
    position.y = scene.InitialPosY() - 2.5f * GameScene::kFloorHeight;
    content->SetLocalPosition(position);
    scene.EnableScroll(false);  // no spring-back while the test holds the content
    // Just past the 10 s during which everything stays visible, so the hiding has had time to
    // begin.
    StepFor(10.5);
    EXPECT_EQ(scene.AppliedLowestVisibleFloor(), 3);
    for (Store* store : scene.AllStores()) {
        const bool inRegion = store->UserStore()->region == uid::kRegion1;
        // Four floors count as visible, 3 to 6, since the view cuts through a floor at its lower
        // edge.
        const bool shown = inRegion && store->Floor() >= 3 && store->Floor() <= 6;
        EXPECT_EQ(store->IsVisible(), shown) << store->UserStore()->region << "/" << store->Floor();
    }
}

// ---- Taps --------------------------------------------------------------------------------------

class Taps : public SceneTest {
  protected:
    Guest& WaitingGuest() {
        Guest& guest = engine::GameObject::Create("guest").AddComponent<Guest>();
        // Long enough that the guest does not give up by itself during a test.
        guest.SetWaitingTime(1000.0f);
        guest.WaitForFood();
        return guest;
    }
};

TEST_F(Taps, TheGuestThatWaitedLongestIsTheOneServed) {
    Open();
    Guest& first = WaitingGuest();
    StepFor(2.2);
    Guest& second = WaitingGuest();
    StepFor(1.2);  // about 3.4 s and 1.2 s
    // Both guests must have waited more than a second. Otherwise the second might be passed over
    // for being too new, and the test would not show that the longer wait decides.
    ASSERT_GT(first.Elapsed(), second.Elapsed());
    ASSERT_GT(second.Elapsed(), 1.0f);
    // The ray reports the shorter wait first: the longer one, second in line, is served.
    Scene()->RouteTap({&second.Owner(), &first.Owner()});
    EXPECT_TRUE(first.IsComplete());
    EXPECT_FALSE(second.IsComplete());
}

// Both guests stand at 0 s because no frame runs after WaitForFood(). The tap must leave them
// alone and not simply take the first.
TEST_F(Taps, GuestsThatHaveNotWaitedAreNeverChosen) {
    Open();
    auto& a = engine::GameObject::Create("a").AddComponent<Guest>();
    auto& b = engine::GameObject::Create("b").AddComponent<Guest>();
    a.SetWaitingTime(1000.0f);
    b.SetWaitingTime(1000.0f);
    a.WaitForFood();
    b.WaitForFood();  // both at 0 s
    Scene()->RouteTap({&a.Owner(), &b.Owner()});
    EXPECT_FALSE(a.IsComplete());
    EXPECT_FALSE(b.IsComplete());
}

TEST_F(Taps, EveryTipUnderTheFingerIsCollected) {
    Open();
    const std::uint64_t before = UserDataManager::instance().userEnc()->Gold;
    std::vector<engine::GameObject*> hits;
    // The amounts differ, so the total shows what was paid: 12 for each tip once, 10 or 14 if one
    // were taken twice in place of the other, 17 if the repeated one paid again.
    for (std::uint64_t amount : {5u, 7u}) {
        auto& object = engine::GameObject::Create("tip");
        object.AddComponent<Tip>().SetAmount(amount);
        hits.push_back(&object);
    }
    hits.push_back(hits.front());  // the same tip twice under the finger pays once
    Scene()->RouteTap(hits);
    EXPECT_EQ(UserDataManager::instance().userEnc()->Gold - before, 12u);
    // Just the first two entries are looked at, since the third is the first tip again.
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(hits[i]->IsDestroyPending());
}

TEST_F(Taps, OnlyOneTouchThatHasJustBegunIsRouted) {
    Open();
    auto& object = engine::GameObject::Create("tip");
    object.AddComponent<Tip>().SetAmount(3);
    auto& box = object.AddComponent<engine::BoxCollider2D>();
    // Large enough to cover the screen centre with certainty, so an ignored touch is due to the
    // number or phase of the touches and not to a miss.
    box.SetSize({100.0f, 100.0f});
    const engine::Vec2 centre{360.0f, 640.0f};  // the world origin on screen
    auto touch = [&](engine::TouchPhase phase) {
        engine::Touch t;
        t.phase = phase;
        t.position = centre;
        return t;
    };
    // Two touches that both begin are dropped, and so is a single one that moves. The tip must
    // still be there before the last, valid touch collects it.
    Scene()->HandleTouches({touch(engine::TouchPhase::Began), touch(engine::TouchPhase::Began)});
    Scene()->HandleTouches({touch(engine::TouchPhase::Moved)});
    EXPECT_FALSE(object.IsDestroyPending());
    Scene()->HandleTouches({touch(engine::TouchPhase::Began)});
    EXPECT_TRUE(object.IsDestroyPending());
}

// ---- Purchases ---------------------------------------------------------------------------------

struct PurchaseCase {
    const char* name;
    // The product id reported by the shop. An empty one must match no gem pack.
    std::string pid;
    // Empty means that the purchase went through. Any text marks it as failed.
    std::string err;
    // Gems expected to be added to the wallet, 0 when nothing is granted.
    std::uint64_t gems;
    const char* dialogTitle;  // null: no dialog
};

void PrintTo(const PurchaseCase& c, std::ostream* os) {
    *os << c.name;
}

class Purchases : public SceneTest, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(Purchases, GrantTheFirstMatchingGemPackOnly) {
    const PurchaseCase c = GetParam();
    Open();
    std::vector<std::string> titles;
    // Stands in for the real dialog: it notes the title and returns no object, so the completion
    // code has to cope with a null dialog.
    WorldPorts().showDialog = [&](WorldDialogRequest request) -> engine::GameObject* {
        EXPECT_EQ(request.templatePath, "UI/Dialog_Single");
        titles.push_back(request.title);
        return nullptr;
    };
    engine::GameObject* dark = Path("UI Root/DarkPanel");
    ASSERT_NE(dark, nullptr);
    // Switched on first, as during a purchase. The last check then shows that each outcome removes
    // the panel, including a failure and an unknown product.
    dark->SetActive(true);
    const std::uint64_t before = UserDataManager::instance().userEnc()->Gem;
    Scene()->OnPurchaseComplete(c.pid, c.err);
    EXPECT_EQ(UserDataManager::instance().userEnc()->Gem - before, c.gems);
    EXPECT_EQ(titles.size(), c.dialogTitle != nullptr ? 1u : 0u);
    if (c.dialogTitle != nullptr && !titles.empty()) {
        EXPECT_EQ(titles.front(), StringTable::Get(c.dialogTitle));
    }
    EXPECT_FALSE(dark->ActiveSelf());
}

// A known product with an error text still grants nothing, but it does show the failure dialog. An
// unknown or empty id ends without gems and without a dialog.
INSTANTIATE_TEST_SUITE_P(
    Completion, Purchases,
    ::testing::Values(PurchaseCase{"FirstOfTwo", "gems.small", "", 100, "str.title.buy.gem.succ"},
                      PurchaseCase{"EmptyIdNeverMatches", "", "", 0, nullptr},
                      PurchaseCase{"Unknown", "gems.huge", "", 0, nullptr},
                      PurchaseCase{"Failed", "gems.small", "OnPurchaseFailed: FAIL.", 0,
                                   "str.title.buy.gem.fail"}),
    [](const ::testing::TestParamInfo<PurchaseCase>& param) {
        return std::string(param.param.name);
    });

// ---- Reset
// ---------------------------------------------------------------------------------------

TEST_F(SceneTest, ResetRebuildsOneObjectPerStoreAndABalloon) {
    Open({}, [](MsgUser& user) {
        GiveStores(user, uid::kRegion1, 3);
        user.tutorial_finished = true;
    });
    GameScene& scene = *Scene();
    ASSERT_EQ(scene.AllStores().size(), 3u);
    ASSERT_NE(scene.GetBalloon(), nullptr);
    // The cloud record: two restaurants in region 1, one in region 2.
    MsgUser replacement = User();
    // This call clears the three old restaurants, and the next one adds to the list. The total is
    // three again, so it is the child counts per region below that show the rebuild.
    GiveStores(replacement, uid::kRegion1, 2);
    GiveStores(replacement, uid::kRegion2, 1, false);
    Own(replacement, uid::kRegion2);
    // The adopted record replaces the one the scene objects were built from. Reset() follows
    // before any frame runs, so that no restaurant is updated against the old record.
    UserDataManager::instance().AdoptUser(std::move(replacement));
    scene.Reset();
    // Frames for the old objects to go and the new ones to start before the children are counted.
    Step();
    Step();
    const auto stores = scene.AllStores();
    EXPECT_EQ(stores.size(), 3u);
    EXPECT_EQ(scene.GetStoreRoot(&Region(0))->ChildCount(), 2u);
    EXPECT_EQ(scene.GetStoreRoot(&Region(1))->ChildCount(), 1u);
    // Compares addresses: each restaurant must point into the adopted record and not at an equal
    // copy.
    for (Store* store : stores)
        EXPECT_EQ(store->UserStore(), UserDataManager::instance().GetUserStore(
                                          store->Floor(), store->UserStore()->region));
    engine::GameObject* balloon = scene.GetBalloon();
    ASSERT_NE(balloon, nullptr);
    // The balloon hung on a restaurant that Reset() removed, so a new one has to appear, here on
    // the first floor of the first region.
    EXPECT_TRUE(balloon->IsChildOf(scene.GetStoreInfo(1, &Region(0))->Owner()));
    EXPECT_TRUE(scene.ScrollRect()->Enabled());
}

// ---- Swipes and the region offer ---------------------------------------------------------------

class Swipes : public SceneTest {
  protected:
    // The second region is in the game data in both cases. Owning it decides whether scrolling
    // there shows the offer.
    void OpenTwoRegions(bool ownSecond) {
        Open({}, [ownSecond](MsgUser& user) {
            GiveStores(user, uid::kRegion1, 2);
            if (ownSecond)
                Own(user, uid::kRegion2);
        });
    }
    // Half a second is enough for the scroll between two regions to end and for swipes to be taken
    // again.
    void Finish() { StepFor(0.5); }
};

TEST_F(Swipes, IgnoredWhenShortInTheWrongDirectionOrDuringTheTutorialAndMenus) {
    OpenTwoRegions(true);
    GameScene& scene = *Scene();
    struct Case {
        const char* name;
        engine::SwipeDirection direction;
        float length;
        bool tutorial;
        bool menu;
    };
    // The limit itself does not count: 100 is ignored, while the next test shows that 101 scrolls.
    // A right swipe fails here because there is no region before the first.
    for (const Case& c :
         {Case{"exactly 100", engine::SwipeDirection::Left, 100.0f, false, false},
          Case{"right in the first region", engine::SwipeDirection::Right, 300.0f, false, false},
          Case{"up", engine::SwipeDirection::Up, 300.0f, false, false},
          Case{"tutorial", engine::SwipeDirection::Left, 300.0f, true, false},
          Case{"menu", engine::SwipeDirection::Left, 300.0f, false, true}}) {
        // Both flags are set anew for each case, so a block from one case cannot hide a fault in
        // the next.
        mHud.tutorial = c.tutorial;
        mHud.menu = c.menu;
        scene.OnSwipeEnd(Swipe(c.direction, c.length));
        // Checked at once, because a started scroll would disable swipes right away. The region is
        // checked after the time a scroll would need.
        EXPECT_FALSE(scene.IsSwipeDisabled()) << c.name;
        Finish();
        EXPECT_EQ(scene.CurrentRegion()->uid, uid::kRegion1) << c.name;
    }
}

TEST_F(Swipes, ALeftSwipeScrollsToTheNextRegion) {
    OpenTwoRegions(true);
    GameScene& scene = *Scene();
    scene.OnSwipeEnd(Swipe(engine::SwipeDirection::Left, 101.0f));
    // The current region changes when the scroll starts, not when it ends. Swipes stay disabled in
    // between.
    EXPECT_EQ(scene.CurrentRegion()->uid, uid::kRegion2);
    EXPECT_TRUE(scene.IsSwipeDisabled());
    // A second swipe while the scroll runs is dropped.
    scene.OnSwipeEnd(Swipe(engine::SwipeDirection::Left, 300.0f));
    Finish();
    EXPECT_EQ(scene.CurrentRegion()->uid, uid::kRegion2);
    EXPECT_FALSE(scene.IsSwipeDisabled());
    // The content moves left by one screen width per region, so the second region stands at -7.2.
    // The height goes back to the bottom.
    EXPECT_NEAR(scene.Content()->Position().x, -scene.ScreenWidth(), kEps);
    EXPECT_NEAR(scene.Content()->LocalPosition().y, GameScene::kBottomContentY, kEps);
    EXPECT_EQ(DialogRoot()->ChildCount(), 0u);  // owned: no offer
    EXPECT_TRUE(scene.BtnExpand()->ActiveSelf());
}

TEST_F(Swipes, ScrollingIntoAnUnownedRegionOffersIt) {
    OpenTwoRegions(false);
    GameScene& scene = *Scene();
    scene.OnSwipeEnd(Swipe(engine::SwipeDirection::Left, 300.0f));
    Finish();
    ASSERT_EQ(DialogRoot()->ChildCount(), 1u);
    auto* offer = DialogRoot()->Child(0)->GetComponent<FakeRegionOffer>();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->shownRegion, uid::kRegion2);
    // Nothing can be built in a region the player does not own, so the build button is hidden
    // there.
    EXPECT_FALSE(scene.BtnExpand()->ActiveSelf());

    // The offer is the only dialog: a swipe closes it and scrolls on.
    scene.OnSwipeEnd(Swipe(engine::SwipeDirection::Right, 300.0f));
    Finish();
    // Going back to an owned region also destroys the offer, which leaves the dialog root empty.
    EXPECT_EQ(scene.CurrentRegion()->uid, uid::kRegion1);
    EXPECT_EQ(DialogRoot()->ChildCount(), 0u);
}

// The object needs no component: being a child of the dialog root without being the region offer
// is enough to hold the swipe.
TEST_F(Swipes, AnyOtherDialogHoldsTheSwipe) {
    OpenTwoRegions(true);
    engine::GameObject::Create("Dialog_Single", DialogRoot());
    Scene()->OnSwipeEnd(Swipe(engine::SwipeDirection::Left, 300.0f));
    Finish();
    EXPECT_EQ(Scene()->CurrentRegion()->uid, uid::kRegion1);
    EXPECT_EQ(DialogRoot()->ChildCount(), 1u);
}

TEST_F(Swipes, AMissingOfferResourceIsSkippedQuietly) {
    // Set before the scene opens. The scroll must then go through as usual, with just the dialog
    // left out.
    mProvider->offerAvailable = false;
    OpenTwoRegions(false);
    Scene()->OnSwipeEnd(Swipe(engine::SwipeDirection::Left, 300.0f));
    Finish();
    EXPECT_EQ(Scene()->CurrentRegion()->uid, uid::kRegion2);
    EXPECT_EQ(DialogRoot()->ChildCount(), 0u);
}

TEST_F(Swipes, BuyingFromTheOfferConfirmsPaysAndAnnounces) {
    OpenTwoRegions(false);
    std::vector<std::function<void(bool)>> confirmations;
    std::vector<std::string> messages;
    WorldPorts().showDialog = [&](WorldDialogRequest request) -> engine::GameObject* {
        EXPECT_EQ(request.templatePath, "UI/Dialog");
        // The answer function is kept, so the test decides when and how the player replies.
        confirmations.push_back(request.onDismiss);
        return nullptr;
    };
    WorldPorts().sendSystemMessage = [&](const std::string& msg) { messages.push_back(msg); };
    GameScene& scene = *Scene();
    scene.OnSwipeEnd(Swipe(engine::SwipeDirection::Left, 300.0f));
    Finish();
    ASSERT_EQ(DialogRoot()->ChildCount(), 1u);
    engine::GameObject* offerObject = DialogRoot()->Child(0);
    auto* offer = offerObject->GetComponent<FakeRegionOffer>();
    // The scene must have connected the purchase to the offer. Calling an empty function would
    // throw.
    ASSERT_TRUE(offer->OnBuyRegion);

    // Cancelling the confirmation brings the offer back.
    offer->OnBuyRegion(Region(1), false);
    // The offer is hidden, not destroyed, while the question is open, so a cancel can bring the
    // same object back.
    EXPECT_FALSE(offerObject->ActiveSelf());
    ASSERT_EQ(confirmations.size(), 1u);
    confirmations[0](false);
    EXPECT_TRUE(offerObject->ActiveSelf());
    EXPECT_EQ(UserDataManager::instance().GetUserRegionByUid(uid::kRegion2), nullptr);

    // Set directly so that the price can surely be paid. The check below then expects exactly that
    // price to be gone from 1000.
    UserDataManager::instance().userEnc()->Gem = 1000;
    offer->OnBuyRegion(Region(1), false);
    ASSERT_EQ(confirmations.size(), 2u);
    // A yes gives the region, takes the gems and sends one message. The offer is removed for good
    // this time, and the build button returns because the region is now owned.
    confirmations[1](true);
    EXPECT_NE(UserDataManager::instance().GetUserRegionByUid(uid::kRegion2), nullptr);
    EXPECT_EQ(UserDataManager::instance().userEnc()->Gem, 1000u - Region(1).cost->price);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(offerObject->IsDestroyPending());
    EXPECT_TRUE(scene.BtnExpand()->ActiveSelf());
}

// ---- Build button
// --------------------------------------------------------------------------------

TEST_F(SceneTest, TheBuildButtonOpensTheBuildDialogOnlyWhereItMay) {
    Open();
    GameScene& scene = *Scene();
    // An open menu blocks the button. During the tutorial it works at the TAP_BUILD_BTN step,
    // while another step such as TAP_STORE_TO_LOCATE blocks it too.
    mHud.menu = true;
    scene.OnBtnExpand();
    EXPECT_EQ(mHud.buildDialogs, 0);
    mHud.menu = false;
    mHud.tutorial = true;
    mHud.step = TUTORIAL_STEP::TAP_STORE_TO_LOCATE;
    scene.OnBtnExpand();
    EXPECT_EQ(mHud.buildDialogs, 0);
    mHud.step = TUTORIAL_STEP::TAP_BUILD_BTN;
    scene.OnBtnExpand();
    EXPECT_EQ(mHud.buildDialogs, 1);
    // Opening the dialog also carries the tutorial on to its next step.
    EXPECT_EQ(mHud.step, TUTORIAL_STEP::TAP_BUILD_CONFIRM);
    // The scroll is switched off along with the dialog and stays off until it is enabled again.
    EXPECT_FALSE(scene.ScrollRect()->Enabled());
    scene.EnableScroll(true);
    EXPECT_TRUE(scene.ScrollRect()->Enabled());
}

}  // namespace
}  // namespace pallamore::testing

namespace pallamore::testing {
namespace {

// ---- Chef placement
// ------------------------------------------------------------------------------

class Placement : public SceneTest {
  protected:
    // Six restaurants in region 1; chefs as (uid, floor) pairs, placed in region 1.
    void OpenWithChefs(std::vector<std::pair<std::uint32_t, std::uint32_t>> chefs) {
        Open({}, [chefs](MsgUser& user) {
            // Must come before the chefs are added, because it clears the chef list.
            GiveStores(user, uid::kRegion1, 6);
            for (auto [chefUid, floor] : chefs) {
                MsgUserChef chef;
                chef.uid = chefUid;
                chef.lev = 1;
                chef.star = 1;
                // Floor 0 stands for a chef without a restaurant.
                chef.floor = floor;
                chef.region = uid::kRegion1;
                user.chefs.push_back(chef);
            }
        });
        // Events recorded while the scene opened would spoil the count in AssignEvents().
        mServices.events->clear();
    }
    // A reference into the record's list. Tests compare its address with WorkingChef(), which
    // holds as long as no chef is added or removed.
    MsgUserChef& Chef(std::size_t i) { return User().chefs[i]; }
    Store& At(std::int32_t floor) { return *Scene()->GetStoreInfo(floor, &Region(0)); }
    // Counts the "assign_chef" events and leaves out all others.
    int AssignEvents() const {
        int n = 0;
        for (const auto& e : *mServices.events)
            n += e.id == "assign_chef" ? 1 : 0;
        return n;
    }
};

// Choosing the chef comes first and choosing the restaurant second. The placement mode shows on
// the restaurants and the HUD in between and has to be gone afterwards, with the old restaurant
// left empty and one event recorded.
TEST_F(Placement, AChefMovesFromFloorTwoToFloorFour) {
    OpenWithChefs({{uid::kChef1, 2}});
    GameScene& scene = *Scene();
    ASSERT_EQ(At(2).WorkingChef(), &Chef(0));
    scene.SetChefLocateMode(Chef(0));
    EXPECT_TRUE(scene.IsLocateMode);
    EXPECT_TRUE(mHud.cancelButton);
    EXPECT_TRUE(At(4).IsChefLocateMode());
    scene.OnBtnLocate(*At(4).UserStore());
    EXPECT_EQ(Chef(0).floor, 4u);
    EXPECT_EQ(At(2).WorkingChef(), nullptr);
    EXPECT_EQ(At(4).WorkingChef(), &Chef(0));
    EXPECT_FALSE(scene.IsLocateMode);
    EXPECT_FALSE(mHud.cancelButton);
    EXPECT_FALSE(At(4).IsChefLocateMode());
    EXPECT_EQ(AssignEvents(), 1);
}

TEST_F(Placement, TheChefThatWorkedInTheTargetLeaves) {
    OpenWithChefs({{uid::kChef1, 2}, {uid::kChef2, 4}});
    Scene()->SetChefLocateMode(Chef(0));
    Scene()->OnBtnLocate(*At(4).UserStore());
    EXPECT_EQ(Chef(0).floor, 4u);
    // The chef who has to leave does not swap places with the new one. Floor 0 and region 0 mean
    // that it works nowhere.
    EXPECT_EQ(Chef(1).floor, 0u);
    EXPECT_EQ(Chef(1).region, 0u);
}

// The chef stays where it was, and no assignment is reported, as nothing was assigned.
TEST_F(Placement, PlacingAChefWhereItWorksChangesNothing) {
    OpenWithChefs({{uid::kChef1, 2}});
    Scene()->SetChefLocateMode(Chef(0));
    Scene()->OnBtnLocate(*At(2).UserStore());
    EXPECT_EQ(Chef(0).floor, 2u);
    EXPECT_EQ(At(2).WorkingChef(), &Chef(0));
    EXPECT_EQ(AssignEvents(), 0);
}

// The other way round from the tests above: the restaurant is chosen first, while no placement is
// running. The scene remembers it, opens the chef list and places the chef picked there.
TEST_F(Placement, ARestaurantWithoutChefAsksTheListAndTakesTheChoice) {
    OpenWithChefs({{uid::kChef1, 0}});
    GameScene& scene = *Scene();
    scene.OnBtnLocate(*At(3).UserStore());
    EXPECT_EQ(mHud.chefLists, 1);
    ASSERT_EQ(scene.SelectedFloor(), At(3).UserStore());
    scene.OnChefSelect(Chef(0));
    EXPECT_EQ(Chef(0).floor, 3u);
    // Forgotten after the placement, so a later choice cannot land in the same restaurant by
    // accident.
    EXPECT_EQ(scene.SelectedFloor(), nullptr);
    // Taps on placement buttons wait while a dialog shows.
    engine::GameObject::Create("Dialog", DialogRoot());
    scene.OnBtnLocate(*At(5).UserStore());
    // Still 1: the tap on floor 5 was dropped and opened no second list.
    EXPECT_EQ(mHud.chefLists, 1);
}

// ---- Store removal -----------------------------------------------------------------------------

TEST_F(SceneTest, RemovingFloorThreeOfSixDropsTheFloorsAbove) {
    Open({}, [](MsgUser& user) {
        GiveStores(user, uid::kRegion1, 6);
        Own(user, uid::kRegion2);
    });
    GameScene& scene = *Scene();
    // Floor f is at index f - 1. The pointers follow the same objects through the removal, which
    // looking them up by floor could not do once the floors have changed.
    std::vector<engine::GameObject*> objects;
    for (std::int32_t floor = 1; floor <= 6; ++floor)
        objects.push_back(&scene.GetStoreInfo(floor, &Region(0))->Owner());
    engine::GameObject* expand = scene.Content()->FindChild("RootExpand");
    // The handle becomes empty when the object is destroyed. The raw pointer at index 2 must not
    // be used after that.
    const engine::Handle<engine::GameObject> removed(objects[2]);

    scene.DestroyStore(*scene.GetStoreInfo(3, &Region(0))->UserStore());
    EXPECT_TRUE(scene.IsSwipeDisabled());
    // The restaurant is the second floor from the bottom of the view.
    EXPECT_NEAR(scene.Content()->LocalPosition().y, scene.InitialPosY() - 2.77f, kEps);
    scene.OnSwipeEnd(Swipe(engine::SwipeDirection::Left, 300.0f));
    EXPECT_EQ(scene.CurrentRegion()->uid, uid::kRegion1);  // ignored during the removal
    EXPECT_EQ(User().stores.size(), 6u);                   // the record goes when the slide ends

    // Long enough for the removed restaurant to slide out. Its record and its object are gone at
    // this point.
    StepFor(1.55);
    EXPECT_EQ(User().stores.size(), 5u);
    EXPECT_FALSE(removed);
    // The floors above need this further time to drop into place before their heights are checked.
    StepFor(0.4);
    ASSERT_EQ(scene.AllStores().size(), 5u);
    // The two floors below the gap keep their numbers and heights.
    for (std::size_t i : {0u, 1u}) {
        Store* store = objects[i]->GetComponent<Store>();
        EXPECT_EQ(store->Floor(), i + 1);
        EXPECT_NEAR(objects[i]->LocalPosition().y, 2.77f * static_cast<float>(i), kEps);
    }
    // The object at index 3 was on floor 4 and is now on floor 3, at a height of 2.77 * 2 = 5.54.
    for (std::size_t i : {3u, 4u, 5u}) {
        Store* store = objects[i]->GetComponent<Store>();
        EXPECT_EQ(store->Floor(), i);  // one floor lower
        EXPECT_NEAR(objects[i]->LocalPosition().y, 2.77f * static_cast<float>(i - 1), kEps);
        // Removing an entry moves the later ones in the record, so each restaurant above has to
        // point at its own entry again.
        EXPECT_EQ(store->UserStore(), UserDataManager::instance().GetUserStore(
                                          static_cast<std::uint32_t>(i), uid::kRegion1));
    }
    // The build button comes down as well, to the height for five floors: 13.85 + 6.5 = 20.35.
    EXPECT_NEAR(expand->LocalPosition().y, 2.77f * 5 + 6.5f, kEps);
    EXPECT_FALSE(scene.IsSwipeDisabled());
}

}  // namespace
}  // namespace pallamore::testing

namespace pallamore::testing {
namespace {

// ---- Services of the world -------------------------------------------------------------------

TEST_F(SceneTest, TheWorldAnswersTheGameServiceApiOnlyWhileItLives) {
    std::function<void(bool)> patched;
    // Replaced before Open(), because the scene asks for the patch while it starts. The callback
    // is kept and answered by the test.
    WorldPorts().startPatch = [&](std::function<void(bool)> done) { patched = std::move(done); };
    Open();
    ASSERT_TRUE(patched);
    // A failed patch must not keep the scene from running.
    patched(false);  // whatever the result
    EXPECT_EQ(KobalGameIServiceAPI::Handler(), Scene());
    // Destroying the world has to clear both ways of finding the scene. A handler left behind
    // would point at a destroyed object.
    mWorld.reset();
    EXPECT_EQ(KobalGameIServiceAPI::Handler(), nullptr);
    EXPECT_EQ(GameScene::Find(), nullptr);
}

TEST_F(SceneTest, ThePointerOnTheWorldHoldsTheHudTouchesUntilItGoesUp) {
    Open();
    engine::Camera* hudCamera = Path("UI Root/Camera")->GetComponent<engine::Camera>();
    ASSERT_NE(hudCamera, nullptr);
    auto* scroll = Path("Canvas/Panel/ScrollRect")->GetComponent<GameSceneScroll>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->Parent(), Scene());
    mWorld->Input().PushPointerDown({360.0f, 900.0f});
    Step();
    // Called by hand once the pointer is down, in place of an event from the UI.
    scroll->OnPointerEnter();
    EXPECT_FALSE(hudCamera->TouchEnabled());
    Step();
    EXPECT_FALSE(hudCamera->TouchEnabled());  // still held
    mWorld->Input().PushPointerUp({360.0f, 900.0f});
    // The HUD gets its touches back some frames after the pointer is released, so time has to pass
    // before the check.
    StepFor(0.2);
    EXPECT_TRUE(hudCamera->TouchEnabled());
}

}  // namespace
}  // namespace pallamore::testing
