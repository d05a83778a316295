/*
 * Turns a picture name into pixels plus a 9-slice border, while sparing the work of rendering an
 * unchanged SVG. Load reads the drawing's text, parses the border, then builds a cache file name
 * from the picture name and the hash of DrawingKey. A PNG that loads under that name is used;
 * otherwise the SVG is rendered and the result stored there. The hash covers the renderer version,
 * the drawing and the files its href attributes reach, so a change in one of them leads to a new
 * file name.
 */
#include "tools/artgen/library.hpp"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <utility>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "tools/artgen/svg.hpp"
#include "tools/pallamore-data/pictures.hpp"

namespace pallamore::art {
namespace {

namespace fs = std::filesystem;

// Bumped when the drawing of a picture changes for the same files (renderer or conversion).
constexpr std::uint64_t kRendererVersion = 1;

std::optional<std::string> ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

// The values of every attribute `name` (or ending in ":name", as xlink:href) in `text`.
std::vector<std::string> AttributeValues(std::string_view text, std::string_view name) {
    // This is a plain text scan, not an XML parse. Each hit must follow white space or a colon, so
    // "href" is not found inside a longer word, and must be followed by an equals sign and a
    // quoted value. For xlink:href="a.svg#x" it yields a.svg#x.
    std::vector<std::string> values;
    for (std::size_t at = text.find(name); at != std::string_view::npos;
         at = text.find(name, at + name.size())) {
        if (at > 0 && !std::isspace(static_cast<unsigned char>(text[at - 1])) &&
            text[at - 1] != ':') {
            continue;
        }
        std::size_t i = at + name.size();
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        if (i >= text.size() || text[i] != '=') {
            continue;
        }
        ++i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) {
            continue;
        }
        // The value ends at the same kind of quote that opened it, so the other kind may appear
        // inside.
        const std::size_t end = text.find(text[i], i + 1);
        if (end == std::string_view::npos) {
            break;
        }
        values.emplace_back(text.substr(i + 1, end - i - 1));
    }
    return values;
}

// One FNV-1a step per byte: xor first, then multiply, wrapping at 64 bits. Passing the previous
// result back in chains several pieces into one hash, so the order of the calls matters.
std::uint64_t Mix(std::uint64_t hash, std::string_view bytes) {
    for (char c : bytes) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

void AddDrawing(const fs::path& file, std::uint64_t& hash, std::set<fs::path>& seen) {
    const fs::path normal = file.lexically_normal();
    // The set stops drawings that reference each other in a circle from recursing forever, and
    // counts a file shared by several references once. It works on normalized paths, so x/../b.svg
    // and b.svg are the same entry.
    if (!seen.insert(normal).second) {
        return;
    }
    const std::optional<std::string> text = ReadText(normal);
    // Only the file name goes in, not its folder, so moving the whole art folder leaves the keys
    // as they were.
    hash = Mix(hash, normal.filename().string());
    // A missing file gets a marker in place of its text, so the key changes once the file appears.
    hash = Mix(hash, text ? std::string_view(*text) : std::string_view("\x01missing"));
    if (!text) {
        return;
    }
    for (std::string target : AttributeValues(*text, "href")) {
        // Cutting at the # leaves the file part: "a.svg#x" becomes "a.svg", while "#x" becomes
        // empty and is skipped below.
        target = target.substr(0, target.find('#'));
        if (target.empty() || target.rfind("data:", 0) == 0 ||
            target.find("://") != std::string::npos) {
            continue;  // within the file, inline or not a file
        }
        AddDrawing(normal.parent_path() / target, hash, seen);
    }
}

std::string Hex(std::uint64_t value) {
    // Sixteen digits and the terminator. The zero padding gives a fixed width, which the cache
    // clean-up in Load counts on.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

bool ParseBorder(const std::string& svgText, int border[4]) {
    border[0] = border[1] = border[2] = border[3] = 0;
    const std::size_t root = svgText.find("<svg");
    if (root == std::string::npos) {
        return true;
    }
    // Only the text up to the first > is searched, so a data-border on an inner element has no
    // effect.
    const std::size_t end = svgText.find('>', root);
    const std::string element = svgText.substr(root, end == std::string::npos ? end : end - root);
    const std::vector<std::string> found = AttributeValues(element, "data-border");
    if (found.empty()) {
        return true;
    }
    std::istringstream values(found.front());
    std::vector<int> numbers;
    int value = 0;
    while (values >> value) {
        numbers.push_back(value);
    }
    // Stopping before the end means something other than a whole number was met, as in "10 px" or
    // "1,2,3,4". An empty attribute fails on the count, unlike an absent one, which means no
    // border.
    if (!values.eof() || (numbers.size() != 1 && numbers.size() != 4)) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        border[i] = numbers.size() == 1 ? numbers[0] : numbers[static_cast<std::size_t>(i)];
        if (border[i] < 0) {
            return false;
        }
    }
    return true;
}

std::uint64_t DrawingKey(const fs::path& file) {
    std::uint64_t hash = Mix(14695981039346656037ULL, std::to_string(kRendererVersion));
    std::set<fs::path> seen;
    AddDrawing(file, hash, seen);
    return hash;
}

ArtLibrary::ArtLibrary(fs::path artFolder, fs::path cacheFolder)
    : mFolder(std::move(artFolder)), mCache(std::move(cacheFolder)) {}

bool ArtLibrary::Has(const std::string& name) const {
    std::error_code ec;
    return fs::is_regular_file(content::PictureDrawing(mFolder, name), ec);
}

Expected<Picture> ArtLibrary::Load(const std::string& name) {
    const fs::path file = content::PictureDrawing(mFolder, name);
    // The text is needed even on a cache hit, because the cached PNG holds pixels only and the
    // border comes from the drawing.
    const std::optional<std::string> text = ReadText(file);
    if (!text) {
        return Expected<Picture>::Failure(file.string() + ": no drawing of the picture \"" + name +
                                          "\"");
    }
    Picture picture;
    if (!ParseBorder(*text, picture.border)) {
        return Expected<Picture>::Failure(
            file.string() + ": data-border must be one or four whole numbers of at least 0");
    }
    fs::path cached;
    if (!mCache.empty()) {
        cached = mCache / (name + "-" + Hex(DrawingKey(file)) + ".png");
        std::error_code ec;
        if (fs::is_regular_file(cached, ec)) {
            // A cached file that does not load falls through to a fresh drawing instead of failing
            // the picture.
            if (auto image = engine::Image::LoadFile(cached)) {
                picture.image = std::move(*image);
                ++mReused;
                return picture;
            }
        }
    }
    Expected<engine::Image> drawn = RenderSvgFile(file);
    if (!drawn) {
        return Expected<Picture>::Failure(drawn.Error());
    }
    picture.image = std::move(drawn).Value();
    ++mDrawn;
    if (!cached.empty()) {
        // The cache only saves time: a picture that cannot be kept is drawn again next time.
        std::error_code ec;
        fs::create_directories(mCache, ec);
        for (const auto& entry : fs::directory_iterator(mCache, ec)) {
            const std::string old = entry.path().filename().string();
            // Removes this picture's earlier entries. After the name come a dash, 16 hex digits
            // and ".png", 21 characters in all. Checking the length as well as the prefix spares a
            // picture whose name merely begins the same way: for "a", the file of "a-b" is two
            // characters too long.
            if (old.size() == name.size() + 21 && old.rfind(name + "-", 0) == 0) {
                fs::remove(entry.path(), ec);
            }
        }
        // Saving under a temporary name and renaming afterwards keeps a half-written PNG from
        // being found under the final name.
        const fs::path temp = cached.string() + ".tmp";
        if (picture.image.SavePng(temp)) {
            fs::rename(temp, cached, ec);
        }
    }
    return picture;
}

}  // namespace pallamore::art
