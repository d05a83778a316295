#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/status.hpp"
#include "engine/render/image.hpp"
#include "tools/artgen/library.hpp"

// The game's art: every picture is authored as an SVG drawing in the content's art folder (see
// ArtLibrary) and packed here into the files and atlases the game loads. Only what is procedural
// by nature is made by code (ProceduralPicture). Same drawings in, same pixels out.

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
// The restaurant pictures under "Store/Src": the place-chef buttons, the floor of each cuisine
// and the kitchen counter.
const std::vector<std::string>& StorePictures();

// The pictures made by code rather than drawn: "plain", a white square that the world tints.
bool IsProcedural(const std::string& name);

// A picture by name: made by code when procedural, else from its drawing.
Expected<Picture> LoadPicture(ArtLibrary& library, const std::string& name);

// Packs the named pictures into one atlas image (shelves 1024 pixels wide, in the given order).
Expected<Atlas> BuildAtlas(ArtLibrary& library, const std::vector<std::string>& names);

// Writes every picture and atlas of the request under `assetsDir`.
Status WriteArt(const ArtRequest& request, ArtLibrary& library,
                const std::filesystem::path& assetsDir);

}  // namespace pallamore::art
