// The world controller: set-up, the per-frame step, taps, the world-wide store operations,
// purchases and the game-service handler. Layout and region scrolling are in
// game_scene_layout.cpp, chef placement and store removal in game_scene_placement.cpp.
#include "core/world/game_scene.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

#include "core/gamedata/constants.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/managers/quest_manager.hpp"
#include "core/managers/scene_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/world_ports.hpp"
#include "core/world/guest.hpp"
#include "core/world/object_pool_manager.hpp"
#include "core/world/sound_manager.hpp"
#include "core/world/store.hpp"
#include "core/world/tip.hpp"
#include "data/records/text_keys.hpp"
#include "engine/anim/animator.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/camera.hpp"
#include "engine/world_canvas/canvas_ui.hpp"

namespace pallamore {

namespace {

// Non-owning pointer to the live scene. OnCreate sets it and OnDestroy clears it, so Find() gives
// null outside that span and callers have to check for it.
GameScene* gScene = nullptr;

constexpr const char* kRealm = "game_pallamore";
// Local to the "Kitchen" child the balloon is attached to, not a world position.
constexpr engine::Vec3 kBalloonPosition{-2.29f, -0.28f, 0.0f};
// Longest time the HUD camera stays deaf to touches. OnUpdate lifts the lock sooner when the
// pointer is released.
constexpr float kHudTouchLockSeconds = 5.0f;

// Shared body of the service callbacks that have no behaviour here: it logs the callback's name as
// an error and changes no state.
void NotImplemented(std::string_view slot) {
    engine::LogError(std::string("GameScene.") + std::string(slot) + ": not implemented");
}

}  // namespace

GameScene* GameScene::Find() {
    return gScene;
}

UserDataManager& GameScene::Users() const {
    return RulesPlayer(mUsers);
}

// The strings are the names by which methods are reached at run time: OnCreate binds the expand
// button to "OnBtnExpand" and the touch lock schedules "EndTouchByEventSystem" through CallLater.
// Renaming a method means keeping its string and the places that use it in step.
void GameScene::Describe(engine::TypeBuilder<GameScene>& type) {
    type.Method("ScrollRegionEnd", &GameScene::ScrollRegionEnd)
        .Method("OnBtnExpand", &GameScene::OnBtnExpand)
        .Method("EndTouchByEventSystem", &GameScene::EndTouchByEventSystem)
        .Method("FallDownAnimEnd", &GameScene::FallDownAnimEnd)
        .Method("CloudAnimEnd", &GameScene::CloudAnimEnd)
        .Method("AnimateCloud", &GameScene::AnimateCloud)
        .Method("DestroyStoreAnimEnd", &GameScene::DestroyStoreAnimEnd)
        .Field("mFloorHeight", &GameScene::mFloorHeight)
        .Field("mDataSaveInterval", &GameScene::mDataSaveInterval)
        .Field("mNextDataSaveTime", &GameScene::mNextDataSaveTime);
}

// ---- Creation and the first frame ----------------------------------------------------------

void GameScene::OnCreate() {
    // Registered before the rest of the set-up, so code reached from the steps below already gets
    // this scene from Find().
    gScene = this;
    engine::World& world = GetWorld();
    if (engine::GameObject* camera = world.FindPath("Main Camera"))
        mMainCamera = camera->GetComponent<engine::Camera>();
    if (engine::GameObject* scroll = world.FindPath("Canvas/Panel/ScrollRect"))
        mScrollRect = scroll->GetComponent<engine::CanvasScrollRect>();
    if (engine::GameObject* content = world.FindPath("Canvas/Panel/ScrollRect/RectTransform")) {
        mRectTransform = content;
        mBtnExpand = content->FindChild("RootExpand/BtnExpand");
        mRootRegion = content->FindChild("RootRegion");
    }
    if (auto* button = mBtnExpand ? mBtnExpand->GetComponent<engine::CanvasButton>() : nullptr)
        button->OnClick().Add(*this, "OnBtnExpand");

    // Started without the intro (built-in data): the world loads what is not loaded yet.
    if (!Constants::useDownloadData) {
        // Game data comes first because the player is initialised only once it is loaded, and only
        // if there is no user yet. A failure is logged and creation carries on, which is why later
        // code tests IsLoaded() and user() again before using them.
        if (!GameDataManager::instance().IsLoaded()) {
            if (auto status = GameDataManager::instance().LoadGameData(); !status)
                engine::LogError("GameScene: game data not loaded: " + status.Error());
        }
        if (GameDataManager::instance().IsLoaded() && Users().user() == nullptr) {
            if (auto status = Users().Init(); !status)
                engine::LogError("GameScene: the player is not loaded: " + status.Error());
        }
    }
    Users().SetGameUI();

    // Visible width in the content's local units: camera height (2 * ortho) times the aspect
    // ratio, divided by both scales. With ortho 5, a 1080 x 1920 screen and scales of 0.5 and 1,
    // that is 10 * 0.5625 / 0.5 = 11.25. Without a camera, ortho is half the pixel height, so the
    // result before scaling is the pixel width.
    const engine::SizeI screen = world.ScreenSize();
    const float ortho =
        mMainCamera ? mMainCamera->OrthographicSize() : static_cast<float>(screen.height) * 0.5f;
    const engine::GameObject* canvas = world.FindPath("Canvas");
    const float canvasScale = canvas != nullptr ? canvas->LocalScale().x : 1.0f;
    const float contentScale = mRectTransform ? mRectTransform->LocalScale().x : 1.0f;
    const float divisor = canvasScale * contentScale;
    // A zero height or scale would divide by zero; in that case mScreenWidth keeps the value it
    // had.
    if (screen.height > 0 && divisor != 0.0f) {
        mScreenWidth =
            (2.0f * ortho * static_cast<float>(screen.width) / static_cast<float>(screen.height)) /
            divisor;
    }

    // Chosen before LoadRegions() runs below. Without game data there is no first region and
    // mCurrentRegion stays as it was.
    if (const MsgRegion* first = FirstRegion())
        mCurrentRegion = first;

    // The callback holds a raw this, so the subscription must not outlive the scene; OnDestroy
    // resets it.
    mSwipeSubscription = engine::TouchGestures::Of(world).Subscribe(
        engine::GestureKind::SwipeEnd, [this](const engine::Gesture& g) { OnSwipeEnd(g); });
    SetSkillListener(this);
    LoadRegions();
}

void GameScene::OnStart() {
    engine::Time::SetTargetFrameRate(30);
    auto& online = engine::Services().Get<WorldOnlinePort>();
    // Both online callbacks can arrive after the scene is gone. They hold a handle instead of this
    // and do nothing once it resolves to null.
    engine::Handle<GameScene> self(this);
    // The patch result is ignored: the game-service handler is set up whether the patch succeeded
    // or not.
    online.StartPatch([self](bool) {
        if (GameScene* scene = self.Get())
            scene->InitVyGameLib();
    });
    ResetCloudAnimation();
    online.InitializePurchasing();
    online.SetPurchaseCompletion([self](const std::string& pid, const std::string& err) {
        if (GameScene* scene = self.Get())
            scene->OnPurchaseComplete(pid, err);
    });
    // The world builds its stores itself when the first frame ends; a later start by the HUD's
    // first frame is the same routine and is ignored while it has run.
    CheckPosition();
}

void GameScene::OnQuit() {
    // Gold still on its way into a till or the wallet belongs in the last save.
    for (Store* store : AllStores())
        store->LandTillInFlight();
    if (GameUiPort* ui = FindGameUI())
        ui->LandGoldInFlight();
    Users().SaveUser();
}

void GameScene::OnDestroy() {
    // Each global slot is cleared only if it still points here. If another scene has already
    // registered itself, an unconditional clear would wipe out that scene's registration.
    if (gScene == this)
        gScene = nullptr;
    if (FindSkillListener() == this)
        SetSkillListener(nullptr);
    if (KobalGameIServiceAPI::Handler() == this)
        KobalGameIServiceAPI::SetHandler(nullptr);
    engine::Services().Get<WorldOnlinePort>().SetPurchaseCompletion({});
    mSwipeSubscription.Reset();
    // If the scene goes away during a touch lock, neither OnUpdate nor the delayed call can be
    // relied on to lift it, so the HUD camera gets its touches back here.
    if (auto* hudCamera = HudCamera())
        hudCamera->SetTouchEnabled(true);
}

void GameScene::CheckPosition() {
    // Lets the routine run once per set-up. Reset() clears the flag before calling again;
    // otherwise the stores it destroyed would not be rebuilt.
    if (mCheckPositionStarted)
        return;
    mCheckPositionStarted = true;
    StartTask(_CheckPosition());
}

engine::Task GameScene::_CheckPosition() {
    // Waiting for the end of the frame also matters after Reset(): the rebuild starts later than
    // the Destroy() calls made on the old stores, not in the middle of them.
    co_await engine::EndOfFrame{};
    if (GameUiPort* ui = FindGameUI()) {
        if (engine::GameObject* canvas = GetWorld().FindPath("Canvas"))
            canvas->SetPosition(ui->GetGroundEdge());
    }
    // Recorded before LoadStores(), which moves the content. LowestVisibleFloor() measures
    // scrolling from this value, so reading it afterwards would shift every floor it computes.
    if (mRectTransform)
        mInitialPosY = mRectTransform->LocalPosition().y;
    // Has to precede the two steps below: the balloon hangs in the kitchen of a store built here,
    // and the revenue is a sum over the built stores.
    LoadStores();
    if (const MsgUser* user = Users().user(); user != nullptr && user->tutorial_finished)
        SpawnBallon();
    CalculateRevenuePerSecond();
}

// ---- Every frame -----------------------------------------------------------------------------

void GameScene::OnUpdate() {
    // There may be no user if loading failed in OnCreate; play time is then simply not counted.
    if (MsgUser* user = Users().user())
        user->playtime += engine::Time::DeltaTime();
    CheckPeriodicSave(engine::Time::GameTimeSeconds());
    Users().CheckUserPrefSave();
    if (engine::Time::GameTime() > kVisibleFloorsDelay)
        CheckVisibleFloors();
    HandleTouches(GetWorld().Input().Touches());
    // The HUD's touch lock ends with the touch that started it.
    if (mHudTouchLocked && !GetWorld().Input().PointerHeld())
        EndTouchByEventSystem();
}

// Saves once the clock has passed mNextDataSaveTime. With an interval of 60 and the next save due
// at 60, a clock of 61 saves and moves the schedule to 120. A clock of 200 also saves once, but
// 120 has already passed, so the next save is set to 260.
void GameScene::CheckPeriodicSave(double gameClock) {
    if (gameClock <= static_cast<double>(mNextDataSaveTime))
        return;
    // Set before SaveUser() so that the flag is already in place for this save; OnQuit saves
    // without setting it.
    Users().SetSaveToCloud(true);
    Users().SaveUser();
    // One save however far the clock ran ahead: the schedule keeps its rhythm, and when even the
    // next slot has passed it starts again from now.
    mNextDataSaveTime += mDataSaveInterval;
    if (static_cast<double>(mNextDataSaveTime) <= gameClock)
        mNextDataSaveTime = static_cast<float>(gameClock) + mDataSaveInterval;
}

// Reacts only to the frame in which a lone finger goes down. Held, moved or lifted touches and any
// frame with two or more fingers are ignored, so one press gives at most one tap.
void GameScene::HandleTouches(const std::vector<engine::Touch>& touches) {
    if (touches.size() != 1 || touches.front().phase != engine::TouchPhase::Began)
        return;
    std::vector<engine::GameObject*> objects;
    for (const auto& hit : engine::Physics2D::RaycastAll(GetWorld(), touches.front().position)) {
        if (hit.object != nullptr)
            objects.push_back(hit.object);
    }
    RouteTap(objects);
}

// Works in two passes: it first picks the targets from the hits, then taps them. Every tip hit is
// tapped, but only one guest, the one that has waited longest. For waiting guests with elapsed
// times 2, 5 and 3 the second is chosen.
void GameScene::RouteTap(const std::vector<engine::GameObject*>& hits) {
    Guest* chosen = nullptr;
    float longest = 0.0f;
    std::unordered_set<const Tip*> tapped;
    std::vector<engine::Handle<Tip>> tips;
    for (engine::GameObject* object : hits) {
        if (object == nullptr || object->IsDestroyPending())
            continue;
        if (Guest* guest = object->GetComponentInParent<Guest>()) {
            // The strict comparison against a start of 0 means a guest with no elapsed time is not
            // picked, and on a tie the earlier hit stays.
            if (guest->IsWaiting() && !guest->IsComplete() && guest->Elapsed() > longest) {
                chosen = guest;
                longest = guest->Elapsed();
            }
        }
        // Several hit objects can belong to the same Tip through their parents; the set keeps that
        // tip from being tapped more than once.
        if (Tip* tip = object->GetComponentInParent<Tip>();
            tip != nullptr && tapped.insert(tip).second)
            tips.emplace_back(tip);
    }
    // A tap may destroy other targets, so the guest and the tips are held by handle and looked up
    // again just before their own OnTap().
    engine::Handle<Guest> chosenHandle(chosen);
    for (const auto& tip : tips) {
        if (Tip* live = tip.Get())
            live->OnTap();
    }
    if (Guest* guest = chosenHandle.Get())
        guest->OnTap();
}

// ---- Stores ------------------------------------------------------------------------------------

std::vector<Store*> GameScene::AllStores() const {
    // Built afresh from the scene tree on each call, across all regions and not just the current
    // one. Stores already marked for destruction are left out, so totals and skill effects don't
    // count them. The pointers are not owning and should not be kept beyond the immediate use.
    std::vector<Store*> stores;
    engine::GameObject* root = mRootRegion.Get();
    if (root == nullptr)
        return stores;
    for (engine::GameObject* region : root->Children()) {
        engine::GameObject* storeRoot = region->FindChild("RootStore");
        if (storeRoot == nullptr)
            continue;
        for (engine::GameObject* child : storeRoot->Children()) {
            if (child->IsDestroyPending())
                continue;
            if (Store* store = child->GetComponent<Store>())
                stores.push_back(store);
        }
    }
    return stores;
}

// Matches by uid, not by address, so a copy of a region record works too. Returns -1 for a null
// region, for data that is not loaded and for an unknown uid.
std::int32_t GameScene::RegionIndex(const MsgRegion* region) const {
    if (region == nullptr || !GameDataManager::instance().IsLoaded())
        return -1;
    const auto& regions = GameDataManager::instance().regions();
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (regions[i].uid == region->uid)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// The position in the game data's region list doubles as the child index under RootRegion, so
// those children must stay in the same order as the list. Inserting or reordering one would send
// stores to the wrong region.
engine::GameObject* GameScene::RegionChild(const MsgRegion* region) const {
    const std::int32_t index = RegionIndex(region);
    engine::GameObject* root = mRootRegion.Get();
    if (index < 0 || root == nullptr)
        return nullptr;
    return root->Child(static_cast<std::size_t>(index));
}

engine::GameObject* GameScene::GetStoreRoot(const MsgRegion* region) {
    engine::GameObject* child = RegionChild(region);
    return child != nullptr ? child->FindChild("RootStore") : nullptr;
}

// Negative floors are refused before the cast to unsigned, where -1 would turn into 4294967295. A
// store awaiting destruction is skipped, so its floor already counts as empty.
Store* GameScene::GetStoreInfo(std::int32_t floor, const MsgRegion* region) {
    engine::GameObject* storeRoot = GetStoreRoot(region);
    if (storeRoot == nullptr || floor < 0)
        return nullptr;
    for (engine::GameObject* child : storeRoot->Children()) {
        if (child->IsDestroyPending())
            continue;
        Store* store = child->GetComponent<Store>();
        if (store != nullptr && store->Floor() == static_cast<std::uint32_t>(floor))
            return store;
    }
    return nullptr;
}

// Creates the restaurant object for a saved store and links the two. A null region means the
// current one. On failure it logs, returns null and leaves the saved store's own fields unchanged.
Store* GameScene::BuildStore(MsgUserStore& userStore, const MsgRegion* region) {
    if (region == nullptr)
        region = mCurrentRegion;
    const MsgStore* record = GameDataManager::instance().GetStore(userStore.uid);
    engine::GameObject* storeRoot = GetStoreRoot(region);
    // Levels count from 1 while upgrade_list counts from 0, so level 1 reads entry 0 and the
    // highest valid level equals the list's size. A region that is still null yields no storeRoot
    // and leaves here too, which keeps the dereference of region further down valid.
    if (record == nullptr || userStore.lev < 1 || userStore.lev > record->upgrade_list.size() ||
        storeRoot == nullptr) {
        engine::LogError("GameScene.BuildStore: no restaurant for store uid " +
                         std::to_string(userStore.uid) + " level " + std::to_string(userStore.lev));
        return nullptr;
    }
    const auto& level = record->upgrade_list[userStore.lev - 1];
    engine::GameObject* object = ResourceManager::instance().LoadAndInstantiate(
        "Store/" + level.object_template.Str(), storeRoot);
    Store* store = object != nullptr ? object->GetComponent<Store>() : nullptr;
    if (store == nullptr) {
        engine::LogError("GameScene.BuildStore: no restaurant object \"Store/" +
                         level.object_template.Str() + "\"");
        // An object without a Store component is removed again; left in place it would stand in
        // the region without being found by AllStores() or GetStoreInfo().
        if (object != nullptr)
            object->Destroy();
        return nullptr;
    }
    // Floors are stacked upwards from 1: floor 1 sits at y = 0 and floor 3 at twice mFloorHeight.
    object->SetLocalPosition({0.0f, mFloorHeight * static_cast<float>(userStore.floor - 1), 0.0f});
    object->SetLocalScale(engine::Vec3::One());
    MsgUserChef* chef = Users().GetUserChefAtFloor(userStore.floor, *region);
    store->SetStoreInfo(userStore);
    store->SetChef(chef);
    // Writes back the region actually used, which matters when the caller passed null.
    // IsStoreInWindow() compares this uid, so a stale value would hide the store in its own
    // region.
    userStore.region = region->uid;
    return store;
}

void GameScene::LoadStores() {
    if (mScrollRect)
        mScrollRect->SetContentSize({kContentWidth, 8.3f});
    if (mRectTransform)
        mRectTransform->SetLocalPosition({0.0f, kBottomContentY, 1.0f});
    if (MsgUser* user = Users().user(); user != nullptr && GameDataManager::instance().IsLoaded()) {
        // Iterates by reference because BuildStore() writes to the saved store and hands it to the
        // Store component; a loop copy would lose the first and leave the second tied to a
        // temporary.
        for (MsgUserStore& userStore : user->stores)
            BuildStore(userStore, GameDataManager::instance().GetRegion(userStore.region));
    }
    // Runs after the loop so that the scroll contents are adjusted with the stores already in
    // place, replacing the provisional size and position set above.
    AdjstScrollContents(POSITION::TOP);
}

void GameScene::CollectAll() {
    for (Store* store : AllStores())
        store->CollectMoney();
}

std::uint64_t GameScene::GetTotalGoldInStores() {
    std::uint64_t total = 0;
    for (Store* store : AllStores())
        total += store->StoredGold();
    return total;
}

// Recomputes the total from scratch and pushes it to the HUD if there is one. The total isn't
// cached, so this must be called again after a change that affects earnings, as both skill
// callbacks do.
std::uint64_t GameScene::CalculateRevenuePerSecond() {
    std::uint64_t sum = 0;
    for (Store* store : AllStores())
        sum += store->GetRevenuePerSecond();
    if (GameUiPort* ui = FindGameUI())
        ui->UpdateRevenuePerSecond(sum);
    return sum;
}

void GameScene::UpdateAllStoreGuestInterval() {
    for (Store* store : AllStores())
        store->UpdateGuestInterval();
}

void GameScene::SetAllStoretoFull() {
    for (Store* store : AllStores())
        store->SetStoredGoldToFull();
}

// Applies a skill to the stores in all regions, then updates sound, HUD buttons and revenue.
// Guest_Up changes the guest interval and the background music, Instant_Sell clears the guests'
// waiting times, and Price_Up only adds a sound here. An unknown uid does nothing.
void GameScene::SkillActivated(std::uint32_t uid) {
    const MsgSkill* skill = GameDataManager::instance().GetSkill(uid);
    if (skill == nullptr)
        return;
    for (Store* store : AllStores()) {
        store->ShowSkillEffect(*skill, true);
        if (skill->type == SkillType::Guest_Up)
            store->UpdateGuestInterval();
        else if (skill->type == SkillType::Instant_Sell)
            store->SetAllGuestWaitingTimeToZero();
    }
    if (SoundManager* sound = SoundManager::instance) {
        if (skill->type == SkillType::Price_Up)
            sound->PlayFx(SoundManager::FX::Skill_Gold, false);
        else if (skill->type == SkillType::Guest_Up)
            sound->PlayBG(SoundManager::BG::BG_BOOST);
    }
    if (GameUiPort* ui = FindGameUI())
        ui->CheckSkillButtons();
    // Comes last so that the sum is taken after the stores have reacted to the skill.
    CalculateRevenuePerSecond();
}

// Mirror of SkillActivated(). Guest_Up needs its interval recomputed and the normal music back,
// and Price_Up its sound stopped. Instant_Sell has no branch because it acts once on activation
// and leaves nothing to undo.
void GameScene::SkillDeactivated(std::uint32_t uid) {
    const MsgSkill* skill = GameDataManager::instance().GetSkill(uid);
    if (skill == nullptr)
        return;
    for (Store* store : AllStores()) {
        store->ShowSkillEffect(*skill, false);
        if (skill->type == SkillType::Guest_Up)
            store->UpdateGuestInterval();
    }
    if (SoundManager* sound = SoundManager::instance) {
        if (skill->type == SkillType::Price_Up)
            sound->StopFx(SoundManager::FX::Skill_Gold);
        else if (skill->type == SkillType::Guest_Up)
            sound->PlayBG(SoundManager::BG::BG_NORMAL);
    }
    if (GameUiPort* ui = FindGameUI())
        ui->CheckSkillButtons();
    CalculateRevenuePerSecond();
}

// The pointer refers to an element of the game data's own list, so it is valid only as long as
// that list is not rebuilt.
const MsgRegion* GameScene::FirstRegion() const {
    if (!GameDataManager::instance().IsLoaded() || GameDataManager::instance().regions().empty())
        return nullptr;
    return &GameDataManager::instance().regions().front();
}

engine::GameObject* GameScene::SpawnGuestForTutorial() {
    Store* store = GetStoreInfo(1, FirstRegion());
    return store != nullptr ? store->SpawnGuestForTutorial() : nullptr;
}

// Needs the store on floor 1 of the first region to exist already; without it, or without its
// "Kitchen" child, no balloon appears.
void GameScene::SpawnBallon() {
    Store* store = GetStoreInfo(1, FirstRegion());
    engine::GameObject* kitchen = store != nullptr ? store->Owner().FindChild("Kitchen") : nullptr;
    if (kitchen == nullptr)
        return;
    engine::GameObject* balloon =
        ResourceManager::instance().LoadAndInstantiate("UI/Balloon", kitchen);
    if (balloon == nullptr)
        return;
    balloon->SetLocalPosition(kBalloonPosition);
    mBalloon = balloon;
}

// An object marked for destruction can still resolve through the handle for a while; it is
// reported as gone here so that callers don't work with a dying balloon.
engine::GameObject* GameScene::GetBalloon() const {
    engine::GameObject* balloon = mBalloon.Get();
    return balloon != nullptr && !balloon->IsDestroyPending() ? balloon : nullptr;
}

// Clears the world and rebuilds it from the user's data: old stores are destroyed, references to
// them dropped, the pool reset, and CheckPosition() started again to build new stores when the
// frame ends.
void GameScene::Reset() {
    engine::GameObject* expand = mRectTransform ? mRectTransform->FindChild("RootExpand") : nullptr;
    if (engine::GameObject* flash =
            ResourceManager::instance().LoadAndInstantiate("Effect/Fx_Flash", expand)) {
        flash->SetLocalPosition(engine::Vec3::Zero());
        flash->SetLocalScale({100.0f, 100.0f, 1.0f});
    }
    if (engine::GameObject* root = mRootRegion.Get()) {
        for (engine::GameObject* region : root->Children()) {
            if (engine::GameObject* storeRoot = region->FindChild("RootStore")) {
                for (engine::GameObject* child : storeRoot->Children())
                    child->Destroy();
            }
        }
    }
    // The balloon sits under a store's kitchen and goes with that store, so only the handle is
    // dropped. The selections below are cleared because they may point at what was just destroyed.
    mBalloon.Reset();
    mSelectedStore = nullptr;
    mSelectedChef = nullptr;
    // A removal under way ends with its restaurant's object: nothing was charged for it yet.
    mDestroyCharge = {};
    mDestroying = false;
    if (ObjectPoolManager* pool = ObjectPoolManager::instance)
        pool->Reset();
    mCheckPositionStarted = false;
    CheckPosition();
    EnableScroll(true);
}

// ---- Visible floors ------------------------------------------------------------------------

engine::Vec3 GameScene::ContentScale() const {
    return mRectTransform ? mRectTransform->LocalScale() : engine::Vec3::One();
}

// Turns the distance the content has moved down from its starting height into a floor number from
// 1. With a start of 0, content at -5, scale 1 and a floor height of 2, 5 / 2 = 2.5 rounds down to
// 2, giving floor 3. Content above its start is clamped to floor 1.
std::int32_t GameScene::LowestVisibleFloor() const {
    const float contentY = mRectTransform ? mRectTransform->LocalPosition().y : 0.0f;
    const float step = ContentScale().y * mFloorHeight;
    // A zero content scale or floor height would divide by zero, so the first floor is reported
    // instead.
    if (step == 0.0f)
        return 1;
    const float scrolled = std::max(0.0f, mInitialPosY - contentY) / step;
    return static_cast<std::int32_t>(std::floor(scrolled)) + 1;
}

// Called each frame, but walks the stores only when the lowest floor has changed since the last
// pass.
void GameScene::CheckVisibleFloors() {
    const std::int32_t lowest = LowestVisibleFloor();
    if (lowest == mLowestVisibleFloor)
        return;
    SetStoreVisible(mCurrentRegion, lowest, lowest + kVisibleFloorWindow);
    mLowestVisibleFloor = lowest;
}

// Both bounds are inclusive, so a window from 3 to 5 takes in floors 3, 4 and 5. A null region or
// a store without saved data is outside every window.
bool GameScene::IsStoreInWindow(const Store& store, const MsgRegion* region, std::int32_t min,
                                std::int32_t max) {
    const MsgUserStore* userStore = store.UserStore();
    // Widened to a signed 64-bit value so that the unsigned floor compares correctly with signed
    // bounds; a negative min would otherwise become a huge unsigned number.
    const auto floor = static_cast<std::int64_t>(store.Floor());
    return region != nullptr && userStore != nullptr && userStore->region == region->uid &&
           min <= floor && floor <= max;
}

// Goes through every region's stores, so those outside the given region are hidden in the same
// pass that shows the window.
void GameScene::SetStoreVisible(const MsgRegion* region, std::int32_t min, std::int32_t max) {
    for (Store* store : AllStores())
        store->SetVisible(IsStoreInWindow(*store, region, min, max), false);
}

// ---- HUD touch lock ----------------------------------------------------------------------------

engine::Camera* GameScene::HudCamera() const {
    // Returns null when there is no current world, no such object or no camera on it. OnDestroy
    // calls this as well, so callers have to cope with null.
    engine::World* world = engine::World::CurrentOrNull();
    engine::GameObject* camera = world != nullptr ? world->FindPath("UI Root/Camera") : nullptr;
    return camera != nullptr ? camera->GetComponent<engine::Camera>() : nullptr;
}

void GameScene::OnTouchByEventSystem(bool beginTouch) {
    (void)beginTouch;
    if (engine::Camera* camera = HudCamera()) {
        camera->SetTouchEnabled(false);
        mHudTouchLocked = true;
    }
    // Time limit for the lock, in case OnUpdate doesn't get to end it on the pointer's release.
    CallLater("EndTouchByEventSystem", kHudTouchLockSeconds);
}

// Can run twice for one lock, from OnUpdate and from the delayed call; the second run only enables
// the camera again.
void GameScene::EndTouchByEventSystem() {
    mHudTouchLocked = false;
    if (engine::Camera* camera = HudCamera())
        camera->SetTouchEnabled(true);
}

void GameScene::OnAndroidBack() {
    engine::Application::Quit();
}

// ---- Purchases
// -----------------------------------------------------------------------------------

void GameScene::OnPurchaseComplete(const std::string& pid, const std::string& err) {
    // An empty err means success. The product is then looked up by its store id, the dialog names
    // the amount, and the gems go to the HUD and the quest counter. A pid that matches no gem item
    // shows no dialog and grants nothing.
    auto show = [](std::string_view titleKey, std::string msg) {
        WorldDialogRequest request;
        request.templatePath = "UI/Dialog_Single";
        request.title = StringTable::GetText(titleKey);
        request.msg = std::move(msg);
        request.okTitle = StringTable::GetText(text_keys::kStrOk);
        request.cancelTitle = StringTable::GetText(text_keys::kStrCancel);
        engine::Services().Get<WorldDialogPort>().ShowDialog(std::move(request));
    };
    if (err.empty()) {
        const MsgShopItem* granted = nullptr;
        if (GameDataManager::instance().IsLoaded()) {
            for (const MsgShopItem& item : GameDataManager::instance().shopItems()) {
                // Only gem items with a store id can match, so an item without an id is not
                // granted by an empty pid.
                if (item.type == MsgShopItem::ShopItemType::BuyGem &&
                    !item.product_id_playstore.IsNullOrEmpty() &&
                    item.product_id_playstore.Str() == pid) {
                    granted = &item;
                    break;
                }
            }
        }
        if (granted != nullptr) {
            show(text_keys::kStrTitleBuyGemSucc,
                 Utils::FormatText(StringTable::GetText(text_keys::kStrMsgBuyGemSucc),
                                   {std::to_string(granted->amount)}));
            if (GameUiPort* ui = FindGameUI())
                ui->GainDia(granted->amount);
            if (QuestManager* quests = QuestManager::instance)
                quests->BoughtDiamond(granted->amount);
        }
    } else {
        show(text_keys::kStrTitleBuyGemFail, StringTable::GetText(text_keys::kStrMsgBuyGemFail));
    }
    // Done on every path, success, failure or unknown product, so the dark panel doesn't stay over
    // the screen after a purchase ends.
    if (engine::GameObject* dark = GetWorld().FindPath("UI Root/DarkPanel"))
        dark->SetActive(false);
}

// ---- Game-service handler
// --------------------------------------------------------------------------

void GameScene::InitVyGameLib() {
    // The handler is set before the registration request, so that a reply arriving at once already
    // finds this scene.
    KobalGameIServiceAPI::SetHandler(this);
    KobalGameIServiceAPI::PlayerRegisterToRealm(kRealm);
}

// The outcome of the registration is accepted without any reaction; unlike the callbacks below, it
// doesn't log an error either.
void GameScene::OnPlayerRegisterToRealm(bool isSucc, bool isNew) {
    (void)isSucc;
    (void)isNew;
}
void GameScene::OnPlayerGetMetaByKey(bool, const std::string&) {
    NotImplemented("OnPlayerGetMetaByKey");
}
void GameScene::OnPlayerSetMetaByKey(bool) {
    NotImplemented("OnPlayerSetMetaByKey");
}
void GameScene::OnPlayerSetMetaExtensionByKey(bool, const std::string&, const std::string&) {
    NotImplemented("OnPlayerSetMetaExtensionByKey");
}
void GameScene::OnPlayerClearMetaByKey(bool, const std::string&) {
    NotImplemented("OnPlayerClearMetaByKey");
}
void GameScene::OnCounter(bool, const std::string&, std::int32_t) {
    NotImplemented("OnCounter");
}
void GameScene::OnPlayerRegisterToKakao(bool, bool) {
    NotImplemented("OnPlayerRegisterToKakao");
}
void GameScene::OnPlayerGetMetaByKakaoId(bool, const std::string&, const std::string&) {
    NotImplemented("OnPlayerGetMetaByKakaoId");
}
void GameScene::OnSendPaymentToKakao(bool) {
    NotImplemented("OnSendPaymentToKakao");
}
void GameScene::OnPlayerRegisterToFacebook(bool, bool) {
    NotImplemented("OnPlayerRegisterToFacebook");
}
void GameScene::OnPlayerGetMetaByFacebookId(bool, const std::string&, const std::string&) {
    NotImplemented("OnPlayerGetMetaByFacebookId");
}
void GameScene::OnEventList(bool, const std::string&) {
    NotImplemented("OnEventList");
}
void GameScene::OnEventApply(bool, std::int32_t, std::int32_t) {
    NotImplemented("OnEventApply");
}

}  // namespace pallamore
