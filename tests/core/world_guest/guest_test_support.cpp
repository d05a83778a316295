/*
 * Builds the world the guest and tip tests run in: resources, game data, a player, and on request
 * a store, a pool or a guest. Assets are looked up in memory first and then among the game's
 * files, so tests control the data while using the real layouts. The constructor installs the
 * shared state, such as the resource provider and the current user, and the destructor puts it
 * back. The helpers change that user and game data, so call them before creating the objects that
 * read them.
 */
#include "tests/core/world_guest/guest_test_support.hpp"

#include "core/gamedata/engine_resource_provider.hpp"
#include "core/world/guest.hpp"
#include "core/world/object_pool_manager.hpp"
#include "core/world/store.hpp"
#include "engine/anim/animator.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/resources.hpp"
#include "engine/ui/ui_kit.hpp"

namespace pallamore::testing {

LayoutProvider::LayoutProvider()
    : mMemory(MakeResources()),
      mEngine(std::make_unique<EngineResourceProvider>(engine::Resources::Default())) {}

// Memory comes first so that the fixture's documents win over files of the same path and kind.
std::shared_ptr<const Asset> LayoutProvider::Find(std::string_view path, AssetKind kind) {
    if (auto found = mMemory->Find(path, kind))
        return found;
    return mEngine->Find(path, kind);
}

// Templates are always built by the engine's provider, even though Find() may answer from memory.
engine::GameObject* LayoutProvider::Instantiate(const Asset& objectTemplate,
                                                engine::GameObject* parent) {
    return mEngine->Instantiate(objectTemplate, parent);
}

// Component types are registered before a template is instantiated, since the layouts refer to
// them. The player must be adopted before SetFoodLevel(), which edits the current user in place.
GuestWorldTest::GuestWorldTest() {
    RegisterGuestComponents();
    engine::RegisterAnimComponents();
    engine::RegisterCanvasComponents();
    engine::RegisterPhysicsComponents();
    engine::RegisterUiComponents();
    // Without the variable the path is relative to the working directory: "./resources".
    const char* source = std::getenv("PALLAMORE_SOURCE_DIR");
    engine::Resources::Default().SetSearchRoots(
        {std::filesystem::path(source != nullptr ? source : ".") / "resources"});
    mPreviousProvider = ResourceManager::instance().SetProvider(std::make_shared<LayoutProvider>());
    // A fixed seed makes random walk speeds and coin throws repeat from run to run.
    engine::SeedDefaultRandom(11);
    MsgUser user;
    user.tutorial_finished = true;
    UserDataManager::instance().AdoptUser(std::move(user));
    SetFoodLevel(1);
}

// The scene and the HUD double are members, so they still exist while this body runs and are
// destroyed after it.
GuestWorldTest::~GuestWorldTest() {
    UserDataManager::instance().AdoptUser(MsgUser{});
    ResourceManager::instance().SetProvider(mPreviousProvider);
    engine::Resources::Default().SetSearchRoots({});
}

void GuestWorldTest::ReloadData(const std::function<void(MsgGameData&)>& edit) {
    // Each reload starts from a new document, so the edits of an earlier call are gone.
    MsgGameData doc = MakeGameData();
    edit(doc);
    auto status = GameDataManager::instance().LoadGameDataFromDocument(std::move(doc));
    ASSERT_TRUE(status) << status.Error();
}

// Replaces the player's dishes instead of adding to them, so repeated calls leave one dish at
// most.
void GuestWorldTest::SetFoodLevel(std::uint32_t level) {
    auto& foods = User().foods;
    foods.clear();
    if (level > 0) {
        MsgUserFood food;
        food.uid = uid::kFoodKorean1;
        food.lev = level;
        foods.push_back(food);
    }
}

engine::GameObject* GuestWorldTest::Instantiate(std::string_view path, engine::GameObject* parent) {
    return engine::Resources::Default().Instantiate(path, parent);
}

Store& GuestWorldTest::MakeStore() {
    MsgUserStore userStore;
    userStore.uid = uid::kStoreKorean1;
    userStore.lev = 1;
    userStore.floor = 1;
    userStore.region = uid::kRegion1;
    // Both lists are cleared and filled together: each store has its stored gold at the same
    // index.
    User().stores.clear();
    User().stored_gold.clear();
    User().stores.push_back(userStore);
    User().stored_gold.push_back(0);
    auto& object = engine::GameObject::Create("Store");
    engine::GameObject::Create("RootGuest", &object);
    Store& store = object.AddComponent<Store>();
    // Pass the record held by the player, not the local userStore, which ends with this function.
    store.SetStoreInfo(User().stores.back());
    return store;
}

void GuestWorldTest::MakePool(const std::function<void(MsgGameData&)>& edit) {
    ReloadData([&](MsgGameData& doc) {
        if (edit)
            edit(doc);
        MsgGuest guest;
        guest.uid = 9101;
        guest.object_template = NullableString("guest_1");
        doc.guests.push_back(guest);
    });
    engine::GameObject::Create("Pool").AddComponent<ObjectPoolManager>();
    // A frame of zero length lets the pool fill itself without moving time on, so frame counts in
    // the tests start at 0.
    mScene.Step(0.0);
}

Guest& GuestWorldTest::BringInGuest(Store* store, float waitingTime) {
    engine::GameObject* object = Instantiate("Guest/guest_1");
    EXPECT_NE(object, nullptr);
    Guest* guest = object->GetComponent<Guest>();
    EXPECT_NE(guest, nullptr);
    // Waiting time, floor and dish are set before the guest enters, because entering starts the
    // visit that uses them.
    guest->SetWaitingTime(waitingTime);
    guest->SetFloor(1);
    guest->SetFood(GameDataManager::instance().GetFood(uid::kFoodKorean1));
    if (store != nullptr) {
        store->BringInNextGuest(*object);
    } else {
        auto& root = engine::GameObject::Create("RootGuest");
        object->SetParent(&root, false);
        guest->Reset();
    }
    return *guest;
}

}  // namespace pallamore::testing
