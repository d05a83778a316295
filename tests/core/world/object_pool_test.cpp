/*
 * Checks how ObjectPoolManager fills, hands out, takes back and grows its pools of guests and
 * effects. The fixture installs a template provider, loads game data, adds the pool to an object
 * and steps one frame, because the pools are filled in that frame. The tests take objects, free
 * them with SetActive(false) and compare pointers to tell a reused copy from a new one. Game data,
 * provider and ObjectPoolManager::instance are shared state, so the earlier provider is put back
 * at the end.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/gamedata/game_data_manager.hpp"
#include "core/world/object_pool_manager.hpp"
#include "engine/scene/world.hpp"
#include "tests/core/world/world_test_support.hpp"

namespace pallamore::testing {
namespace {

using Type = ObjectPoolManager::ObjectType;

class ObjectPoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mProvider = std::make_shared<TemplateProvider>();
        mPrevious = ResourceManager::instance().SetProvider(mProvider);
        // A failed assertion here skips the test body but not TearDown, which is why mPrevious is
        // stored first.
        ASSERT_TRUE(GameDataManager::instance().LoadGameDataFromDocument(MakeWorldGameData()));
        auto& object = engine::GameObject::Create("Pool");
        mPool = &object.AddComponent<ObjectPoolManager>();
        mScene.Step(0.0);  // the first frame fills the pools
    }
    void TearDown() override { ResourceManager::instance().SetProvider(mPrevious); }

    // Members are destroyed in reverse order, so mScene and the pool object in it go before mData.
    ScopedTestWorld mData;
    engine::World mScene;
    std::shared_ptr<TemplateProvider> mProvider;
    std::shared_ptr<ResourceProvider> mPrevious;
    ObjectPoolManager* mPool = nullptr;
};

TEST_F(ObjectPoolTest, FirstFrameFillsEveryPool) {
    const std::size_t kinds = GameDataManager::instance().guests().size();
    ASSERT_GT(kinds, 0u);
    EXPECT_EQ(mPool->GuestKindCount(), kinds);
    // The position in guests() is also the pool index that GetGuestObject takes.
    for (std::size_t i = 0; i < kinds; ++i)
        EXPECT_EQ(mPool->GuestPoolSize(i), 10u);
    EXPECT_EQ(mPool->PoolSize(Type::Coin), 100u);
    EXPECT_EQ(mPool->PoolSize(Type::Coin_Balloon), 10u);
    EXPECT_EQ(mPool->PoolSize(Type::Fx_Twinkle), 10u);
    EXPECT_EQ(ObjectPoolManager::instance, mPool);
}

TEST_F(ObjectPoolTest, EleventhGuestIsANewCopyReusedLater) {
    std::set<engine::GameObject*> taken;
    for (int i = 0; i < 10; ++i) {
        engine::GameObject* guest = mPool->GetGuestObject(0);
        ASSERT_NE(guest, nullptr);
        EXPECT_TRUE(guest->ActiveSelf());
        taken.insert(guest);
    }
    // A set drops duplicates, so ten entries mean that no guest was handed out twice.
    EXPECT_EQ(taken.size(), 10u);
    engine::GameObject* eleventh = mPool->GetGuestObject(0);
    ASSERT_NE(eleventh, nullptr);
    EXPECT_FALSE(taken.count(eleventh));
    EXPECT_EQ(mPool->GuestPoolSize(0), 11u);
    for (auto* guest : taken)
        guest->SetActive(true);  // all stay in use
    eleventh->SetActive(false);
    EXPECT_EQ(mPool->GetGuestObject(0), eleventh);
    EXPECT_EQ(mPool->GuestPoolSize(0), 11u);
}

// A guest counts as free only when it is inactive, has no store as parent and is back on floor 0.
// Each of the two guests here fails one of these conditions.
TEST_F(ObjectPoolTest, GuestStillAtAStoreIsNotHandedOut) {
    engine::GameObject* first = mPool->GetGuestObject(0);
    engine::GameObject* second = mPool->GetGuestObject(0);
    auto& store = engine::GameObject::Create("Store");
    first->SetParent(&store);
    first->SetActive(false);  // inactive but still attached
    second->SetActive(false);
    second->GetComponent<Guest>()->SetFloor(3);  // inactive, floor not reset
    engine::GameObject* next = mPool->GetGuestObject(0);
    EXPECT_NE(next, first);
    EXPECT_NE(next, second);
    // Seven copies that were never taken are free as well, so the match shows that a returned
    // guest is picked ahead of them.
    second->GetComponent<Guest>()->SetFloor(0);
    EXPECT_EQ(mPool->GetGuestObject(0), second);
}

TEST_F(ObjectPoolTest, EffectsAndUnknownKinds) {
    for (Type type : {Type::Coin, Type::Coin_Balloon, Type::Fx_Twinkle}) {
        engine::GameObject* object = mPool->GetReusableObject(type);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->Name(), ObjectPoolManager::PathOf(type));
        object->SetActive(false);
        EXPECT_EQ(mPool->GetReusableObject(type), object);
    }
    // A value without a pool gives null and an empty path, and a guest index past the last kind
    // gives null too.
    EXPECT_EQ(mPool->GetReusableObject(static_cast<Type>(7)), nullptr);
    EXPECT_EQ(ObjectPoolManager::PathOf(static_cast<Type>(7)), "");
    EXPECT_EQ(mPool->GetGuestObject(999), nullptr);
}

// The first free effect object in list order, however its objects were freed: by themselves, out
// of order, through a hidden parent, while under a hidden parent, or destroyed.
TEST_F(ObjectPoolTest, EffectsComeBackAsTheFirstFreeInListOrder) {
    std::vector<engine::GameObject*> coins;
    // The pool starts with all its coins free, so coins[i] is the coin at list position i. The
    // checks below depend on that.
    for (int i = 0; i < 100; ++i)
        coins.push_back(mPool->GetReusableObject(Type::Coin));
    engine::GameObject* extra = mPool->GetReusableObject(Type::Coin);
    EXPECT_EQ(mPool->PoolSize(Type::Coin), 101u) << "every copy was in use";
    ASSERT_EQ(std::set<engine::GameObject*>(coins.begin(), coins.end()).size(), 100u);
    EXPECT_FALSE(std::set<engine::GameObject*>(coins.begin(), coins.end()).count(extra));

    // Freed as 70, then 20, but handed out as 20, then 70: the list position decides, not the time
    // of release.
    coins[70]->SetActive(false);
    coins[20]->SetActive(false);
    EXPECT_EQ(mPool->GetReusableObject(Type::Coin), coins[20]);
    EXPECT_EQ(mPool->GetReusableObject(Type::Coin), coins[70]);

    // Moved under a hidden parent it is not free (it is still active itself), and taken back
    // out of sight there it is free although nothing could see it go.
    auto& hidden = engine::GameObject::Create("Hidden");
    hidden.SetActive(false);
    coins[5]->SetParent(&hidden);
    // Position 5 comes before 90, so coins[5] would be returned here if a hidden parent alone made
    // it free.
    coins[90]->SetActive(false);
    EXPECT_EQ(mPool->GetReusableObject(Type::Coin), coins[90]);
    coins[5]->SetActive(false);
    EXPECT_EQ(mPool->GetReusableObject(Type::Coin), coins[5]);

    // A hidden parent shown again: its coins were in use all along.
    coins[8]->SetParent(&hidden);
    hidden.SetActive(true);
    coins[40]->SetActive(false);
    EXPECT_EQ(mPool->GetReusableObject(Type::Coin), coins[40]);

    // A destroyed copy is passed over.
    coins[1]->Destroy();
    mScene.Step(0.0);
    coins[2]->SetActive(false);
    EXPECT_EQ(mPool->GetReusableObject(Type::Coin), coins[2]);
    engine::GameObject* made = mPool->GetReusableObject(Type::Coin);
    // The list had 101 entries and the destroyed coin keeps its place in the count, so one new
    // copy makes 102.
    EXPECT_EQ(mPool->PoolSize(Type::Coin), 102u) << "no copy was free: a new one is made";
    made->SetActive(false);
    EXPECT_EQ(mPool->GetReusableObject(Type::Coin), made);
}

TEST_F(ObjectPoolTest, ResetForgetsEarlierCopies) {
    engine::GameObject* before = mPool->GetReusableObject(Type::Coin);
    before->SetActive(false);
    mPool->Reset();
    EXPECT_EQ(mPool->PoolSize(Type::Coin), 100u);
    // Drawing 100 times uses up the whole refilled pool, so the old coin cannot be waiting further
    // back in it.
    for (int i = 0; i < 100; ++i)
        EXPECT_NE(mPool->GetReusableObject(Type::Coin), before);
}

TEST_F(ObjectPoolTest, SecondPoolDestroysItsOwnObject) {
    auto& other = engine::GameObject::Create("Pool2");
    other.AddComponent<ObjectPoolManager>();
    mScene.Step(0.0);
    // Looked up by path because the reference `other` no longer points to a live object after the
    // step.
    EXPECT_EQ(mScene.FindPath("Pool2"), nullptr);
    EXPECT_EQ(ObjectPoolManager::instance, mPool);
}

// Written without the fixture, whose SetUp would load game data that still has guests.
TEST(ObjectPoolNoGuests, EffectPoolsAreFilledAllTheSame) {
    ScopedTestWorld data;
    auto provider = std::make_shared<TemplateProvider>();
    auto previous = ResourceManager::instance().SetProvider(provider);
    MsgGameData doc = MakeWorldGameData();
    doc.guests.clear();
    ASSERT_TRUE(GameDataManager::instance().LoadGameDataFromDocument(std::move(doc)));
    {
        // The inner block ends the scene before the previous provider is put back.
        engine::World scene;
        auto& pool = engine::GameObject::Create("Pool").AddComponent<ObjectPoolManager>();
        scene.Step(0.0);
        EXPECT_EQ(pool.GuestKindCount(), 0u);
        EXPECT_EQ(pool.PoolSize(Type::Coin), 100u);
    }
    ResourceManager::instance().SetProvider(previous);
}

}  // namespace
}  // namespace pallamore::testing
