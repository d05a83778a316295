/*
 * Loads a sprite atlas from a picture and a JSON index and answers lookups by sprite name.
 * LoadFiles reads both files and passes them to FromJson, which checks each sprite before it
 * enters the map. A problem with a whole file gives null and an error text, while a problem with
 * one sprite is logged and costs only that sprite or its border. The map is ordered by name, which
 * the listing and the prefix search rely on.
 */
#include "engine/ui/atlas.hpp"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/system/log.hpp"

namespace engine {

namespace {

void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

bool ReadInt(const nlohmann::json& object, const char* key, int* out) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) {
        return false;
    }
    const auto value = it->get<long long>();
    // Accepts 0 to 1048576, so that sums such as x + w stay far inside an int. *out is written
    // only on success.
    if (value < 0 || value > 1 << 20) {
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

// The number at the end of a name ("walk_12" -> 12), -1 when there is none.
long long TrailingNumber(std::string_view name) {
    std::size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') {
        --start;
    }
    // Ten or more digits count as no number, which keeps stoll from going out of range and
    // throwing.
    if (start == name.size() || name.size() - start > 9) {
        return -1;
    }
    return std::stoll(std::string(name.substr(start)));
}

}  // namespace

std::shared_ptr<Atlas> Atlas::LoadFiles(const std::filesystem::path& base, std::string* error) {
    std::filesystem::path png = base;
    // Appended rather than set as the extension, so a base name with a dot keeps all of it:
    // "ui.big" becomes "ui.big.png".
    png += ".png";
    std::filesystem::path index = base;
    index += ".atlas.json";
    std::ifstream in(index, std::ios::binary);
    if (!in) {
        SetError(error, "atlas index not found: " + index.string());
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string imageError;
    auto image = Image::LoadFile(png, &imageError);
    if (!image) {
        SetError(error, "atlas picture not readable: " + png.string() + ": " + imageError);
        return nullptr;
    }
    // The atlas is named after the last part of the path: "data/ui" gives "ui".
    return FromJson(base.filename().string(), text.str(), std::move(*image), error);
}

std::shared_ptr<Atlas> Atlas::FromJson(std::string name, std::string_view json, Image image,
                                       std::string* error) {
    // The false turns exceptions off; a syntax error gives a discarded value, which the next check
    // catches.
    const auto doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        SetError(error, "atlas index of " + name + " is not a JSON object");
        return nullptr;
    }
    const auto sprites = doc.find("sprites");
    if (sprites == doc.end() || !sprites->is_object()) {
        SetError(error, "atlas index of " + name + " has no \"sprites\" object");
        return nullptr;
    }
    auto atlas = std::shared_ptr<Atlas>(new Atlas());
    atlas->mName = std::move(name);
    atlas->mImage = std::move(image);
    // Measured on the atlas's own image, since the parameter has just been moved from.
    const RectI whole{0, 0, atlas->mImage.Width(), atlas->mImage.Height()};
    for (const auto& [spriteName, entry] : sprites->items()) {
        AtlasSprite sprite;
        sprite.name = spriteName;
        if (!entry.is_object() || !ReadInt(entry, "x", &sprite.rect.x) ||
            !ReadInt(entry, "y", &sprite.rect.y) || !ReadInt(entry, "w", &sprite.rect.width) ||
            !ReadInt(entry, "h", &sprite.rect.height)) {
            LogWarning("atlas " + atlas->mName + ": sprite \"" + spriteName +
                       "\" lacks x, y, w or h; dropped");
            continue;
        }
        // Clipping to the picture must leave the rectangle unchanged. In a picture 128 wide, a
        // sprite at x = 120 with width 16 is cut to 8 and so dropped.
        if (sprite.rect.IsEmpty() || sprite.rect.Intersect(whole) != sprite.rect) {
            LogWarning("atlas " + atlas->mName + ": sprite \"" + spriteName +
                       "\" lies outside the picture; dropped");
            continue;
        }
        // A malformed border does not drop the sprite; its four sizes stay 0 and HasBorder is
        // false. Negative sizes in a valid list are raised to 0.
        if (const auto border = entry.find("border"); border != entry.end()) {
            if (border->is_array() && border->size() == 4 &&
                std::all_of(border->begin(), border->end(),
                            [](const nlohmann::json& v) { return v.is_number_integer(); })) {
                sprite.borderLeft = std::max(0, (*border)[0].get<int>());
                sprite.borderTop = std::max(0, (*border)[1].get<int>());
                sprite.borderRight = std::max(0, (*border)[2].get<int>());
                sprite.borderBottom = std::max(0, (*border)[3].get<int>());
            } else {
                LogWarning("atlas " + atlas->mName + ": sprite \"" + spriteName +
                           "\" has a malformed border; ignored");
            }
        }
        atlas->mSprites.emplace(spriteName, std::move(sprite));
    }
    return atlas;
}

// The pointer leads into the map, so it is valid only as long as the atlas lives; callers must
// hold on to the atlas while they use it.
const AtlasSprite* Atlas::Find(std::string_view sprite) const {
    const auto it = mSprites.find(sprite);
    return it == mSprites.end() ? nullptr : &it->second;
}

std::vector<std::string> Atlas::SpriteNames() const {
    std::vector<std::string> names;
    names.reserve(mSprites.size());
    for (const auto& [name, sprite] : mSprites) {
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> Atlas::NamesWithPrefix(std::string_view prefix) const {
    std::vector<std::string> names;
    // Names with the same prefix stand next to each other in the sorted map, so the search starts
    // at the first possible one and ends at the first mismatch.
    for (auto it = mSprites.lower_bound(prefix); it != mSprites.end(); ++it) {
        if (!it->first.starts_with(prefix)) {
            break;
        }
        names.push_back(it->first);
    }
    // Names without a number count as -1 and come first: "run", "run_2", "run_10". Equal numbers
    // fall back to the text, which puts "run_02" before "run_2" and keeps the order definite.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const long long na = TrailingNumber(a);
        const long long nb = TrailingNumber(b);
        return na != nb ? na < nb : a < b;
    });
    return names;
}

}  // namespace engine
