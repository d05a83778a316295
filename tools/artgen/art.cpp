/*
 * Writes the game's pictures into an assets folder, some as single PNG files and some packed into
 * atlases with a JSON index. WriteArt drives it all: it takes the single pictures first and the
 * atlases after, and stops at the first failure. Both paths fetch their pictures through
 * LoadPicture, which draws one picture itself and takes the others from the library. Files are
 * written under a temporary name and then renamed, so an interrupted write does not leave half a
 * file under the final name.
 */
#include "tools/artgen/art.hpp"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

namespace pallamore::art {
namespace {

// An error from creating the folder is not reported by itself: a folder that is still missing
// makes the PNG write fail, and that error is returned.
Status Save(const engine::Image& image, const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Placed beside the target so that the rename stays within one file system.
    const std::filesystem::path temp = path.string() + ".tmp";
    std::string error;
    if (!image.SavePng(temp, &error)) {
        return Status::Failure(path.string() + ": " + error);
    }
    // Replaces a picture left by an earlier run.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        return Status::Failure(path.string() + ": " + ec.message());
    }
    return Status::Success();
}

// Does not create the folder. SaveAtlas calls it after saving the PNG to the same place, and that
// step has made the folder.
Status SaveText(const std::string& text, const std::filesystem::path& path) {
    const std::filesystem::path temp = path.string() + ".tmp";
    {
        // The inner scope closes the stream before the rename below, so the buffered text has left
        // the stream by then.
        std::ofstream out(temp, std::ios::trunc);
        out << text;
        if (!out) {
            return Status::Failure(path.string() + ": write failed");
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        return Status::Failure(path.string() + ": " + ec.message());
    }
    return Status::Success();
}

// Writes the image before its index. The extensions are appended to the base, so "UI/Atlas_UI"
// gives Atlas_UI.png and Atlas_UI.atlas.json.
Status SaveAtlas(ArtLibrary& library, const std::vector<std::string>& names,
                 const std::filesystem::path& base) {
    Expected<Atlas> atlas = BuildAtlas(library, names);
    if (!atlas) {
        return Status::Failure(atlas.Error());
    }
    if (Status saved = Save(atlas.Value().image, base.string() + ".png"); !saved) {
        return saved;
    }
    // The ordered kind keeps sprites in the order they were packed, so the same input gives the
    // same text.
    nlohmann::ordered_json json;
    // Set up front so that an empty list of names still writes an empty object.
    json["sprites"] = nlohmann::ordered_json::object();
    for (const AtlasSprite& sprite : atlas.Value().sprites) {
        nlohmann::ordered_json entry{{"x", sprite.rect.x},
                                     {"y", sprite.rect.y},
                                     {"w", sprite.rect.width},
                                     {"h", sprite.rect.height}};
        // A border is written only if at least one side is not zero; a reader has to take a
        // missing one as four zeros.
        if (sprite.border[0] != 0 || sprite.border[1] != 0 || sprite.border[2] != 0 ||
            sprite.border[3] != 0) {
            entry["border"] = {sprite.border[0], sprite.border[1], sprite.border[2],
                               sprite.border[3]};
        }
        json["sprites"][sprite.name] = entry;
    }
    return SaveText(json.dump(1) + "\n", base.string() + ".atlas.json");
}

// Pictures saved before a failure stay on disk.
Status SaveFiles(ArtLibrary& library, const std::vector<std::string>& names,
                 const std::filesystem::path& folder) {
    for (const std::string& name : names) {
        Expected<Picture> picture = LoadPicture(library, name);
        if (!picture) {
            return Status::Failure(picture.Error());
        }
        if (Status saved = Save(picture.Value().image, folder / (name + ".png")); !saved) {
            return saved;
        }
    }
    return Status::Success();
}

}  // namespace

// The list is built on first use and lives until the program ends, so WriteArt can keep a pointer
// to it.
const std::vector<std::string>& EffectPictures() {
    static const std::vector<std::string> kNames = {
        "bubble_bg", "bubble_fill", "coin", "balloon", "plain", "cloud", "btn_expand", "bulldozer"};
    return kNames;
}

const std::vector<std::string>& StorePictures() {
    static const std::vector<std::string> kNames = {
        "bttn_chef_bonus", "bttn_chef_normal", "store_korean",  "store_american",
        "store_japanese",  "store_italian",    "store_cafe",    "store_chinese",
        "store_thai",      "store_french",     "store_mexican", "store_counter",
    };
    return kNames;
}

// Must name the same pictures that LoadPicture draws without asking the library.
bool IsProcedural(const std::string& name) {
    return name == "plain";
}

Expected<Picture> LoadPicture(ArtLibrary& library, const std::string& name) {
    if (name == "plain") {  // white all over, so that a tint gives exactly the tint's colour
        Picture picture;
        picture.image = engine::Image(8, 8, engine::colors::kWhite);
        return picture;
    }
    return library.Load(name);
}

// Works in two passes: the first places the sprites and the second copies pixels, because the
// height of the image is known only once the last row is placed. An empty list gives an image one
// pixel high, since the height is never less than 1.
Expected<Atlas> BuildAtlas(ArtLibrary& library, const std::vector<std::string>& names) {
    std::vector<Picture> pictures;
    pictures.reserve(names.size());
    for (const std::string& name : names) {
        Expected<Picture> picture = LoadPicture(library, name);
        if (!picture) {
            // One missing picture fails the whole atlas.
            return Expected<Atlas>::Failure(picture.Error());
        }
        pictures.push_back(std::move(picture).Value());
    }
    // Shelf packing into a fixed width, in the order given, with a 2-pixel gap.
    constexpr int kWidth = 1024;
    constexpr int kGap = 2;
    int x = 0;
    int y = 0;
    // Height of the tallest picture in the current row, which decides where the next row starts.
    int shelf = 0;
    Atlas atlas;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const engine::Image& image = pictures[i].image;
        // Such a picture would not fit even in an empty row, so starting a new one could not help.
        if (image.Width() > kWidth) {
            return Expected<Atlas>::Failure(names[i] + ": wider than an atlas (" +
                                            std::to_string(kWidth) + " pixels)");
        }
        // A picture that ends exactly at the right edge still fits. Two pictures of 600 x 50 show
        // the wrap: after the first, x is 602, and 602 + 600 exceeds 1024, so the second goes to
        // (0, 52) and the atlas ends up 102 pixels high.
        if (x + image.Width() > kWidth) {
            x = 0;
            y += shelf + kGap;
            shelf = 0;
        }
        // The border starts at zero and is copied from the picture just below; it plays no part in
        // the packing.
        AtlasSprite sprite{names[i], {x, y, image.Width(), image.Height()}, {}};
        std::copy(std::begin(pictures[i].border), std::end(pictures[i].border),
                  std::begin(sprite.border));
        atlas.sprites.push_back(sprite);
        // The gap is added after each picture but not counted in the fit check, so it may run past
        // the edge.
        x += image.Width() + kGap;
        shelf = std::max(shelf, image.Height());
    }
    // Pixels are copied as drawn (no blending), so a sprite reads back exactly.
    atlas.image = engine::Image(kWidth, std::max(1, y + shelf), engine::colors::kTransparent);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // Sprites and pictures share an index because the first pass adds exactly one sprite per
        // picture, in order.
        const engine::RectI& r = atlas.sprites[i].rect;
        for (int py = 0; py < r.height; ++py) {
            for (int px = 0; px < r.width; ++px) {
                atlas.image.SetPixel(r.x + px, r.y + py, pictures[i].image.GetPixel(px, py));
            }
        }
    }
    return atlas;
}

Status WriteArt(const ArtRequest& request, ArtLibrary& library,
                const std::filesystem::path& assetsDir) {
    // Holds pointers to the lists, which avoids copying them; the request must outlive the call.
    const std::pair<const std::vector<std::string>*, const char*> files[] = {
        {&request.foodPictures, "Food/Src"},   {&request.backgrounds, "BG/Src"},
        {&request.guestPictures, "Guest/Src"}, {&EffectPictures(), "Effect/Src"},
        {&StorePictures(), "Store/Src"},
    };
    for (const auto& [names, folder] : files) {
        if (Status saved = SaveFiles(library, *names, assetsDir / folder); !saved) {
            return saved;
        }
    }
    // Each base is a path without an extension, since SaveAtlas makes two files from it.
    const std::pair<const std::vector<std::string>*, const char*> atlases[] = {
        {&request.uiSprites, "UI/Atlas_UI"},
        {&request.ui2Sprites, "UI/Atlas_UI2"},
        {&request.chefSprites, "UI/Atlas_Chef"},
        {&request.chef2Sprites, "UI/Atlas_Chef2"},
    };
    for (const auto& [names, base] : atlases) {
        if (Status saved = SaveAtlas(library, *names, assetsDir / base); !saved) {
            return saved;
        }
    }
    return Status::Success();
}

}  // namespace pallamore::art
