#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/game_ui_port.hpp"
#include "engine/input/gestures.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/input.hpp"
#include "engine/scene/object.hpp"
#include "engine/ui/camera.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "platform/network/kobal_game_iservice_api.hpp"

namespace pallamore {

struct MsgRegion;
struct MsgUserChef;
struct MsgUserStore;
class Store;
class UserDataManager;

// The controller of the restaurant world, on "MainSceneObject" of the scene "Game": builds one
// store object per player store, runs the world's share of every frame (play time, the periodic
// save, the visible floors, taps), lays the regions out and scrolls between them, places chefs,
// removes stores and offers the world-wide operations the HUD, the panels and the skills call.
//
// World units: one floor is 7.2 x 2.77, the screen is 7.2 wide (the world camera shows 12.8
// units of height on a 720 x 1280 screen); the canvas and the scroll content have scale 1, so
// the content's positions are world units as well.
class GameScene : public engine::Component,
                  public SkillListener,
                  public KobalGameIServiceAPIHandler {
  public:
    static constexpr std::string_view kTypeName = "GameScene";
    static void Describe(engine::TypeBuilder<GameScene>& type);

    enum class POSITION { TOP = 0, BOTTOM = 1, STAY = 3 };

    static constexpr float kFloorHeight = 2.77f;
    // The content's local y that puts floor 1 at the bottom of the view.
    static constexpr float kBottomContentY = -4.208f;
    // Scroll content height without the floors above the second, and its width.
    static constexpr float kContentBaseHeight = 8.33f;
    static constexpr float kContentWidth = 7.2f;
    // "RootExpand" above a region without stores; above the top floor otherwise.
    static constexpr float kExpandEmptyY = 9.56f;
    static constexpr float kExpandAboveTopY = 6.5f;
    // World height of the cloud band "Top" while the region has fewer than three floors.
    static constexpr float kTopBandLowY = -1.0f;
    // Height of a region's ground picture.
    static constexpr float kGroundHeight = 4.3f;
    static constexpr float kSaveInterval = 60.0f;
    // Game seconds before the window of visible floors is first applied.
    static constexpr float kVisibleFloorsDelay = 10.0f;
    static constexpr int kVisibleFloorWindow = 3;  // lowest .. lowest + 3
    static constexpr float kRegionScrollTime = 0.3f;

    // The world of the running scene, or null.
    static GameScene* Find();

    // The player manager the world works on: the game's own unless a test set another.
    void SetUserDataManager(UserDataManager* users) { mUsers = users; }
    UserDataManager& Users() const;

    // ---- World-wide store operations -------------------------------------------------------
    void CollectAll();
    std::uint64_t GetTotalGoldInStores();
    std::uint64_t CalculateRevenuePerSecond();
    void UpdateAllStoreGuestInterval();
    void SkillActivated(std::uint32_t uid) override;
    void SkillDeactivated(std::uint32_t uid) override;
    void SetAllStoretoFull();
    Store* GetStoreInfo(std::int32_t floor, const MsgRegion* region);
    engine::GameObject* GetStoreRoot(const MsgRegion* region);
    Store* BuildStore(MsgUserStore& userStore, const MsgRegion* region);
    void LoadStores();
    engine::GameObject* SpawnGuestForTutorial();
    void SpawnBallon();
    engine::GameObject* GetBalloon() const;
    void Reset();
    engine::Task _CheckPosition();
    void CheckPosition();
    void CheckVisibleFloors();
    void SetStoreVisible(const MsgRegion* region, std::int32_t min, std::int32_t max);
    void OnTouchByEventSystem(bool beginTouch);
    void EndTouchByEventSystem();
    void OnAndroidBack();
    // Every store object of every region, in hierarchy order.
    std::vector<Store*> AllStores() const;

    // ---- Frame parts (public for the HUD and the tests) -------------------------------------
    // The periodic save: one save when the clock is past the schedule.
    void CheckPeriodicSave(double gameClock);
    float NextDataSaveTime() const { return mNextDataSaveTime; }
    // Taps: only exactly one touch that has just begun is routed.
    void HandleTouches(const std::vector<engine::Touch>& touches);
    // Routes one tap over the objects under the finger, in ray order: every tip is collected,
    // and of the waiting guests the one that waited longest (above 0) completes.
    void RouteTap(const std::vector<engine::GameObject*>& hits);
    // The lowest floor on screen for the content's current position.
    std::int32_t LowestVisibleFloor() const;
    std::int32_t AppliedLowestVisibleFloor() const { return mLowestVisibleFloor; }
    float InitialPosY() const { return mInitialPosY; }

    // ---- Purchases and the game-service API ---------------------------------------------------
    void OnPurchaseComplete(const std::string& pid, const std::string& err);
    void InitVyGameLib();
    void OnPlayerRegisterToRealm(bool isSucc, bool isNew) override;
    void OnPlayerGetMetaByKey(bool isSucc, const std::string& res) override;
    void OnPlayerSetMetaByKey(bool isSucc) override;
    void OnPlayerSetMetaExtensionByKey(bool isSucc, const std::string& res,
                                       const std::string& tag) override;
    void OnPlayerClearMetaByKey(bool isSucc, const std::string& tag) override;
    void OnCounter(bool isSucc, const std::string& key, std::int32_t count) override;
    void OnPlayerRegisterToKakao(bool isSucc, bool isNew) override;
    void OnPlayerGetMetaByKakaoId(bool isSucc, const std::string& res,
                                  const std::string& tag) override;
    void OnSendPaymentToKakao(bool isSucc) override;
    void OnPlayerRegisterToFacebook(bool isSucc, bool isNew) override;
    void OnPlayerGetMetaByFacebookId(bool isSucc, const std::string& res,
                                     const std::string& tag) override;
    void OnEventList(bool isSucc, const std::string& res) override;
    void OnEventApply(bool isSucc, std::int32_t eventId, std::int32_t count) override;

    // ---- Layout and regions ----------------------------------------------------------------
    void LoadRegions();
    void AdjstScrollContents(POSITION type);
    void OnSwipeEnd(const engine::Gesture& gesture);
    void ScrollToRegion(const MsgRegion& region, bool animate);
    void ScrollRegionEnd();
    void OnBtnExpand();
    void EnableScroll(bool enable);
    std::int32_t GetFloorCountForCurrentRegion();
    void ResetCloudAnimation();
    void AnimateCloud(engine::GameObject* cloud);
    void CloudAnimEnd(engine::GameObject* cloud);
    void ResizeSpriteToScreen() {}
    const MsgRegion* CurrentRegion() const { return mCurrentRegion; }
    // The buy callback of the region offer.
    void OnBuyRegion(const MsgRegion& region, bool quickBuy);
    bool IsSwipeDisabled() const { return mSwipeDisabled; }
    float ScreenWidth() const { return mScreenWidth; }
    engine::GameObject* Content() const { return mRectTransform.Get(); }
    engine::GameObject* BtnExpand() const { return mBtnExpand.Get(); }
    engine::CanvasScrollRect* ScrollRect() const { return mScrollRect.Get(); }

    // ---- Chef placement and store removal ------------------------------------------------
    void SetChefLocateMode(MsgUserChef& userChef);
    void CancelChefLocateMode();
    void OnBtnLocate(MsgUserStore& userStore);
    void OnChefSelect(MsgUserChef& selected);
    void ReplaceChef(MsgUserChef& userChef, MsgUserStore& toMove);
    // Slides the restaurant away and removes it when the slide ends. `charge`, when given, runs
    // right before the removal (the demolition's price); when it refuses, the restaurant slides
    // back and stays. One removal at a time: while one runs (until the floors above have
    // dropped) another is refused, false, and its charge is never asked for.
    bool DestroyStore(MsgUserStore& userStore, std::function<bool()> charge = {});
    bool IsDestroyingStore() const { return mDestroying; }
    void DestroyStoreAnimEnd(engine::GameObject* storeObject);
    void FallDownAnimEnd();
    void SetSelectedChef(MsgUserChef* chef) { mSelectedChef = chef; }
    MsgUserChef* SelectedChef() const { return mSelectedChef; }
    MsgUserStore* SelectedFloor() const { return mSelectedStore; }
    void SetSelectedFloor(MsgUserStore* store) { mSelectedStore = store; }
    bool IsLocateMode = false;

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    // Every way out of the game (the window's close button, the quit dialog, a script's quit, a
    // signal, the end of a headless run) saves what was played since the last save.
    void OnQuit() override;
    void OnDestroy() override;

  private:
    engine::GameObject* RegionChild(const MsgRegion* region) const;
    std::int32_t RegionIndex(const MsgRegion* region) const;
    bool IsOwned(const MsgRegion& region);
    engine::GameObject* DialogRoot() const;
    void OpenRegionOffer();
    engine::Vec3 ContentScale() const;
    const MsgRegion* FirstRegion() const;
    engine::Camera* HudCamera() const;
    // True when the store stands in the region and its floor is within min..max.
    static bool IsStoreInWindow(const Store& store, const MsgRegion* region, std::int32_t min,
                                std::int32_t max);

    UserDataManager* mUsers = nullptr;
    engine::Handle<engine::Camera> mMainCamera;
    engine::Handle<engine::CanvasScrollRect> mScrollRect;
    float mFloorHeight = kFloorHeight;
    float mDataSaveInterval = kSaveInterval;
    float mNextDataSaveTime = kSaveInterval;
    MsgUserChef* mSelectedChef = nullptr;
    MsgUserStore* mSelectedStore = nullptr;
    std::function<bool()> mDestroyCharge;
    bool mDestroying = false;
    engine::Handle<engine::GameObject> mBalloon;
    engine::Handle<engine::GameObject> mBtnExpand;
    engine::Handle<engine::GameObject> mRectTransform;
    float mInitialPosY = 0.0f;
    std::int32_t mLowestVisibleFloor = -1;
    float mScreenWidth = kContentWidth;
    const MsgRegion* mCurrentRegion = nullptr;
    bool mSwipeDisabled = false;
    engine::Handle<engine::GameObject> mRootRegion;
    engine::Handle<engine::GameObject> mRegionOffer;
    engine::GestureSubscription mSwipeSubscription;
    bool mCheckPositionStarted = false;
    bool mHudTouchLocked = false;
};

// Registers GameScene and GameSceneScroll.
void RegisterSceneComponents();

}  // namespace pallamore
