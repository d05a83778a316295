#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/pallamore-data/content.hpp"

// The pictures the content names, and where their authored drawings live.

namespace pallamore::content {

// Where the game looks a picture up.
enum class PicturePlace {
    FoodFile,        // "Food/Src/<name>"
    BackgroundFile,  // "BG/Src/<name>"
    GuestFile,       // "Guest/Src/<name>"
    UiAtlas,         // a sprite of "UI/Atlas_UI"
    UiAtlases,       // a sprite of both "UI/Atlas_UI" and "UI/Atlas_UI2"
    ChefAtlas,       // a sprite of "UI/Atlas_Chef"
    HiddenChefAtlas  // a sprite of "UI/Atlas_Chef2" (the hidden chefs)
};

// One picture a record names, with the record and field that name it.
struct NamedPicture {
    std::string name;
    PicturePlace place;
    std::string table;
    const ContentRecord* record;
    std::string field;
};

// Frames of a chef's idle animation ("<prefix>_anim1" to "<prefix>_anim4").
inline constexpr int kChefAnimationFrames = 4;

// Every picture the records name, in table order; a name may come more than once.
std::vector<NamedPicture> PicturesNamed(const Content& content);

// The folder of the authored drawings inside a content folder, and the drawing of one picture:
// "<art folder>/<name>.svg".
std::filesystem::path ArtFolder(const std::filesystem::path& contentDir);
std::filesystem::path PictureDrawing(const std::filesystem::path& artFolder,
                                     const std::string& name);

}  // namespace pallamore::content
