#include "core/world/object_pool_manager.hpp"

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
        mGuestPool.push_back(std::move(pool));
    }
    Fill(mCoinPool, PathOf(ObjectType::Coin), kCoinCopies);
    Fill(mBalloonCoinPool, PathOf(ObjectType::Coin_Balloon), kBalloonCoinCopies);
    Fill(mCoinFxPool, PathOf(ObjectType::Fx_Twinkle), kTwinkleCopies);
}

void ObjectPoolManager::Reset() {
    mGuestPool.clear();
    mCoinPool.clear();
    mBalloonCoinPool.clear();
    mCoinFxPool.clear();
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
    for (const auto& handle : *pool) {
        engine::GameObject* object = handle.Get();
        if (object != nullptr && !object->ActiveSelf()) {
            object->SetActive(true);
            return object;
        }
    }
    engine::GameObject* copy = MakeCopy(PathOf(type));
    if (copy != nullptr) {
        pool->emplace_back(copy);
    }
    return copy;
}

std::size_t ObjectPoolManager::PoolSize(ObjectType type) const {
    auto* self = const_cast<ObjectPoolManager*>(this);
    const Pool* pool = self->PoolOf(type);
    return pool != nullptr ? pool->size() : 0;
}

std::size_t ObjectPoolManager::GuestPoolSize(std::size_t idx) const {
    return idx < mGuestPool.size() ? mGuestPool[idx].size() : 0;
}

}  // namespace pallamore
