#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/render/geometry.hpp"

namespace engine {

// Inline colour tags in label text: "[rrggbb]" or "[rrggbbaa]" switches to that colour (hex
// digits, either case), "[-]" goes back to the colour before the last switch.
struct MarkupTag {
    std::size_t length = 0;      // characters taken by the tag; 0 = no tag here
    std::optional<Color> color;  // set for a colour tag
    bool pop = false;            // true for "[-]"
};

// The tag starting at `pos` of `text`, if any.
MarkupTag ReadMarkupTag(std::u32string_view text, std::size_t pos);

// The text with every tag removed.
std::u32string StripMarkup(std::u32string_view text);

}  // namespace engine
