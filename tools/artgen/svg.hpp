#pragma once

#include <filesystem>

#include "base/status.hpp"
#include "engine/render/image.hpp"

// Vector pictures (SVG) drawn into RGBA images with librsvg.

namespace pallamore::art {

// Draws the SVG file at its own size in pixels (the root's width and height; a viewBox alone
// counts in user units). Files it references (`<image href>`, `<use href>`) are read relative to
// it, from its folder or below. A failure names the file and the reason.
Expected<engine::Image> RenderSvgFile(const std::filesystem::path& file);

}  // namespace pallamore::art
