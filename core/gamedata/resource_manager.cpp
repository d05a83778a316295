/*
 * Looks up built-in assets by path through one replaceable provider and logs a miss instead of
 * throwing. Load asks the provider and shares ownership of what it found; LoadAndInstantiate goes
 * through Load, then hands the template back to the same provider to place a copy. The in-memory
 * provider answers from a list, so its assets must be added before they are looked up.
 */
#include "core/gamedata/resource_manager.hpp"

#include "core/format/number_format.hpp"

namespace pallamore {

ResourceManager& ResourceManager::instance() {
    static ResourceManager manager;
    return manager;
}

std::shared_ptr<ResourceProvider> ResourceManager::SetProvider(
    std::shared_ptr<ResourceProvider> provider) {
    auto previous = std::move(mProvider);
    mProvider = std::move(provider);
    return previous;
}

std::shared_ptr<const Asset> ResourceManager::Load(std::string_view assetPath, AssetKind kind) {
    std::shared_ptr<const Asset> asset;
    if (mProvider) {
        asset = mProvider->Find(assetPath, kind);
    }
    // Reached both without a provider and on a miss. Only the last path segment is logged:
    // "CommonData/string.en" gives "string.en".
    if (!asset) {
        const auto slash = assetPath.find_last_of('/');
        const auto name = slash == std::string_view::npos ? assetPath : assetPath.substr(slash + 1);
        Utils::Log("ResourceManager::Load(). Resource is null. resourceName:" + std::string(name));
    }
    return asset;
}

engine::GameObject* ResourceManager::LoadAndInstantiate(std::string_view assetPath,
                                                        engine::GameObject* parent,
                                                        AssetKind kind) {
    auto asset = Load(assetPath, kind);
    // The caller may pass Any or another kind, so the kind of the found asset is checked again
    // before instantiating.
    if (!asset || asset->kind != AssetKind::ObjectTemplate || !mProvider) {
        return nullptr;
    }
    return mProvider->Instantiate(*asset, parent);
}

void MemoryResourceProvider::AddText(std::string path, std::vector<std::uint8_t> bytes) {
    auto asset = std::make_shared<Asset>();
    asset->kind = AssetKind::Text;
    asset->path = std::move(path);
    asset->bytes = std::move(bytes);
    mAssets.push_back(std::move(asset));
}

void MemoryResourceProvider::Add(std::string path, AssetKind kind) {
    auto asset = std::make_shared<Asset>();
    asset->kind = kind;
    asset->path = std::move(path);
    mAssets.push_back(std::move(asset));
}

void MemoryResourceProvider::AddAtlas(std::string path, std::vector<std::string> spriteNames) {
    auto asset = std::make_shared<Asset>();
    asset->kind = AssetKind::Atlas;
    asset->path = std::move(path);
    asset->spriteNames = std::move(spriteNames);
    mAssets.push_back(std::move(asset));
}

std::shared_ptr<const Asset> MemoryResourceProvider::Find(std::string_view path, AssetKind kind) {
    // Scans in insertion order, so with equal paths and a matching kind the asset added first
    // wins; adding a path again does not replace it.
    for (const auto& asset : mAssets) {
        if (asset->path == path && (kind == AssetKind::Any || asset->kind == kind)) {
            return asset;
        }
    }
    return nullptr;
}

}  // namespace pallamore
