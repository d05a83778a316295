#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/geometry.hpp"
#include "engine/system/utf8.hpp"  // DecodeUtf8 for the text callers

namespace engine {

// The fonts shipped by the system's font packages that the game uses.
inline constexpr std::string_view kDefaultFontPath =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr std::string_view kDefaultBoldFontPath =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// The rounded display face of titles, buttons and numbers (fonts-comfortaa).
inline constexpr std::string_view kDisplayFontPath =
    "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";

// One rendered glyph: an 8-bit coverage mask placed relative to the pen position at the TOP of
// the line (x to the right of the pen, y down from the line top).
struct Glyph {
    int advance = 0;  // pen advance in pixels
    int offsetX = 0;  // mask placement relative to the pen
    int offsetY = 0;
    int width = 0;  // mask size
    int height = 0;
    std::vector<std::uint8_t> coverage;  // width * height values, 0 = none, 255 = full
    bool placeholder = false;            // no installed font has the character: a hollow box
};

// A TrueType font at one pixel size (SDL_ttf). Characters that the font lacks are taken glyph by
// glyph from the first fallback font that has them (see FallbackFontPaths), aligned on the main
// font's baseline; characters no font has are drawn as a hollow box. Glyphs are rendered once and
// cached. Main thread only.
class Font {
  public:
    // Loads `path` at `pixelSize` (shared: the same path and size give the same object). Empty on
    // failure, with the reason in `error`.
    static std::shared_ptr<Font> Load(const std::filesystem::path& path, int pixelSize,
                                      std::string* error = nullptr);
    // DejaVu Sans (or DejaVu Sans Bold) at the size; empty only when the font is not installed.
    static std::shared_ptr<Font> Default(int pixelSize, bool bold = false);
    // The display face at the size, or DejaVu Sans Bold when it is not installed (one warning).
    static std::shared_ptr<Font> Display(int pixelSize);

    // Fallback fonts tried in order for missing characters. The default list holds those of
    // DejaVu Sans (the symbols a display face lacks), DroidSansFallbackFull, Noto Sans CJK and
    // NanumGothic that are installed. Setting the list
    // affects fonts loaded afterwards.
    static std::vector<std::filesystem::path> FallbackFontPaths();
    static void SetFallbackFontPaths(std::vector<std::filesystem::path> paths);

    // Drops every cached font (the objects stay valid for those who hold them).
    static void ClearCache();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    int PixelSize() const { return mPixelSize; }
    int LineHeight() const { return mLineHeight; }  // distance between two baselines
    int Ascent() const { return mAscent; }

    // True when the main font or a fallback provides the character (false -> placeholder box).
    bool HasGlyph(char32_t codepoint) const;
    const Glyph& GetGlyph(char32_t codepoint) const;
    // Extra advance between two characters of the main font (usually <= 0).
    int Kerning(char32_t previous, char32_t current) const;

    // Width in pixels of one line (text after a '\n' is ignored). With `colorMarkup` the colour
    // tags "[rrggbb]", "[rrggbbaa]" and "[-]" take no room.
    int MeasureLine(std::string_view utf8, bool colorMarkup = false) const;
    // Widest line x (number of lines x LineHeight) for text with '\n' line breaks.
    SizeI Measure(std::string_view utf8, bool colorMarkup = false) const;

    // Splits at '\n' and, when maxWidth > 0, wraps each line at spaces (or anywhere inside a word
    // that alone is wider than maxWidth) so that no line is wider than maxWidth. Wrapping removes
    // the space at the break. Colour tags stay in the lines.
    std::vector<std::string> WrapLines(std::string_view utf8, int maxWidth,
                                       bool colorMarkup = false) const;

  private:
    struct Impl;
    Font(std::filesystem::path path, int pixelSize, std::unique_ptr<Impl> impl);

    std::filesystem::path mPath;
    int mPixelSize = 0;
    int mLineHeight = 0;
    int mAscent = 0;
    std::unique_ptr<Impl> mImpl;
    mutable std::unordered_map<char32_t, Glyph> mGlyphs;
};

}  // namespace engine
