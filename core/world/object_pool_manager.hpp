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

    std::vector<Pool> mGuestPool;
    Pool mCoinPool;
    Pool mBalloonCoinPool;
    Pool mCoinFxPool;
    bool mInitialised = false;
};

}  // namespace pallamore
