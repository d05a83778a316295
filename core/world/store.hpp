#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/task.hpp"

namespace engine {
class Animator;
class CanvasImage;
class CanvasText;
}  // namespace engine

namespace pallamore {

struct MsgChef;
struct MsgFood;
struct MsgSkill;
struct MsgStore;
struct MsgStoreUpgrade;
struct MsgUserChef;
struct MsgUserStore;
class Chef;
class GameScene;

// One restaurant object: one player store on one floor of one region. It brings in guests while
// on screen, sells off screen on a timer, fills its till over the following frames and shows
// its chef, labels and the active-skill effects.
class Store : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Store";
    static void Describe(engine::TypeBuilder<Store>& type);

    static constexpr int kGuestCapacity = 10;

    // ---- Simulation ------------------------------------------------------------------------
    void SetStoreInfo(MsgUserStore& userStore);
    void RefreshStoreInfo();
    void UpdateGuestInterval();
    void IncreaseGuestRate(float val);
    void SpawnGuest();
    engine::GameObject* SpawnGuestForTutorial();
    void BringInNextGuest(engine::GameObject& guest);
    // Called by a guest once it has walked out.
    void OnGuestMoveOut(engine::GameObject& guest);
    void CheckGuestOutside();
    // One sale (the guest's food argument is not used).
    void FoodSold(const MsgFood* food);
    std::uint64_t GetFoodSellPrice(bool skillEffective);
    void CheckAutoCollect();
    void CollectMoney();
    void SetStoredGoldToFull();
    // Puts into the till at once what the running sales have still to add, up to its capacity,
    // and writes the till into the player record (before a last save).
    void LandTillInFlight();
    std::uint64_t GetRevenuePerSecond();
    void SetAllGuestWaitingTimeToZero();
    void SetVisible(bool visible, bool force);
    void RemoveAllGuests();
    void UpdateWaitingCountText() {}

    // ---- Chef, labels, effects, placement --------------------------------------------------
    void SetChef(MsgUserChef* userChef);
    void RefreshChefInfo();
    void UpdateStoredGoldLabel();
    void UpdateStoreLevelLabel();
    void UpdateStoreExpBar();
    void StartCook();
    void PauseCook();
    void ShowSkillEffect(const MsgSkill& skill, bool show);
    void SetChefLocateMode(bool b, const MsgUserChef* selectedChef);
    void CancelChefLocateMode();
    void OnBtnTextBox();
    void OnBtnLocate();

    // ---- Accessors -------------------------------------------------------------------------
    MsgUserChef* WorkingChef() const { return BoundChef(); }
    std::uint32_t Floor() const { return mFloor; }
    void SetFloor(std::uint32_t floor) { mFloor = floor; }
    const MsgStore* GetStoreInfo() const { return mStore; }
    MsgUserStore* UserStore() const { return BoundStore(); }
    float GuestRate() const { return 60.0f / mGuestInterval; }
    std::uint64_t GoldCapacity() const { return mGoldCapacity; }
    std::uint64_t StoredGold() const { return mStoredMoney; }
    float GuestInterval() const { return mGuestInterval; }
    bool IsVisible() const { return mIsVisible; }
    bool IsChefLocateMode() const { return mIsChefLocateMode; }
    // Guests inside (children of "RootGuest") and queued outside.
    std::size_t GuestCountInside() const;
    std::size_t GuestCountOutside() const { return mGuestsOutside.size(); }
    engine::GameObject* RootGuest() const { return mRootGuest.Get(); }
    engine::GameObject* ChefObject() const;
    engine::GameObject* SkillEffect(int index) const;  // 1..3, null when not running

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

  private:
    engine::Task _GainMoney(std::uint64_t amount);
    // Index of the bound player store in MsgUser.stores (stored_gold runs parallel to it), or
    // npos when the record is not in the live list.
    std::size_t StoreIndex() const;
    // The level entry of the bound store (null when the level is outside the store record).
    const MsgStoreUpgrade* LevelData() const;
    // The dish this store sells at its level.
    const MsgFood* StoreFood() const;
    // The till's capacity at a level, raised by a working Capacity chef.
    std::uint64_t GoldCapacityAt(const MsgStoreUpgrade& level) const;
    // The bound player store and working chef, looked up by their keys when used (the record
    // lists are vectors that move when a record is added): at the last index found when the uid
    // and floor are there, otherwise by uid, region and floor (the chef by uid, floor and the
    // store's region). Null when the record is no longer in the player record.
    MsgUserStore* BoundStore() const;
    MsgUserChef* BoundChef() const;
    // The working chef's game data (null without a working chef).
    const MsgChef* ChefInfo() const;
    void WriteStoredGold(std::uint64_t value);
    void ShowTxtBox(bool show);
    void SetGuestsPaused(bool pause);
    GameScene* Scene();

    // What the per-frame step reads comes first (a world of hundreds of stores steps them all
    // every frame: fewer cache lines per store).
    bool mIsChefLocateMode = false;
    bool mIsVisible = true;
    // The keys of the bound records and where they were last found.
    bool mHasUserStore = false;
    bool mHasWorkingChef = false;
    std::uint32_t mUserStoreUid = 0;
    std::uint32_t mFloor = 0;
    mutable std::uint32_t mUserStoreRegion = 0;
    mutable std::size_t mUserStoreIndex = static_cast<std::size_t>(-1);
    float mGuestInterval = 3.0f;
    float mElapsedTime = 0.0f;
    float mElapsedTimeNotVisible = 0.0f;
    float mNextGuestRespawnTime = 3.0f;
    std::uint64_t mStoredMoney = 0;
    std::uint64_t mGoldCapacity = 0;
    // The gold the running sales have still to put into the till, and the count of
    // LandTillInFlight calls (a sale started before the last one stops adding).
    std::uint64_t mTillInFlight = 0;
    std::uint64_t mTillGainGeneration = 0;
    engine::Handle<engine::CanvasText> mStoredMoneyText;
    std::uint32_t mWorkingChefUid = 0;
    mutable std::size_t mWorkingChefIndex = static_cast<std::size_t>(-1);

    engine::Handle<engine::GameObject> mRootGuest;
    int mGuestCapacity = kGuestCapacity;
    engine::Handle<Chef> mChefObject;
    std::vector<engine::Handle<engine::GameObject>> mGuestsOutside;
    const MsgChef* mChefInfo = nullptr;
    const MsgStore* mStore = nullptr;
    float mDefaultGuestRate = 20.0f;
    float mGuestBoostValue = 1.0f;
    engine::Handle<GameScene> mGameScene;
    engine::Handle<engine::GameObject> mFxSkill1;
    engine::Handle<engine::GameObject> mFxSkill2;
    engine::Handle<engine::GameObject> mFxSkill3;
    engine::Handle<engine::GameObject> mRootLocate;
    engine::Handle<engine::GameObject> mBtnLocate;
    engine::Handle<engine::GameObject> mChefTxtBox;
    engine::Handle<engine::GameObject> mRootSkillFx;
    engine::Handle<engine::CanvasImage> mExpBar;
    float mAnimSpeed = 1.0f;
};

// The chef model in a store ("Chef/<template>"): plays its animation states.
class Chef : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Chef";
    static void Describe(engine::TypeBuilder<Chef>& type);

    void PlayAnim(std::string_view anim);
    void SetAnimSpeed(float speed);
    engine::Animator* GetAnimator() const { return mAnimator.Get(); }

  protected:
    void OnCreate() override;

  private:
    engine::Handle<engine::Animator> mAnimator;
};

// Shows one sprite of a sprite atlas on the world canvas image of its object. With `center` only
// the part inside the sprite's 9-slice border is shown (a flat panel that stretches well). It
// does nothing per frame.
class AtlasImage : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "AtlasImage";
    static void Describe(engine::TypeBuilder<AtlasImage>& type);

    void SetSprite(std::string sprite);
    const std::string& ShownSprite() const { return mShown; }

  protected:
    void OnCreate() override;
    void Show(const std::string& sprite);
    const std::string& Sprite() const { return mSprite; }

  private:
    std::string mAtlas = "UI/Atlas_UI";
    std::string mSprite;
    bool mCenter = false;
    std::string mShown;
};

// An atlas image that plays "<prefix>1".."<prefix>N" while the animation player of its object or
// of an ancestor is in the state `animState` (the chef's "Cook"), and shows `sprite` otherwise.
class AtlasFrames : public AtlasImage {
  public:
    static constexpr std::string_view kTypeName = "AtlasFrames";
    static void Describe(engine::TypeBuilder<AtlasFrames>& type);

  protected:
    void OnCreate() override;
    void OnUpdate() override;

  private:
    std::string mFramePrefix;
    std::int32_t mFrameCount = 0;
    float mFramesPerSecond = 8.0f;
    std::string mAnimState = "Cook";
    float mFrameTime = 0.0f;
    engine::Handle<engine::Animator> mAnimator;
};

// Registers Store, Chef, AtlasImage and AtlasFrames.
void RegisterStoreComponents();

}  // namespace pallamore
