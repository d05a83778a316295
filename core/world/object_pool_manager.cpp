/*
 * Keeps ready-made copies of guests and effects and hands out free ones, making another copy when
 * none is free. Init fills one pool for each guest record and one for each effect type. Guests are
 * searched from the start of their pool, while effects start at mScanFrom, a mark that
 * GetReusableObject moves up and PooledObject moves down again when a copy is disabled.
 */
#include "core/world/object_pool_manager.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/managers/scene_manager.hpp"
#include "core/world/guest.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/system/log.hpp"

namespace pallamore {

namespace {

std::string GuestPath(const MsgGuest& guest) {
    return Utils::FormatText("Guest/{0}", {guest.object_template.Str()});
}

}  // namespace

ObjectPoolManager* ObjectPoolManager::instance = nullptr;

void ObjectPoolManager::Describe(engine::TypeBuilder<ObjectPoolManager>& type) {
    (void)type;
}

void ObjectPoolManager::OnCreate() {
    ClaimInstance(instance, *this);
}

void ObjectPoolManager::OnStart() {
    // Only the object that holds the instance fills its pools, and not a second time if Init has
    // already run.
    if (instance == this && !mInitialised) {
        Init();
    }
}

void ObjectPoolManager::OnDestroy() {
    ReleaseInstance(instance, *this);
}

std::string ObjectPoolManager::PathOf(ObjectType type) {
    switch (type) {
        case ObjectType::Coin:
            return "Effect/Coin";
        case ObjectType::Coin_Balloon:
            return "Effect/Fx_Coin_Balloon";
        case ObjectType::Fx_Twinkle:
            return "Effect/Fx_Twinkle";
    }
    return "";
}

engine::GameObject* ObjectPoolManager::MakeCopy(std::string_view path) {
    return ResourceManager::instance().LoadAndInstantiate(path, nullptr);
}

void ObjectPoolManager::Fill(Pool& pool, std::string_view path, int count) {
    // Checked once before the loop, so a missing template logs one error and not one for each
    // copy.
    auto asset = ResourceManager::instance().Load(path, AssetKind::ObjectTemplate);
    if (!asset) {
        engine::LogError("ObjectPoolManager: no object template at \"" + std::string(path) + "\"");
        return;
    }
    for (int i = 0; i < count; ++i) {
        engine::GameObject* copy = MakeCopy(path);
        if (copy == nullptr) {
            return;
        }
        copy->SetActive(false);
        pool.emplace_back(copy);
    }
}

void ObjectPoolManager::Init() {
    mInitialised = true;
    for (const MsgGuest& guest : GameDataManager::instance().guests()) {
        Pool pool;
        Fill(pool, GuestPath(guest), kGuestCopies);
        // Added even when Fill made no copies: GetGuestObject uses the same index for the pool and
        // the guest record, and a skipped entry would shift all later ones.
        mGuestPool.push_back(std::move(pool));
    }
    const std::pair<ObjectType, int> effects[] = {{ObjectType::Coin, kCoinCopies},
                                                  {ObjectType::Coin_Balloon, kBalloonCoinCopies},
                                                  {ObjectType::Fx_Twinkle, kTwinkleCopies}};
    for (const auto& [type, count] : effects) {
        const std::string path = PathOf(type);
        if (!ResourceManager::instance().Load(path, AssetKind::ObjectTemplate)) {
            engine::LogError("ObjectPoolManager: no object template at \"" + path + "\"");
            continue;
        }
        for (int i = 0; i < count; ++i) {
            engine::GameObject* copy = AppendEffectCopy(type);
            if (copy == nullptr) {
                break;
            }
            // The copy already carries its PooledObject here, so disabling it reports its place in
            // the pool.
            copy->SetActive(false);
        }
    }
}

engine::GameObject* ObjectPoolManager::AppendEffectCopy(ObjectType type) {
    Pool* pool = PoolOf(type);
    engine::GameObject* copy = pool != nullptr ? MakeCopy(PathOf(type)) : nullptr;
    if (copy != nullptr) {
        // The size before the append is the index the copy is about to get. It stays right because
        // entries are only added at the end or cleared all together.
        copy->AddComponent<PooledObject>(type, pool->size());
        pool->emplace_back(copy);
    }
    return copy;
}

void ObjectPoolManager::NoteInactive(ObjectType type, std::size_t index) {
    const auto kind = static_cast<std::size_t>(type);
    if (kind < std::size(mScanFrom)) {
        // With the mark at 5, a copy disabled at 2 moves it to 2, while one at 7 leaves it. A mark
        // that is too low only costs a longer search; one that is too high would miss free copies.
        mScanFrom[kind] = std::min(mScanFrom[kind], index);
    }
}

void PooledObject::OnDisable() {
    // There may be no manager any more when a copy is disabled during shutdown.
    if (ObjectPoolManager* pool = ObjectPoolManager::instance) {
        pool->NoteInactive(mType, mIndex);
    }
}

void ObjectPoolManager::Reset() {
    mGuestPool.clear();
    mCoinPool.clear();
    mBalloonCoinPool.clear();
    mCoinFxPool.clear();
    // The new pools count from 0 again, so old marks could skip fresh copies.
    std::fill(std::begin(mScanFrom), std::end(mScanFrom), std::size_t{0});
    Init();
}

engine::GameObject* ObjectPoolManager::GetGuestObject(std::size_t idx) {
    const auto& guests = GameDataManager::instance().guests();
    if (idx >= mGuestPool.size() || idx >= guests.size()) {
        return nullptr;
    }
    Pool& pool = mGuestPool[idx];
    for (const auto& handle : pool) {
        engine::GameObject* object = handle.Get();
        // Being inactive is not enough, because a paused guest is inactive too while its visit
        // goes on. A parent or a floor other than 0 marks it as taken.
        if (object == nullptr || object->ActiveSelf() || object->Parent() != nullptr) {
            continue;
        }
        const Guest* guest = object->GetComponent<Guest>();
        if (guest != nullptr && guest->Floor() != 0) {
            continue;
        }
        object->SetActive(true);
        return object;
    }
    engine::GameObject* copy = MakeCopy(GuestPath(guests[idx]));
    if (copy != nullptr) {
        // The pool grows for good: the extra copy is found by later searches once it is free.
        pool.emplace_back(copy);
    }
    return copy;
}

ObjectPoolManager::Pool* ObjectPoolManager::PoolOf(ObjectType type) {
    switch (type) {
        case ObjectType::Coin:
            return &mCoinPool;
        case ObjectType::Coin_Balloon:
            return &mBalloonCoinPool;
        case ObjectType::Fx_Twinkle:
            return &mCoinFxPool;
    }
    return nullptr;
}

engine::GameObject* ObjectPoolManager::GetReusableObject(ObjectType type) {
    Pool* pool = PoolOf(type);
    if (pool == nullptr) {
        return nullptr;
    }
    // Everything below this mark is gone or active in the hierarchy. The check above also keeps
    // the index in range, since a type without a pool has returned by now.
    std::size_t& from = mScanFrom[static_cast<std::size_t>(type)];
    for (std::size_t i = from; i < pool->size(); ++i) {
        engine::GameObject* object = (*pool)[i].Get();
        if (object != nullptr && !object->ActiveSelf()) {
            object->SetActive(true);
            // A copy under an inactive parent stays inactive in spite of the call above and would
            // send no notice later, so the mark must not pass it. Example: with copies 0 and 1 in
            // use and 2 free, the mark goes from 0 to 2, copy 2 is returned, and the mark ends at
            // 3.
            if (from == i && object->ActiveInHierarchy()) {
                from = i + 1;
            }
            return object;
        }
        // Past a prefix of objects that are gone or will say when they stop being active.
        if (from == i && (object == nullptr || object->ActiveInHierarchy())) {
            from = i + 1;
        }
    }
    return AppendEffectCopy(type);
}

std::size_t ObjectPoolManager::PoolSize(ObjectType type) const {
    // PoolOf has no const form; the pool is only read here. The size counts entries, including
    // those whose object is gone.
    auto* self = const_cast<ObjectPoolManager*>(this);
    const Pool* pool = self->PoolOf(type);
    return pool != nullptr ? pool->size() : 0;
}

std::size_t ObjectPoolManager::GuestPoolSize(std::size_t idx) const {
    return idx < mGuestPool.size() ? mGuestPool[idx].size() : 0;
}

}  // namespace pallamore
