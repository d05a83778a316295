// Chef placement (placement mode, a tap on a restaurant, a chef chosen from the list) and the
// removal of a restaurant with the bulldozer and the drop of the floors above it.
#include <map>
#include <string>
#include <utility>

#include "core/format/number_format.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/sound_manager.hpp"
#include "core/world/store.hpp"
#include "engine/anim/animator.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/tween/tween.hpp"
#include "engine/world_canvas/canvas_ui.hpp"

namespace pallamore {

namespace {

constexpr float kSlideDistance = 7.0f;
constexpr float kSlideSeconds = 1.5f;
constexpr float kDropSeconds = 0.3f;
constexpr float kBulldozerX = -3.82f;

// A null object or one without a canvas button is skipped, so callers can pass an expired handle's
// result.
void SetInteractable(engine::GameObject* button, bool interactable) {
    if (auto* canvasButton =
            button != nullptr ? button->GetComponent<engine::CanvasButton>() : nullptr)
        canvasButton->SetInteractable(interactable);
}

}  // namespace

// Starts placement with the chef already chosen. The remembered chef is what makes the next
// OnBtnLocate place him instead of opening the chef list. Scrolling is turned on so that other
// floors can be reached, and building is blocked until the mode ends.
void GameScene::SetChefLocateMode(MsgUserChef& userChef) {
    EnableScroll(true);
    mSelectedChef = &userChef;
    for (Store* store : AllStores())
        store->SetChefLocateMode(true, &userChef);
    SetInteractable(mBtnExpand.Get(), false);
    if (GameUiPort* ui = FindGameUI())
        ui->ShowLocateCancelBtn(true);
    IsLocateMode = true;
}

// Leaves placement without moving anyone; does nothing when no chef is being placed.
void GameScene::CancelChefLocateMode() {
    if (mSelectedChef == nullptr)
        return;
    // The window is worked out once for all stores and remembered as the applied one. With a
    // lowest floor of 4, floors 4 to 7 of the current region are shown and the rest hidden.
    const std::int32_t lowest = LowestVisibleFloor();
    mLowestVisibleFloor = lowest;
    mSelectedChef = nullptr;
    for (Store* store : AllStores()) {
        store->CancelChefLocateMode();
        store->SetVisible(
            IsStoreInWindow(*store, mCurrentRegion, lowest, lowest + kVisibleFloorWindow), true);
    }
    SetInteractable(mBtnExpand.Get(), true);
    if (GameUiPort* ui = FindGameUI())
        ui->ShowLocateCancelBtn(false);
    IsLocateMode = false;
}

// A tap on a restaurant's placement button, in either order: with a chef chosen it places him
// here, without one it remembers the restaurant and opens the list, and OnChefSelect finishes the
// job.
void GameScene::OnBtnLocate(MsgUserStore& userStore) {
    GameUiPort* ui = FindGameUI();
    if (ui != nullptr && (ui->IsDialogShowing() || ui->IsMenuShowing()))
        return;
    if (mSelectedChef == nullptr) {
        mSelectedStore = &userStore;
        if (ui != nullptr)
            ui->ShowChefList();
        return;
    }
    ReplaceChef(*mSelectedChef, userStore);
    for (Store* store : AllStores())
        store->SetChefLocateMode(false, nullptr);
    mSelectedChef = nullptr;
    SetInteractable(mBtnExpand.Get(), true);
    CalculateRevenuePerSecond();
    if (ui != nullptr)
        ui->ShowLocateCancelBtn(false);
    IsLocateMode = false;
    // Forgets the window applied before, so that the floors are checked afresh now that placement
    // is over.
    mLowestVisibleFloor = -1;
    CheckVisibleFloors();
}

void GameScene::OnChefSelect(MsgUserChef& selected) {
    // Without a remembered restaurant the choice moves nobody and only scrolling is turned on
    // again.
    if (mSelectedStore != nullptr) {
        ReplaceChef(selected, *mSelectedStore);
        mSelectedStore = nullptr;
        CalculateRevenuePerSecond();
    }
    EnableScroll(true);
}

// Moves a chef to another restaurant: clears his old one, hands him to the new one and logs
// whether the types match. Callers recalculate the revenue themselves.
void GameScene::ReplaceChef(MsgUserChef& userChef, MsgUserStore& toMove) {
    const auto& data = GameDataManager::instance();
    Store* target =
        GetStoreInfo(static_cast<std::int32_t>(toMove.floor), data.GetRegion(toMove.region));
    if (target == nullptr) {
        engine::LogError("GameScene.ReplaceChef: no restaurant on floor " +
                         std::to_string(toMove.floor));
        return;
    }
    // The old place is read from the chef's own record, before the target takes him. A chef whose
    // region is unknown has no restaurant to clear.
    if (const MsgRegion* chefRegion = data.GetRegion(userChef.region)) {
        Store* old = GetStoreInfo(static_cast<std::int32_t>(userChef.floor), chefRegion);
        // Already there: nothing changes and no event is logged.
        if (old == target)
            return;
        if (old != nullptr)
            old->SetChef(nullptr);
    }
    target->SetChef(&userChef);

    const MsgChef* chef = data.GetChef(userChef.uid);
    const MsgStore* store = target->GetStoreInfo();
    // A missing chef or store record counts as no match.
    const bool match = chef != nullptr && store != nullptr && chef->type == store->type;
    const MsgUser* user = Users().user();
    engine::Services().Get<PlayerPlatformPort>().LogEvent(
        "assign_chef", {{"match", Utils::BoolText(match)},
                        {"playtime", Utils::FloatText(user != nullptr ? user->playtime : 0.0f)}});
}

// First half of a removal: shows the floor and starts the slide. DestroyStoreAnimEnd takes the
// price and the record away, and FallDownAnimEnd releases the locks.
bool GameScene::DestroyStore(MsgUserStore& userStore, std::function<bool()> charge) {
    const MsgRegion* region = GameDataManager::instance().GetRegion(userStore.region);
    if (region == nullptr)
        region = mCurrentRegion;
    if (region == nullptr || mDestroying)
        return false;
    // The floors of a region move when a restaurant goes: a second removal before they have
    // settled would take the wrong floor's price or none.
    mDestroying = true;
    mDestroyCharge = std::move(charge);
    // The jump runs ScrollRegionEnd at once, which moves the view to floor 1 and releases the
    // swipe lock. The floor position and the lock below therefore have to come after it.
    ScrollToRegion(*region, false);
    const float scaleY = ContentScale().y;
    if (engine::GameObject* content = mRectTransform.Get()) {
        engine::Vec3 position = content->LocalPosition();
        // Brings the doomed floor into view: at scale 1, floor 5 puts the content 3 * 2.77 = 8.31
        // below its initial y, floor 2 leaves it there, and floor 1 raises it by 2.77.
        position.y =
            mInitialPosY - (static_cast<float>(userStore.floor) - 2.0f) * mFloorHeight * scaleY;
        content->SetLocalPosition(position);
    }
    mSwipeDisabled = true;
    Store* store = GetStoreInfo(static_cast<std::int32_t>(userStore.floor), region);
    if (store == nullptr) {
        // No object to slide away: the record goes at once.
        engine::LogError("GameScene.DestroyStore: no restaurant object on floor " +
                         std::to_string(userStore.floor));
        // Taking the charge out of the member first means it can be asked only once. No charge
        // means the removal is free.
        if (auto pay = std::exchange(mDestroyCharge, {}); !pay || pay())
            Users().DestroyStore(userStore);
        FallDownAnimEnd();
        return true;
    }
    engine::TweenOptions slide;
    slide.duration = kSlideSeconds;
    slide.ease = engine::Ease::Linear;
    slide.space = engine::TweenSpace::Local;
    // Only the restaurant's slide reports its end; the bulldozer uses the plain options, so
    // DestroyStoreAnimEnd is called once.
    engine::TweenOptions storeSlide = slide;
    storeSlide.completionTarget = engine::Handle<engine::Component>(this);
    storeSlide.completionMethod = "DestroyStoreAnimEnd";
    engine::Tween::MoveBy(store->Owner(), {kSlideDistance, 0.0f, 0.0f}, storeSlide);

    // The bulldozer is decoration: if it cannot be loaded, the removal goes on without it.
    if (engine::GameObject* bulldozer = ResourceManager::instance().LoadAndInstantiate(
            "Effect/Fx_Bulldozer", mRectTransform.Get())) {
        bulldozer->SetPosition({kBulldozerX, store->Owner().Position().y, 0.0f});
        bulldozer->SetLocalScale(engine::Vec3::One());
        engine::Tween::MoveBy(*bulldozer, {kSlideDistance, 0.0f, 0.0f}, slide);
    }
    if (SoundManager* sound = SoundManager::instance)
        sound->PlayFx(SoundManager::FX::Bulldozer, false);
    return true;
}

void GameScene::DestroyStoreAnimEnd(engine::GameObject* storeObject) {
    Store* removed = storeObject != nullptr ? storeObject->GetComponent<Store>() : nullptr;
    MsgUserStore* userStore = removed != nullptr ? removed->UserStore() : nullptr;
    MsgUser* user = Users().user();
    // With no record or player there is nothing to remove, but the locks still have to be
    // released.
    if (userStore == nullptr || user == nullptr) {
        FallDownAnimEnd();
        return;
    }
    if (auto pay = std::exchange(mDestroyCharge, {}); pay && !pay()) {
        // The price could not be taken: the restaurant comes back.
        engine::TweenOptions back;
        back.duration = kDropSeconds;
        back.space = engine::TweenSpace::Local;
        engine::Tween::MoveBy(*storeObject, {-kSlideDistance, 0.0f, 0.0f}, back);
        FallDownAnimEnd();
        return;
    }
    // Copied now, because the record is gone or replaced once Users().DestroyStore has run.
    const std::uint32_t regionUid = userStore->region;
    const std::uint32_t removedFloor = userStore->floor;

    // The record list shrinks: every other restaurant is bound again to its record, found by
    // region and floor, once the records have moved.
    std::vector<std::pair<Store*, std::pair<std::uint32_t, std::uint32_t>>> others;
    for (Store* store : AllStores()) {
        if (store == removed || store->UserStore() == nullptr)
            continue;
        // Region and floor are stored by value, as the stores' record pointers may point at other
        // records after the removal.
        others.push_back({store, {store->UserStore()->region, store->UserStore()->floor}});
    }

    removed->RemoveAllGuests();
    storeObject->SetParent(nullptr);
    storeObject->Destroy();
    mSelectedStore = nullptr;
    Users().DestroyStore(*userStore);

    for (auto& [store, key] : others) {
        auto [region, floor] = key;
        // Floors above the gap move down by one: with floor 3 removed, 4 becomes 3 and 5 becomes
        // 4, while 1 and 2 keep their numbers.
        if (region == regionUid && floor > removedFloor)
            --floor;
        MsgUserStore* record = Users().GetUserStore(floor, region);
        if (record == nullptr) {
            engine::LogError("GameScene: restaurant record lost after a removal");
            continue;
        }
        // Other regions keep their floors; a store there is bound again only if its record now
        // lies at another address.
        if (region != regionUid) {
            if (record != store->UserStore())
                store->SetStoreInfo(*record);
            continue;
        }
        store->SetStoreInfo(*record);
        const std::uint32_t newFloor = store->Floor();
        // Restaurants below the gap stay where they are.
        if (newFloor < removedFloor)
            continue;
        // Floor 1 stands at y 0, floor 4 at 3 * 2.77 = 8.31.
        const engine::Vec3 target{0.0f, mFloorHeight * static_cast<float>(newFloor - 1), 0.0f};
        // Only the floors near the gap are seen dropping. With floor 3 removed, new floors 3 to 6
        // spring down and those from 7 up are placed at once.
        if (newFloor > removedFloor + 3) {
            store->Owner().SetLocalPosition(target);
        } else {
            engine::TweenOptions drop;
            drop.duration = kDropSeconds;
            drop.ease = engine::Ease::Spring;
            drop.space = engine::TweenSpace::Local;
            engine::Tween::MoveTo(store->Owner(), target, drop);
        }
    }

    engine::GameObject* expand = mRectTransform ? mRectTransform->FindChild("RootExpand") : nullptr;
    if (expand == nullptr) {
        FallDownAnimEnd();
        return;
    }
    // The build button drops one floor in the same time as the restaurants, so its end stands for
    // all of them and brings the removal to its close.
    engine::TweenOptions fall;
    fall.duration = kDropSeconds;
    fall.ease = engine::Ease::Spring;
    fall.space = engine::TweenSpace::Local;
    fall.completionTarget = engine::Handle<engine::Component>(this);
    fall.completionMethod = "FallDownAnimEnd";
    engine::Tween::MoveBy(*expand, {0.0f, -mFloorHeight, 0.0f}, fall);
}

// The common end of a removal, also when it was refused or found nothing to remove. It allows
// swipes and the next removal, refits the content without moving the view up or down, and
// refreshes gold, store list and revenue.
void GameScene::FallDownAnimEnd() {
    mSwipeDisabled = false;
    mDestroying = false;
    AdjstScrollContents(POSITION::STAY);
    if (GameUiPort* ui = FindGameUI()) {
        ui->UpdateGoldLabel();
        ui->ReloadStoreList();
    }
    CalculateRevenuePerSecond();
}

}  // namespace pallamore
