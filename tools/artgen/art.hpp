#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/render/image.hpp"

// The game's art, drawn by code in one flat, friendly style: rounded shapes, one colour family per
// cuisine, white glyphs. Same names in, same pixels out.

namespace pallamore::art {

// One sprite of an atlas: where it sits and its 9-slice border (l, t, r, b; all 0 for none).
struct AtlasSprite {
    std::string name;
    engine::RectI rect;
    int border[4] = {0, 0, 0, 0};
};

struct Atlas {
    engine::Image image;
    std::vector<AtlasSprite> sprites;
};

// What the content names: one list of sprite or file names per asset group.
struct ArtRequest {
    std::vector<std::string> foodPictures;   // "Food/Src/<name>"
    std::vector<std::string> backgrounds;    // "BG/Src/<name>"
    std::vector<std::string> uiSprites;      // "UI/Atlas_UI"
    std::vector<std::string> ui2Sprites;     // "UI/Atlas_UI2"
    std::vector<std::string> chefSprites;    // "UI/Atlas_Chef"
    std::vector<std::string> chef2Sprites;   // "UI/Atlas_Chef2"
    std::vector<std::string> guestPictures;  // "Guest/Src/<name>"
};

// The world's own pictures under "Effect/Src": the order bubble, its gauge, the coins, the
// balloon, a plain white square for tinted shapes, the sky's cloud, the build button and the
// bulldozer that pushes a removed restaurant away.
const std::vector<std::string>& EffectPictures();

// A single picture of the named asset (food pictures, backgrounds, store buttons).
engine::Image DrawFoodPicture(const std::string& name);
engine::Image DrawBackground(const std::string& name);
// A guest standing, facing right (one look per guest kind), and the effect pictures.
engine::Image DrawGuestPicture(const std::string& name);
engine::Image DrawEffectPicture(const std::string& name);
// One sprite by its name; the border is set for the sprites meant to be stretched.
engine::Image DrawSprite(const std::string& name, int border[4]);

// Packs the named sprites into one atlas image (rows, in the given order).
Atlas BuildAtlas(const std::vector<std::string>& names);

// Writes every asset of the request under `assetsDir`; false with `error` on a failed write.
bool WriteArt(const ArtRequest& request, const std::filesystem::path& assetsDir,
              std::string& error);

}  // namespace pallamore::art
