#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
}

namespace pallamore {

// What kind of built-in asset a path holds (or is asked for).
enum class AssetKind {
    Any,             // no type asked: the asset whatever its kind
    Text,            // raw bytes, such as the data documents under "CommonData/"
    Sprite,          // a picture
    ObjectTemplate,  // a scene-object template to place copies of
    Atlas,           // a UI sprite atlas; `spriteNames` lists its sprites
};

// One built-in asset as the resource provider hands it out.
struct Asset {
    AssetKind kind = AssetKind::Any;
    std::string path;
    std::vector<std::uint8_t> bytes;       // Text
    std::vector<std::string> spriteNames;  // Atlas
    const void* handle = nullptr;          // the engine's own object, for the provider
};

// Where built-in assets come from: the engine's resource folders in the game, a table in tests.
class ResourceProvider {
  public:
    virtual ~ResourceProvider() = default;
    // The asset at `path` of kind `kind` (Any: whatever kind), or null.
    virtual std::shared_ptr<const Asset> Find(std::string_view path, AssetKind kind) = 0;
    // A new scene object made from an object template, attached under `parent` keeping its
    // world orientation, at local position (0, 0, 0) with local scale (1, 1, 1). Null on failure.
    virtual engine::GameObject* Instantiate(const Asset& objectTemplate,
                                            engine::GameObject* parent) {
        (void)objectTemplate;
        (void)parent;
        return nullptr;
    }
};

// The game's single entry for loading built-in assets by path.
class ResourceManager {
  public:
    static ResourceManager& instance();

    // The asset at the path (of that kind unless Any); null when nothing is found, after passing
    // "ResourceManager::Load(). Resource is null. resourceName:{0}" to the log stub.
    std::shared_ptr<const Asset> Load(std::string_view assetPath, AssetKind kind = AssetKind::Any);
    // A copy of the object template at the path under `parent`; null when the path holds no
    // object template.
    engine::GameObject* LoadAndInstantiate(std::string_view assetPath, engine::GameObject* parent,
                                           AssetKind kind = AssetKind::ObjectTemplate);
    void Init() {}

    // The provider behind Load (none set: nothing is found). Returns the previous one.
    std::shared_ptr<ResourceProvider> SetProvider(std::shared_ptr<ResourceProvider> provider);

  private:
    std::shared_ptr<ResourceProvider> mProvider;
};

// A provider over assets held in memory (tests, headless runs).
class MemoryResourceProvider final : public ResourceProvider {
  public:
    void AddText(std::string path, std::vector<std::uint8_t> bytes);
    void Add(std::string path, AssetKind kind);
    void AddAtlas(std::string path, std::vector<std::string> spriteNames);
    std::shared_ptr<const Asset> Find(std::string_view path, AssetKind kind) override;

  private:
    std::vector<std::shared_ptr<const Asset>> mAssets;
};

}  // namespace pallamore
