#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"

namespace pallamore {

// Ready-made hidden copies of the objects the world makes and drops all the time: the guests of
// every guest kind, the flying coins, the balloon coins and the twinkle effect. Users take an
// object and give it back simply by deactivating it; the pool never takes objects back itself.
class ObjectPoolManager : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ObjectPoolManager";
    static void Describe(engine::TypeBuilder<ObjectPoolManager>& type);

    enum class ObjectType { Coin = 0, Coin_Balloon = 1, Fx_Twinkle = 2 };

    static constexpr int kGuestCopies = 10;
    static constexpr int kCoinCopies = 100;
    static constexpr int kBalloonCoinCopies = 10;
    static constexpr int kTwinkleCopies = 10;

    static ObjectPoolManager* instance;

    // The template path of an effect kind ("" for any other value).
    static std::string PathOf(ObjectType type);

    // A free guest of the kind at `idx` of GameDataManager.guests (activated), or a new copy as
    // it comes from its template; null for an unknown kind or a missing template.
    engine::GameObject* GetGuestObject(std::size_t idx);
    // A free effect object of the kind (activated), or a new copy; null for other kinds.
    engine::GameObject* GetReusableObject(ObjectType type);
    // Forgets every pooled object (without destroying it) and fills the pools again.
    void Reset();
    // Fills the pools (the first frame does it).
    void Init();

    // An effect object of the kind at `index` of its list has stopped being active (its
    // PooledObject says so): it may be free from now on.
    void NoteInactive(ObjectType type, std::size_t index);

    std::size_t GuestKindCount() const { return mGuestPool.size(); }
    std::size_t PoolSize(ObjectType type) const;
    std::size_t GuestPoolSize(std::size_t idx) const;

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

  private:
    using Pool = std::vector<engine::Handle<engine::GameObject>>;
    static void Fill(Pool& pool, std::string_view path, int count);
    static engine::GameObject* MakeCopy(std::string_view path);
    Pool* PoolOf(ObjectType type);
    // A new copy of the effect kind appended to its list, carrying its PooledObject.
    engine::GameObject* AppendEffectCopy(ObjectType type);

    std::vector<Pool> mGuestPool;
    Pool mCoinPool;
    Pool mBalloonCoinPool;
    Pool mCoinFxPool;
    // Per effect kind: every object of its list before this index is gone or active in the
    // hierarchy, so the first free one is not before it. Each object's PooledObject moves it back
    // when the object stops being active; the search for the first free object in list order
    // then starts here instead of at the front (coins in flight can number thousands).
    std::size_t mScanFrom[3] = {0, 0, 0};
    bool mInitialised = false;
};

// On every pooled effect object: tells the pool when the object stops being active (it was
// deactivated, or an ancestor was), so the pool's search for a free one looks there again.
class PooledObject : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "PooledObject";

    PooledObject() = default;
    PooledObject(ObjectPoolManager::ObjectType type, std::size_t index)
        : mType(type), mIndex(index) {}

  protected:
    void OnDisable() override;

  private:
    ObjectPoolManager::ObjectType mType = ObjectPoolManager::ObjectType::Coin;
    std::size_t mIndex = 0;
};

}  // namespace pallamore
