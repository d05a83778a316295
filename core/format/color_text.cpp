/*
 * Cuts a colour text into number pieces in one scan and scales the first three to floats, so a
 * caller can take either the raw integers or the finished colour.
 */
#include "core/format/color_text.hpp"

#include <charconv>

namespace pallamore {
namespace {

bool IsSeparator(char c) {
    return c == ',' || c == '/' || c == ' ' || c == '.';
}

}  // namespace

std::optional<ColorTextPieces> SplitColorText(std::string_view text) {
    ColorTextPieces pieces;
    std::size_t start = 0;
    // i runs one past the last character so that the end of the text closes the last piece as a
    // separator would; an empty text thus counts as one empty piece.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsSeparator(text[i])) {
            continue;
        }
        const std::string_view piece = text.substr(start, i - start);
        start = i + 1;
        if (pieces.pieceCount < 3) {
            int value = 0;
            const char* first = piece.data();
            const char* last = piece.data() + piece.size();
            // from_chars does not accept a leading plus sign, so it is stepped over.
            if (!piece.empty() && *first == '+') {
                ++first;
            }
            const auto [end, error] = std::from_chars(first, last, value);
            // "12a" fails because parsing stops before its end, and a number too large for int
            // fails through the error code; both read as 0.
            const bool numeric = !piece.empty() && error == std::errc() && end == last;
            pieces.value[pieces.pieceCount] = numeric ? value : 0;
            pieces.numeric[pieces.pieceCount] = numeric;
        }
        ++pieces.pieceCount;
    }
    if (pieces.pieceCount < 3) {
        return std::nullopt;
    }
    return pieces;
}

namespace Utils {

std::optional<ColorF> GetColorFromString(std::string_view str) {
    const auto pieces = SplitColorText(str);
    if (!pieces) {
        return std::nullopt;
    }
    auto channel = [&](std::size_t i) { return static_cast<float>(pieces->value[i]) / 255.0f; };
    return ColorF{channel(0), channel(1), channel(2), 1.0f};
}

}  // namespace Utils
}  // namespace pallamore
