#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/geometry.hpp"
#include "engine/render/image.hpp"

namespace engine {

// One sprite of an atlas: its pixels in the atlas image and the optional 9-slice border (the
// pixels at each edge that keep their size when the sprite is stretched).
struct AtlasSprite {
    std::string name;
    RectI rect;
    int borderLeft = 0;
    int borderTop = 0;
    int borderRight = 0;
    int borderBottom = 0;
    bool HasBorder() const {
        return borderLeft > 0 || borderTop > 0 || borderRight > 0 || borderBottom > 0;
    }
};

// A sprite atlas: one picture "<base>.png" and its index "<base>.atlas.json":
//   {"sprites": {"<name>": {"x": 0, "y": 0, "w": 16, "h": 16, "border": [l, t, r, b]}}}
// ("border" optional). Sprites that lie outside the picture are dropped with a diagnostic.
class Atlas {
  public:
    // Reads `<base>.png` and `<base>.atlas.json`. Empty on failure with the reason in `error`.
    static std::shared_ptr<Atlas> LoadFiles(const std::filesystem::path& base,
                                            std::string* error = nullptr);
    // Parses an index against an already decoded picture.
    static std::shared_ptr<Atlas> FromJson(std::string name, std::string_view json, Image image,
                                           std::string* error = nullptr);

    const std::string& Name() const { return mName; }
    const Image& Texture() const { return mImage; }
    bool Has(std::string_view sprite) const { return Find(sprite) != nullptr; }
    const AtlasSprite* Find(std::string_view sprite) const;
    // Every sprite name, sorted.
    std::vector<std::string> SpriteNames() const;
    // Names that start with `prefix`, sorted by their trailing number when they have one
    // ("run_2" before "run_10"), else by name.
    std::vector<std::string> NamesWithPrefix(std::string_view prefix) const;

  private:
    std::string mName;
    Image mImage;
    std::map<std::string, AtlasSprite, std::less<>> mSprites;
};

}  // namespace engine
