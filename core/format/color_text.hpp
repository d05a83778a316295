#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace pallamore {

// A colour as four floats, 1 for full intensity. Components are not clamped.
struct ColorF {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

// A colour text such as "255,128,0" split into its first three pieces. The text is split at
// every ",", "/", " " and "." with empty pieces kept; a piece that is not a whole decimal number
// reads as 0 and is marked in `numeric`.
struct ColorTextPieces {
    std::array<int, 3> value{};
    std::array<bool, 3> numeric{};
    std::size_t pieceCount = 0;  // all pieces of the text, the ones after the third included
};

// The pieces of a colour text; empty when it has fewer than three pieces.
std::optional<ColorTextPieces> SplitColorText(std::string_view text);

namespace Utils {

// The colour of a colour text: each of the first three pieces / 255, alpha 1 ("255.128.0" and
// "255 128 0" give (1, 0.502, 0, 1); "255/abc/0" gives green 0). Empty when the text has fewer
// than three pieces.
std::optional<ColorF> GetColorFromString(std::string_view str);

}  // namespace Utils
}  // namespace pallamore
