/*
 * Finds built-in assets in the engine's resource folders and describes them as Asset records. Find
 * checks the path and the cache, then FindUncached tries the file extensions that belong to the
 * wanted kind. Text assets carry their bytes and atlases their sprite names; sprites and object
 * templates record just that the file exists. Instantiate later uses the path kept in a template's
 * record to build the object.
 */
#include "core/gamedata/engine_resource_provider.hpp"

#include <utility>
#include <vector>

#include "engine/scene/resources.hpp"
#include "engine/system/file_system.hpp"
#include "engine/ui/atlas.hpp"

namespace pallamore {

namespace {

const std::vector<std::string> kTextExtensions = {".pb", ".bytes"};
const std::vector<std::string> kImageExtensions = {".png", ".jpg", ".jpeg"};
const std::vector<std::string> kTemplateExtensions = {".json"};
// FindUncached cuts the length of the first entry off the file it finds, so another entry of a
// different length would need a change there.
const std::vector<std::string> kAtlasIndexExtensions = {".atlas.json"};

std::shared_ptr<Asset> MakeAsset(AssetKind kind, std::string_view path) {
    auto asset = std::make_shared<Asset>();
    asset->kind = kind;
    // This is the resource path as asked for, not the file found; Instantiate hands it back to the
    // engine.
    asset->path = std::string(path);
    return asset;
}

}  // namespace

EngineResourceProvider::EngineResourceProvider(engine::Resources& resources)
    : mResources(resources) {}

std::shared_ptr<const Asset> EngineResourceProvider::Find(std::string_view path, AssetKind kind) {
    if (!engine::Resources::IsValidResourcePath(path)) {
        return nullptr;
    }
    // The kind is part of the key because one path can give different assets, such as a sprite and
    // an atlas. Any has entries of its own.
    auto key = std::make_pair(kind, std::string(path));
    if (const auto it = mCache.find(key); it != mCache.end()) {
        return it->second;
    }
    auto asset = FindUncached(path, kind);
    // Misses are not cached, so a later call searches the folders again.
    if (asset) {
        mCache.emplace(std::move(key), asset);
    }
    return asset;
}

std::shared_ptr<const Asset> EngineResourceProvider::FindUncached(std::string_view path,
                                                                  AssetKind kind) {
    // With Any the first kind that matches wins, in the order of the blocks below. Atlas comes
    // before Sprite because an atlas has an image of the same name, which would otherwise be
    // reported as a plain sprite.
    const bool any = kind == AssetKind::Any;
    if (kind == AssetKind::Atlas || any) {
        if (const auto index = mResources.Resolve(path, kAtlasIndexExtensions)) {
            std::string base = index->string();
            // LoadFiles takes the path without the extension: "Atlas_UI.atlas.json" is cut to
            // "Atlas_UI".
            base.resize(base.size() - kAtlasIndexExtensions.front().size());
            if (const auto atlas = engine::Atlas::LoadFiles(base)) {
                auto asset = MakeAsset(AssetKind::Atlas, path);
                asset->spriteNames = atlas->SpriteNames();
                return asset;
            }
        }
    }
    if (kind == AssetKind::ObjectTemplate || any) {
        if (mResources.Resolve(path, kTemplateExtensions)) {
            return MakeAsset(AssetKind::ObjectTemplate, path);
        }
    }
    if (kind == AssetKind::Sprite || any) {
        if (mResources.Resolve(path, kImageExtensions)) {
            return MakeAsset(AssetKind::Sprite, path);
        }
    }
    if (kind == AssetKind::Text || any) {
        if (const auto file = mResources.Resolve(path, kTextExtensions)) {
            // A text file that is found but cannot be read counts as missing.
            if (auto bytes = engine::ReadAllBytes(*file)) {
                auto asset = MakeAsset(AssetKind::Text, path);
                asset->bytes = std::move(*bytes);
                return asset;
            }
        }
    }
    return nullptr;
}

engine::GameObject* EngineResourceProvider::Instantiate(const Asset& objectTemplate,
                                                        engine::GameObject* parent) {
    if (objectTemplate.kind != AssetKind::ObjectTemplate) {
        return nullptr;
    }
    return mResources.Instantiate(objectTemplate.path, parent);
}

}  // namespace pallamore
