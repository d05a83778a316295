#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/rules/game_ui_port.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"

namespace pallamore {

struct MsgRegion;
struct MsgUserChef;
struct MsgUserStore;
class Store;

// The controller of the restaurant world, on "MainSceneObject" of the scene "Game": builds one
// store object per player store, runs the world's share of every frame (play time, the periodic
// save, the visible floors, taps), lays the regions out and scrolls between them, places chefs,
// removes stores and offers the world-wide operations the HUD, the panels and the skills call.
class GameScene : public engine::Component, public SkillListener {
  public:
    static constexpr std::string_view kTypeName = "GameScene";
    static void Describe(engine::TypeBuilder<GameScene>& type);

    enum class POSITION { TOP = 0, BOTTOM = 1, STAY = 3 };

    static constexpr float kFloorHeight = 2.77f;

    // The world of the running scene, or null.
    static GameScene* Find();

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

    // ---- Layout and regions ----------------------------------------------------------------
    void LoadRegions();
    void AdjstScrollContents(POSITION type);
    void ScrollToRegion(const MsgRegion& region, bool animate);
    void ScrollRegionEnd();
    void OnBtnExpand();
    void EnableScroll(bool enable);
    std::int32_t GetFloorCountForCurrentRegion();
    void ResetCloudAnimation();
    void ResizeSpriteToScreen() {}
    const MsgRegion* CurrentRegion() const { return mCurrentRegion; }

    // ---- Chef placement and store removal ------------------------------------------------
    void SetChefLocateMode(MsgUserChef& userChef);
    void CancelChefLocateMode();
    void OnBtnLocate(MsgUserStore& userStore);
    void OnChefSelect(MsgUserChef& selected);
    void ReplaceChef(MsgUserChef& userChef, MsgUserStore& toMove);
    void DestroyStore(MsgUserStore& userStore);
    void SetSelectedChef(MsgUserChef* chef) { mSelectedChef = chef; }
    MsgUserStore* SelectedFloor() const { return mSelectedStore; }
    void SetSelectedFloor(MsgUserStore* store) { mSelectedStore = store; }
    bool IsLocateMode = false;

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

  private:
    MsgUserChef* mSelectedChef = nullptr;
    MsgUserStore* mSelectedStore = nullptr;
    const MsgRegion* mCurrentRegion = nullptr;
    // (The scene owner adds the rest of the fields.)
};

// Registers GameScene and GameSceneScroll.
void RegisterSceneComponents();

}  // namespace pallamore
