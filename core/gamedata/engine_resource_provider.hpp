#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/gamedata/resource_manager.hpp"

namespace engine {
class Resources;
}

namespace pallamore {

// The game's resource provider: built-in assets from the engine's resource folders (the source
// tree's resources/ and the build's generated assets/). Paths map to files as:
//   Text            "<path>.pb" or "<path>.bytes" ("CommonData/gamedata" -> CommonData/gamedata.pb)
//   Sprite          "<path>.png" / ".jpg" / ".jpeg"
//   ObjectTemplate  "<path>.json" (a layout file)
//   Atlas           "<path>.png" with "<path>.atlas.json"
// Found assets are cached per kind and path. Main thread only.
class EngineResourceProvider final : public ResourceProvider {
  public:
    explicit EngineResourceProvider(engine::Resources& resources);

    std::shared_ptr<const Asset> Find(std::string_view path, AssetKind kind) override;
    engine::GameObject* Instantiate(const Asset& objectTemplate,
                                    engine::GameObject* parent) override;

  private:
    std::shared_ptr<const Asset> FindUncached(std::string_view path, AssetKind kind);

    engine::Resources& mResources;
    std::map<std::pair<AssetKind, std::string>, std::shared_ptr<const Asset>> mCache;
};

}  // namespace pallamore
