#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/status.hpp"
#include "engine/render/image.hpp"

// The authored pictures: one SVG drawing per picture, "<art folder>/<name>.svg", drawn at the
// drawing's own size. A drawing meant to be stretched as a 9-slice frame says its border on its
// root element: data-border="20" (all four sides) or data-border="left top right bottom".

namespace pallamore::art {

struct Picture {
    engine::Image image;
    int border[4] = {0, 0, 0, 0};  // left, top, right, bottom; all 0 for none
};

class ArtLibrary {
  public:
    // Drawn pictures are kept as PNG files in `cacheFolder` (none when empty), keyed by the bytes
    // of the drawing and of every file it references, so that a build draws again only the
    // drawings that changed.
    ArtLibrary(std::filesystem::path artFolder, std::filesystem::path cacheFolder);

    const std::filesystem::path& Folder() const { return mFolder; }
    bool Has(const std::string& name) const;
    // The picture of `name`; a failure names the drawing (missing, unreadable, bad border).
    Expected<Picture> Load(const std::string& name);

    // How many pictures were drawn and how many came from the cache.
    int DrawnCount() const { return mDrawn; }
    int ReusedCount() const { return mReused; }

  private:
    std::filesystem::path mFolder;
    std::filesystem::path mCache;
    int mDrawn = 0;
    int mReused = 0;
};

// The border of a drawing's text (its root element's data-border); false when it is malformed.
bool ParseBorder(const std::string& svgText, int border[4]);

// A 64-bit key of the drawing's bytes and of every file it references (href and xlink:href,
// relative to the referencing file), followed to any depth; a missing file counts by its name.
std::uint64_t DrawingKey(const std::filesystem::path& file);

}  // namespace pallamore::art
