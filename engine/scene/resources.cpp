/*
 * Finds resource files under an ordered list of search roots and turns them into layouts, images
 * and fonts. Every lookup goes through Resolve, which checks the path and tries each root with the
 * extensions of the wanted kind. Layout text passes through ParseJson and then the recursive
 * ParseNode, which stops at the first error. Templates and images are cached by path once loaded,
 * while scenes and fonts are loaded again on each call. Instantiate hands the root of a template
 * to the world to build objects from.
 */
#include "engine/scene/resources.hpp"

#include <string>

#include "engine/scene/world.hpp"
#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"

namespace engine {

namespace {

using nlohmann::json;

// Accepts two or three numbers; [2, 3] gives (2, 3, 0). On failure `out` is untouched, because the
// whole array is checked before anything is written.
bool ParseVec3(const json& value, Vec3& out) {
    if (!value.is_array() || (value.size() != 2 && value.size() != 3)) {
        return false;
    }
    for (const auto& item : value) {
        if (!item.is_number()) {
            return false;
        }
    }
    out = {value[0].get<float>(), value[1].get<float>(),
           value.size() == 3 ? value[2].get<float>() : 0.0f};
    return true;
}

// Fills `node` from one JSON object and recurses for its children. Absent keys leave the defaults
// of LayoutNode, and an unknown key is an error, so a misspelt key is reported instead of ignored.
// `where` grows with the depth, as in "Menu.children[0].components[2]", to point at the faulty
// entry. On false, `node` may be partly filled and callers discard it.
bool ParseNode(const json& value, const std::string& where, LayoutNode& node, std::string& error) {
    if (!value.is_object()) {
        error = where + ": an object node must be a JSON object";
        return false;
    }
    for (const auto& [key, item] : value.items()) {
        if (key == "name") {
            if (!item.is_string()) {
                error = where + ": \"name\" must be a string";
                return false;
            }
            node.name = item.get<std::string>();
        } else if (key == "active") {
            if (!item.is_boolean()) {
                error = where + ": \"active\" must be true or false";
                return false;
            }
            node.active = item.get<bool>();
        } else if (key == "position" || key == "scale") {
            Vec3 v;
            if (!ParseVec3(item, v)) {
                error = where + ": \"" + key + "\" must be [x, y] or [x, y, z]";
                return false;
            }
            (key == "position" ? node.position : node.scale) = v;
        } else if (key == "template") {
            // The type test comes first because get<std::string>() throws on a value that is not a
            // string, and nothing in this function catches it.
            if (!item.is_string() || !Resources::IsValidResourcePath(item.get<std::string>())) {
                error = where + ": \"template\" must be a resource path";
                return false;
            }
            node.templatePath = item.get<std::string>();
        } else if (key == "before") {
            if (!item.is_string() || item.get<std::string>().empty()) {
                error = where + ": \"before\" must name a sibling";
                return false;
            }
            node.before = item.get<std::string>();
        } else if (key == "components") {
            if (!item.is_array()) {
                error = where + ": \"components\" must be a list";
                return false;
            }
            for (std::size_t i = 0; i < item.size(); ++i) {
                const json& entry = item[i];
                const std::string at = where + ".components[" + std::to_string(i) + "]";
                // contains() must come before entry["type"]: indexing a const JSON object with a
                // missing key is undefined.
                if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
                    error = at + ": a component needs a \"type\" string";
                    return false;
                }
                LayoutComponent component;
                component.type = entry["type"].get<std::string>();
                for (const auto& [ckey, citem] : entry.items()) {
                    if (ckey == "type" || ckey == "comment") {
                        continue;
                    }
                    // A known key with a value of the wrong type fails this test and the next one,
                    // so it ends in the "unexpected" error too.
                    if (ckey == "enabled" && citem.is_boolean()) {
                        component.enabled = citem.get<bool>();
                    } else if (ckey == "fields" && citem.is_object()) {
                        component.fields = citem;
                    } else {
                        error = at + ": unexpected \"" + ckey + "\"";
                        return false;
                    }
                }
                node.components.push_back(std::move(component));
            }
        } else if (key == "children") {
            if (!item.is_array()) {
                error = where + ": \"children\" must be a list";
                return false;
            }
            for (std::size_t i = 0; i < item.size(); ++i) {
                LayoutNode child;
                if (!ParseNode(item[i], where + ".children[" + std::to_string(i) + "]", child,
                               error)) {
                    return false;
                }
                node.children.push_back(std::move(child));
            }
        } else if (key != "comment") {
            error = where + ": unexpected key \"" + key + "\"";
            return false;
        }
    }
    return true;
}

// Turns the exceptions of the JSON library into an empty result and an optional message, so
// callers deal with a single way of failing.
std::optional<json> ParseJson(std::string_view text, std::string_view path, std::string* error) {
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        if (error != nullptr) {
            *error = std::string(path) + ": malformed JSON: " + e.what();
        }
        return std::nullopt;
    }
}

}  // namespace

// A template file is a single node, so a successful result has exactly one root.
std::optional<Layout> ParseTemplateLayout(std::string_view text, std::string_view path,
                                          std::string* error) {
    auto document = ParseJson(text, path, error);
    if (!document) {
        return std::nullopt;
    }
    Layout layout;
    layout.path = std::string(path);
    LayoutNode root;
    // ParseNode needs a real string to write to, while `error` may be null.
    std::string reason;
    if (!ParseNode(*document, std::string(path), root, reason)) {
        if (error != nullptr) {
            *error = reason;
        }
        return std::nullopt;
    }
    layout.roots.push_back(std::move(root));
    return layout;
}

// A scene file wraps its root nodes in an "objects" list. A missing or empty list is accepted and
// gives a layout without roots. The "name" key is allowed but not read: the layout's path comes
// from the `name` argument.
std::optional<Layout> ParseSceneLayout(std::string_view text, std::string_view name,
                                       std::string* error) {
    auto document = ParseJson(text, name, error);
    if (!document) {
        return std::nullopt;
    }
    auto fail = [&](std::string reason) -> std::optional<Layout> {
        if (error != nullptr) {
            *error = std::move(reason);
        }
        return std::nullopt;
    };
    if (!document->is_object()) {
        return fail(std::string(name) + ": a scene must be a JSON object");
    }
    Layout layout;
    layout.path = std::string(name);
    for (const auto& [key, item] : document->items()) {
        if (key == "objects") {
            if (!item.is_array()) {
                return fail(std::string(name) + ": \"objects\" must be a list");
            }
            for (std::size_t i = 0; i < item.size(); ++i) {
                LayoutNode node;
                std::string reason;
                if (!ParseNode(item[i], std::string(name) + ".objects[" + std::to_string(i) + "]",
                               node, reason)) {
                    return fail(reason);
                }
                layout.roots.push_back(std::move(node));
            }
        } else if (key != "comment" && key != "name") {
            return fail(std::string(name) + ": unexpected key \"" + key + "\"");
        }
    }
    return layout;
}

// ---- Resources ----------------------------------------------------------------------------------

Resources& Resources::Default() {
    static Resources resources;
    return resources;
}

void Resources::SetSearchRoots(std::vector<std::filesystem::path> roots) {
    mRoots = std::move(roots);
    // Cached entries were found under the old roots and could hide files of the new ones.
    ClearCache();
}

// Splits at ':' and skips empty entries, keeping the order, which sets the lookup priority in
// Resolve. For example "a::b:" gives a, b.
std::vector<std::filesystem::path> Resources::ParseRootList(std::string_view list) {
    std::vector<std::filesystem::path> roots;
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string_view entry = list.substr(0, colon);
        if (!entry.empty()) {
            roots.emplace_back(std::string(entry));
        }
        if (colon == std::string_view::npos) {
            break;
        }
        list.remove_prefix(colon + 1);
    }
    return roots;
}

// Accepts relative paths with '/' between non-empty segments. Refusing a leading '/', "." and ".."
// keeps the joined path from naming a place above a search root by its text alone.
bool Resources::IsValidResourcePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos) {
        return false;
    }
    while (true) {
        const std::size_t slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        // The empty test also catches doubled and trailing slashes: "UI/" passes with "UI", then
        // fails on the empty rest.
        if (segment.empty() || segment == "." || segment == "..") {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        path.remove_prefix(slash + 1);
    }
}

std::string_view Resources::LastSegment(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Roots are the outer loop, so an earlier root wins whatever the extension: with roots A and B,
// A/x.jpg is chosen over B/x.png. Within one root, the order of `extensions` decides.
std::optional<std::filesystem::path> Resources::Resolve(
    std::string_view path, const std::vector<std::string>& extensions) const {
    if (!IsValidResourcePath(path)) {
        return std::nullopt;
    }
    for (const auto& root : mRoots) {
        for (const auto& extension : extensions) {
            // The extension is appended to the text, not substituted, so "icon.small" looks for
            // "icon.small.png".
            std::filesystem::path candidate = root / (std::string(path) + extension);
            if (FileExists(candidate)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

namespace {
// A file that isn't found gives null without a log entry, leaving the caller to decide whether
// that matters; one that can't be read or parsed is logged as an error. `label` becomes the
// layout's path and the prefix of parse messages.
std::shared_ptr<const Layout> LoadLayoutFile(const Resources& resources, std::string_view path,
                                             bool scene, std::string_view label) {
    auto file = resources.Resolve(path, {".json"});
    if (!file) {
        return nullptr;
    }
    std::string error;
    auto text = ReadAllText(*file, &error);
    if (!text) {
        LogError("cannot read layout \"" + std::string(path) + "\": " + error);
        return nullptr;
    }
    auto layout =
        scene ? ParseSceneLayout(*text, label, &error) : ParseTemplateLayout(*text, label, &error);
    if (!layout) {
        LogError("bad layout file " + file->string() + ": " + error);
        return nullptr;
    }
    return std::make_shared<const Layout>(std::move(*layout));
}
}  // namespace

// Only successes are cached, so a missing or broken file is looked up again on the next call and
// can be picked up once it is present and valid.
std::shared_ptr<const Layout> Resources::LoadTemplate(std::string_view path) {
    if (auto it = mTemplates.find(path); it != mTemplates.end()) {
        return it->second;
    }
    auto layout = LoadLayoutFile(*this, path, false, path);
    if (layout != nullptr) {
        mTemplates.emplace(std::string(path), layout);
    }
    return layout;
}

std::shared_ptr<const Layout> Resources::LoadScene(std::string_view name) {
    // A scene is named by a single segment, directly inside "Scenes"; a name such as ".." has no
    // slash but is refused later by Resolve.
    if (name.find('/') != std::string_view::npos) {
        return nullptr;
    }
    const std::string path = "Scenes/" + std::string(name);
    return LoadLayoutFile(*this, path, true, path);
}

// Caches like LoadTemplate, by the path without extension. A file that can't be decoded is a
// warning and is tried again on the next call.
std::shared_ptr<const Image> Resources::LoadImage(std::string_view path) {
    if (auto it = mImages.find(path); it != mImages.end()) {
        return it->second;
    }
    auto file = Resolve(path, {".png", ".jpg", ".jpeg"});
    if (!file) {
        return nullptr;
    }
    std::string error;
    auto image = Image::LoadFile(*file, &error);
    if (!image) {
        LogWarning("cannot decode image " + file->string() + ": " + error);
        return nullptr;
    }
    auto shared = std::make_shared<const Image>(std::move(*image));
    mImages.emplace(std::string(path), shared);
    return shared;
}

// A font file found under the roots takes precedence over the built-in names below, so a project
// can replace "Fonts/Default". If that file fails to load, the result is null; the built-in font
// isn't used in its place.
std::shared_ptr<Font> Resources::LoadFont(std::string_view path, int pixelSize) {
    if (auto file = Resolve(path, {".ttf", ".otf"})) {
        std::string error;
        auto font = Font::Load(*file, pixelSize, &error);
        if (font == nullptr) {
            LogWarning("cannot load font " + file->string() + ": " + error);
        }
        return font;
    }
    if (path == "Fonts/Default") {
        return Font::Default(pixelSize, false);
    }
    if (path == "Fonts/DefaultBold") {
        return Font::Default(pixelSize, true);
    }
    if (path == "Fonts/Display") {
        return Font::Display(pixelSize);
    }
    return nullptr;
}

std::optional<std::filesystem::path> Resources::ResolveSound(std::string_view path) const {
    return Resolve(path, {".wav", ".ogg", ".mp3"});
}

// Judges by which files exist, without opening them. When several kinds share a path, the first
// test wins: with both x.json and x.png present, "x" is a Template.
Resources::Kind Resources::KindOf(std::string_view path) const {
    if (Resolve(path, {".json"})) {
        return Kind::Template;
    }
    if (Resolve(path, {".png", ".jpg", ".jpeg"})) {
        return Kind::Image;
    }
    if (Resolve(path, {".ttf", ".otf"})) {
        return Kind::Font;
    }
    if (ResolveSound(path)) {
        return Kind::Sound;
    }
    return Kind::None;
}

GameObject* Resources::Instantiate(std::string_view path, GameObject* parent) {
    // This shared pointer keeps the layout alive while the world builds from it, even if the cache
    // is cleared meanwhile.
    std::shared_ptr<const Layout> layout = LoadTemplate(path);
    if (layout == nullptr || layout->roots.empty()) {
        return nullptr;
    }
    // The parent's world takes priority, so the new objects join the same world as their parent.
    World& world = parent != nullptr ? parent->GetWorld() : World::Current();
    return world.InstantiateInternal(layout->roots.front(), parent, layout->path,
                                     std::string(LastSegment(path)), true);
}

// Drops only the cache's own references; layouts and images already handed out stay valid for
// their holders.
void Resources::ClearCache() {
    mTemplates.clear();
    mImages.clear();
}

}  // namespace engine
