#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/font.hpp"
#include "engine/render/image.hpp"
#include "engine/scene/vector3.hpp"

namespace engine {

class GameObject;
class World;

// ---- Layout files -----------------------------------------------------------------------------
//
// An object template ("UI/Dialog" -> <root>/UI/Dialog.json) or a scene ("Scenes/Demo.json") is a
// JSON layout file. An object node:
//
//     {
//       "name": "Dialog",              // optional for a template root (named after the path)
//       "active": true,                // default true
//       "position": [0, 0, 0],         // local, default 0
//       "scale": [1, 1, 1],            // local, default 1
//       "template": "UI/Button",       // optional: this node is an instance of that template
//                                      //   (its own name/active/position/scale/components/
//                                      //   children then apply on top of the instance)
//       "components": [
//         {"type": "engine.RectDrawable", "enabled": true, "fields": {"color": "#ff0000"}}
//       ],
//       "children": [ { ...object node... } ]
//     }
//
// A scene file is {"objects": [ ...root object nodes... ]}. Field values follow FieldTraits
// (numbers, booleans, strings, "#rrggbb[aa]" colours, [x, y(, z)] vectors, lists, and object
// references as paths relative to the instance root, or "/Root/Path" scene paths).

struct LayoutComponent {
    std::string type;
    bool enabled = true;
    nlohmann::json fields = nlohmann::json::object();
};

struct LayoutNode {
    // Unset values take the defaults (active, position 0, scale 1), or for a node that instances
    // a template, the template root's values.
    std::optional<std::string> name;
    std::optional<bool> active;
    std::optional<Vec3> position;
    std::optional<Vec3> scale;
    std::string templatePath;  // "" = none
    // Placed just before the sibling of that name (drawn under it), e.g. a picture that a
    // template's variant adds behind the template's own children; unset or not found: last.
    std::optional<std::string> before;
    std::vector<LayoutComponent> components;
    std::vector<LayoutNode> children;
};

// A parsed layout file: a template (one root node) or a scene (a list of roots).
struct Layout {
    std::string path;  // resource path it came from
    std::vector<LayoutNode> roots;
};

// Parses layout JSON text; empty with a reason (naming the JSON position) on malformed input.
std::optional<Layout> ParseTemplateLayout(std::string_view json, std::string_view path,
                                          std::string* error = nullptr);
std::optional<Layout> ParseSceneLayout(std::string_view json, std::string_view name,
                                       std::string* error = nullptr);

// ---- Resources
// ------------------------------------------------------------------------------------

// Loads built-in resources by path: object templates and scenes (layout files), images, fonts and
// sounds. A resource path is relative, '/'-separated, without extension ("UI/Dialog",
// "Food/Src/food_1"); it is searched in each search root in order. Paths that are absolute, empty,
// or contain "." / ".." segments or backslashes name nothing (resource names come from content
// files, so they never leave the roots). Loaded data is cached per path. Main thread only.
class Resources {
  public:
    static constexpr std::string_view kEnvironmentVariable = "PALLAMORE_RESOURCES";

    // The process-wide resources (search roots empty until set).
    static Resources& Default();

    void SetSearchRoots(std::vector<std::filesystem::path> roots);
    const std::vector<std::filesystem::path>& SearchRoots() const { return mRoots; }
    // Roots from a PALLAMORE_RESOURCES-style list ("dir1:dir2"; empty entries skipped).
    static std::vector<std::filesystem::path> ParseRootList(std::string_view list);

    // True for a path that may name a resource (see above).
    static bool IsValidResourcePath(std::string_view path);
    // The last '/' segment ("UI/Dialog" -> "Dialog").
    static std::string_view LastSegment(std::string_view path);

    // The first existing file <root>/<path><ext> over the roots, then the extensions.
    std::optional<std::filesystem::path> Resolve(std::string_view path,
                                                 const std::vector<std::string>& extensions) const;

    // An object template ("<path>.json"); empty when missing or malformed (malformed files are
    // logged as errors; a missing one is not logged).
    std::shared_ptr<const Layout> LoadTemplate(std::string_view path);
    // A scene layout ("Scenes/<name>.json").
    std::shared_ptr<const Layout> LoadScene(std::string_view name);
    // An image (".png", ".jpg", ".jpeg").
    std::shared_ptr<const Image> LoadImage(std::string_view path);
    // A TrueType font (".ttf", ".otf") at a pixel size. The path "Fonts/Default" (and
    // "Fonts/DefaultBold") falls back to the system's DejaVu Sans when no root has it, and
    // "Fonts/Display" to the rounded display face (Font::Display).
    std::shared_ptr<Font> LoadFont(std::string_view path, int pixelSize);
    // The file of a sound (".wav", ".ogg", ".mp3"); audio code opens it.
    std::optional<std::filesystem::path> ResolveSound(std::string_view path) const;

    // What kind of resource exists at the path (first match: template, image, font, sound).
    enum class Kind { None, Template, Image, Font, Sound };
    Kind KindOf(std::string_view path) const;

    // Instances the template at `path` in the current world under `parent` (a root when null) at
    // local position 0 and scale 1, named after the path's last segment; the instance's
    // components are created when the whole tree is built. Null when the path holds no template.
    GameObject* Instantiate(std::string_view path, GameObject* parent);

    void ClearCache();

  private:
    std::vector<std::filesystem::path> mRoots;
    std::map<std::string, std::shared_ptr<const Layout>, std::less<>> mTemplates;
    std::map<std::string, std::shared_ptr<const Image>, std::less<>> mImages;
};

}  // namespace engine
