/*
 * Loads fonts through SDL_ttf and turns text into glyph coverage, widths and wrapped lines.
 * Loading goes through one process-wide registry, whose mutex covers the font cache and the
 * fallback list, and hands out the same object for the same path and size. Each font asks its main
 * file for a character first, then the fallback files, and keeps every glyph it has made in its
 * own map. Measuring and wrapping decode the text to code points and add up advances and kerning
 * from those glyphs, so their widths agree.
 */
#include "engine/render/font.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "engine/render/text_markup.hpp"
#include "engine/system/log.hpp"

namespace engine {
namespace {

struct TtfDeleter {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using TtfPtr = std::unique_ptr<TTF_Font, TtfDeleter>;

// unique_ptr calls the deleter only for a non-null pointer, so a failed render or conversion needs
// no cleanup of its own.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

bool EnsureTtf(std::string* error) {
    // Runs once per process and the result is kept: after a failure later calls report false
    // without trying again. TTF_WasInit comes first so that a library already started elsewhere is
    // not started a second time.
    static const bool ok = TTF_WasInit() > 0 || TTF_Init() == 0;
    if (!ok && error != nullptr) {
        *error = TTF_GetError();
    }
    return ok;
}

// The order is the order of preference, since FontFor takes the first fallback that has the
// character.
std::vector<std::filesystem::path> InstalledFallbacks() {
    static const char* const kCandidates[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
        "/usr/share/fonts/truetype/nanum/NanumBarunGothic.ttf",
    };
    std::vector<std::filesystem::path> found;
    for (const char* candidate : kCandidates) {
        // With an error code the check gives false for an unreadable path instead of throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) {
            found.emplace_back(candidate);
        }
    }
    return found;
}

struct Registry {
    std::mutex mutex;
    // Holds a strong reference, so a font stays loaded until ClearCache even when nobody else uses
    // it.
    std::map<std::pair<std::string, int>, std::shared_ptr<Font>> cache;
    // Unset means the installed files have not been looked for yet; an empty list is a valid
    // answer and starts no new search.
    std::optional<std::vector<std::filesystem::path>> fallbacks;
    bool reportedNoFallback = false;
};

Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

// Hangul syllables (U+AC00 to U+D7A3) lie outside these ranges, so Korean words wrap at spaces
// like Latin ones. WrapLines tests the characters on both sides of a position.
bool IsBreakableAfter(char32_t cp) {
    // CJK ideographs, kana and similar scripts can break between any two characters.
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFFEF);
}

}  // namespace

// ---- Font ---------------------------------------------------------------------------------------

struct Font::Impl {
    TtfPtr main;
    // A copy taken at load time: a later SetFallbackFontPaths does not reach this font.
    std::vector<std::filesystem::path> fallbackPaths;
    std::vector<TtfPtr> fallbacks;  // opened on the first missing character
    bool fallbacksOpened = false;

    // Returns null when neither the main font nor a fallback has the character, which GetGlyph
    // turns into a box. The pointer stays owned by this object.
    TTF_Font* FontFor(char32_t cp, int pixelSize) {
        if (TTF_GlyphIsProvided32(main.get(), cp) != 0) {
            return main.get();
        }
        if (!fallbacksOpened) {
            // Set before the files are tried, so one that fails to open is logged once per font
            // and not retried at every missing character.
            fallbacksOpened = true;
            for (const auto& path : fallbackPaths) {
                if (TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize)) {
                    fallbacks.emplace_back(f);
                } else {
                    LogWarning("cannot open fallback font '" + path.string() +
                               "': " + TTF_GetError());
                }
            }
        }
        for (const TtfPtr& f : fallbacks) {
            if (TTF_GlyphIsProvided32(f.get(), cp) != 0) {
                return f.get();
            }
        }
        return nullptr;
    }
};

// `impl` must already hold an open main font, because the metrics are read from it here.
Font::Font(std::filesystem::path path, int pixelSize, std::unique_ptr<Impl> impl)
    : mPath(std::move(path)), mPixelSize(pixelSize), mImpl(std::move(impl)) {
    mLineHeight = TTF_FontLineSkip(mImpl->main.get());
    mAscent = TTF_FontAscent(mImpl->main.get());
}

// Defined here, where Impl is a complete type, as the unique_ptr to it requires.
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::filesystem::path& path, int pixelSize,
                                 std::string* error) {
    if (pixelSize < 1 || pixelSize > 1000) {
        if (error != nullptr) {
            *error = "font size out of range: " + std::to_string(pixelSize);
        }
        return nullptr;
    }
    Registry& registry = GetRegistry();
    // Held until the return, so two threads asking for the same font cannot both open it. Failures
    // are not cached; the next call tries the file again.
    std::lock_guard lock(registry.mutex);
    // The path counts as spelled: two spellings of one file give two separate fonts.
    const auto key = std::make_pair(path.string(), pixelSize);
    if (auto it = registry.cache.find(key); it != registry.cache.end()) {
        return it->second;
    }
    std::string ttfError;
    if (!EnsureTtf(&ttfError)) {
        if (error != nullptr) {
            *error = "cannot start the font library: " + ttfError;
        }
        return nullptr;
    }
    TtfPtr main(TTF_OpenFont(path.c_str(), pixelSize));
    if (!main) {
        if (error != nullptr) {
            *error = "cannot open font '" + path.string() + "': " + TTF_GetError();
        }
        return nullptr;
    }
    // Applies to the main font only; fallbacks opened in FontFor keep the library's default
    // hinting.
    TTF_SetFontHinting(main.get(), TTF_HINTING_LIGHT);
    auto impl = std::make_unique<Impl>();
    impl->main = std::move(main);
    // Filled in place rather than through FallbackFontPaths, which would lock the same
    // non-recursive mutex again.
    if (!registry.fallbacks) {
        registry.fallbacks = InstalledFallbacks();
    }
    impl->fallbackPaths = *registry.fallbacks;
    if (impl->fallbackPaths.empty() && !registry.reportedNoFallback) {
        registry.reportedNoFallback = true;
        LogWarning(
            "no fallback font installed (fonts-droid-fallback, fonts-noto-cjk or fonts-nanum): "
            "characters missing from the main font are drawn as boxes");
    }
    std::shared_ptr<Font> font(new Font(path, pixelSize, std::move(impl)));
    registry.cache.emplace(key, font);
    return font;
}

// Logs every failed load and returns null, so callers have to check the result.
std::shared_ptr<Font> Font::Default(int pixelSize, bool bold) {
    std::string error;
    std::shared_ptr<Font> font = Load(
        std::filesystem::path(bold ? kDefaultBoldFontPath : kDefaultFontPath), pixelSize, &error);
    if (!font) {
        LogError(error);
    }
    return font;
}

std::shared_ptr<Font> Font::Display(int pixelSize) {
    std::string error;
    if (std::shared_ptr<Font> font =
            Load(std::filesystem::path(kDisplayFontPath), pixelSize, &error)) {
        return font;
    }
    // Limits the warning to one per process, though each call tries the display font again. The
    // result can still be null if the bold default fails too.
    static bool reported = false;
    if (!reported) {
        reported = true;
        LogWarning(error + " (fonts-comfortaa): titles and numbers use DejaVu Sans Bold");
    }
    return Default(pixelSize, true);
}

std::vector<std::filesystem::path> Font::FallbackFontPaths() {
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    if (!registry.fallbacks) {
        registry.fallbacks = InstalledFallbacks();
    }
    return *registry.fallbacks;
}

// Affects fonts loaded from now on. Fonts already in the cache keep their old list until
// ClearCache makes Load build them anew.
void Font::SetFallbackFontPaths(std::vector<std::filesystem::path> paths) {
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    registry.fallbacks = std::move(paths);
}

void Font::ClearCache() {
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    // Drops only the registry's references: fonts held elsewhere live on, and the next Load
    // creates a separate object. The fallback list stays.
    registry.cache.clear();
}

bool Font::HasGlyph(char32_t codepoint) const {
    return mImpl->FontFor(codepoint, mPixelSize) != nullptr;
}

const Glyph& Font::GetGlyph(char32_t codepoint) const {
    if (auto it = mGlyphs.find(codepoint); it != mGlyphs.end()) {
        return it->second;
    }
    Glyph glyph;
    // A tab (9) lands here as well, being below 0x20.
    if (codepoint == U'\n' || codepoint == U'\r' || codepoint < 0x20) {
        // Control characters take no room.
        return mGlyphs.emplace(codepoint, glyph).first->second;
    }
    TTF_Font* font = mImpl->FontFor(codepoint, mPixelSize);
    if (font == nullptr) {
        // A hollow box the size of a capital letter.
        glyph.placeholder = true;
        // At size 20 with an ascent of 19 the box is 10 wide and 13 high (133 / 10), advances by
        // 12 and starts 6 below the line top, so its bottom rests on the baseline. The lower
        // bounds keep it hollow and visible at tiny sizes.
        glyph.width = std::max(3, mPixelSize * 5 / 10);
        glyph.height = std::max(3, mAscent * 7 / 10);
        glyph.advance = glyph.width + std::max(1, mPixelSize / 8);
        glyph.offsetX = std::max(1, mPixelSize / 16);
        glyph.offsetY = mAscent - glyph.height;
        const int stroke = std::max(1, mPixelSize / 16);
        glyph.coverage.assign(static_cast<std::size_t>(glyph.width * glyph.height), 0);
        for (int y = 0; y < glyph.height; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                if (x < stroke || y < stroke || x >= glyph.width - stroke ||
                    y >= glyph.height - stroke) {
                    glyph.coverage[static_cast<std::size_t>(y * glyph.width + x)] = 255;
                }
            }
        }
        return mGlyphs.emplace(codepoint, std::move(glyph)).first->second;
    }
    int minX = 0;
    int maxX = 0;
    int minY = 0;
    int maxY = 0;
    int advance = 0;
    TTF_GlyphMetrics32(font, codepoint, &minX, &maxX, &minY, &maxY, &advance);
    glyph.advance = advance;
    SurfacePtr rendered(TTF_RenderGlyph32_Blended(font, codepoint, SDL_Color{255, 255, 255, 255}));
    // Without a surface the glyph still keeps its advance and is stored with empty coverage, so it
    // is not rendered again.
    if (rendered) {
        // RGBA32 means R, G, B, A in memory on either byte order, which puts the alpha at byte 3
        // of each pixel.
        SurfacePtr rgba(SDL_ConvertSurfaceFormat(rendered.get(), SDL_PIXELFORMAT_RGBA32, 0));
        if (rgba && SDL_LockSurface(rgba.get()) == 0) {
            // The rendered surface starts at the line top; its left edge is the pen position,
            // or further left for a glyph that reaches left of the pen.
            glyph.width = rgba->w;
            glyph.height = rgba->h;
            // With minX = -2 the bitmap moves 2 pixels left of the pen. With minX = 3 the offset
            // is 0, as the 3 blank columns are already in the bitmap.
            glyph.offsetX = minX < 0 ? minX : 0;
            // Lines up the baselines: 0 for the main font, and -3 for a fallback with an ascent of
            // 22 beside a main ascent of 19.
            glyph.offsetY = mAscent - TTF_FontAscent(font);
            glyph.coverage.resize(static_cast<std::size_t>(glyph.width * glyph.height));
            const auto* pixels = static_cast<const std::uint8_t*>(rgba->pixels);
            for (int y = 0; y < glyph.height; ++y) {
                // Rows are stepped by pitch, which may be larger than width * 4.
                const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
                for (int x = 0; x < glyph.width; ++x) {
                    // The text was rendered in white, so the alpha alone carries the coverage.
                    glyph.coverage[static_cast<std::size_t>(y * glyph.width + x)] = row[x * 4 + 3];
                }
            }
            SDL_UnlockSurface(rgba.get());
        }
    }
    return mGlyphs.emplace(codepoint, std::move(glyph)).first->second;
}

int Font::Kerning(char32_t previous, char32_t current) const {
    TTF_Font* main = mImpl->main.get();
    // Kerning comes from the main font's table, so a pair with a character from a fallback gets
    // none.
    if (TTF_GlyphIsProvided32(main, previous) == 0 || TTF_GlyphIsProvided32(main, current) == 0) {
        return 0;
    }
    return TTF_GetFontKerningSizeGlyphs32(main, previous, current);
}

namespace {

// Advance width of a decoded line (no '\n' inside).
int LineWidth(const Font& font, std::u32string_view line, bool markup) {
    int width = 0;
    char32_t previous = 0;
    for (std::size_t i = 0; i < line.size();) {
        // A tag adds no width and leaves `previous` alone, so the letters on either side of it are
        // kerned as neighbours.
        if (markup) {
            const MarkupTag tag = ReadMarkupTag(line, i);
            if (tag.length > 0) {
                i += tag.length;
                continue;
            }
        }
        const char32_t cp = line[i++];
        if (previous != 0) {
            width += font.Kerning(previous, cp);
        }
        width += font.GetGlyph(cp).advance;
        previous = cp;
    }
    return width;
}

}  // namespace

int Font::MeasureLine(std::string_view utf8, bool colorMarkup) const {
    // Cutting before decoding is sound because the byte of '\n' never occurs inside a multi-byte
    // UTF-8 sequence.
    const std::u32string text = DecodeUtf8(utf8.substr(0, utf8.find('\n')));
    return LineWidth(*this, text, colorMarkup);
}

SizeI Font::Measure(std::string_view utf8, bool colorMarkup) const {
    // Empty text has no height, whereas "a\n" counts as two lines, the second one empty.
    if (utf8.empty()) {
        return SizeI{0, 0};
    }
    const std::u32string text = DecodeUtf8(utf8);
    int widest = 0;
    int lines = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(U'\n', start);
        const std::u32string_view line = std::u32string_view(text).substr(
            start, end == std::u32string::npos ? std::u32string::npos : end - start);
        widest = std::max(widest, LineWidth(*this, line, colorMarkup));
        ++lines;
        if (end == std::u32string::npos) {
            break;
        }
        start = end + 1;
    }
    return SizeI{widest, lines * mLineHeight};
}

std::vector<std::string> Font::WrapLines(std::string_view utf8, int maxWidth,
                                         bool colorMarkup) const {
    std::vector<std::string> out;
    const std::u32string text = DecodeUtf8(utf8);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(U'\n', start);
        std::u32string_view line = std::u32string_view(text).substr(
            start, end == std::u32string::npos ? std::u32string::npos : end - start);
        // A limit of 0 or less turns wrapping off and leaves only the split at '\n'. Lines that
        // fit pass through with their spaces untouched.
        if (maxWidth <= 0 || LineWidth(*this, line, colorMarkup) <= maxWidth) {
            out.push_back(EncodeUtf8(line));
        } else {
            // Greedy: take characters while the width fits and break at the last opportunity
            // (after a space, which is dropped, or next to a CJK character); a word that alone is
            // too wide is cut where it stops fitting.
            while (!line.empty()) {
                int width = 0;
                char32_t previous = 0;
                // `fit` is the end of the characters taken so far, `cut` the end of the piece at
                // the last break found, and `next` where the rest begins. With 10 pixels per
                // character and a limit of 35, "ab cd" sets cut = 2 and next = 3 at the space,
                // stops at 'c' (40) and gives "ab" and "cd".
                std::size_t fit = 0;
                std::size_t cut = 0;
                std::size_t next = 0;
                for (std::size_t i = 0; i < line.size();) {
                    if (colorMarkup) {
                        const MarkupTag tag = ReadMarkupTag(line, i);
                        if (tag.length > 0) {
                            i += tag.length;
                            // Counts the tag as taken, so a line that ends in a tag can still be
                            // seen as fitting whole.
                            fit = i;
                            continue;
                        }
                    }
                    const char32_t cp = line[i];
                    const int step =
                        (previous != 0 ? Kerning(previous, cp) : 0) + GetGlyph(cp).advance;
                    if (cp == U' ') {
                        // A break opportunity that drops the space, even when the space itself
                        // would not fit any more.
                        cut = i;
                        // Only this one space is dropped; in a run of spaces the earlier ones stay
                        // at the end of the piece.
                        next = i + 1;
                    } else if (width + step > maxWidth && fit > 0) {
                        break;
                    } else if (i > 0 && (IsBreakableAfter(cp) || IsBreakableAfter(line[i - 1])) &&
                               line[i - 1] != U' ') {
                        cut = i;
                        next = i;
                    }
                    width += step;
                    previous = cp;
                    ++i;
                    fit = i;
                    // Reached by a first character wider than the limit, which is taken anyway so
                    // that the loop advances, or by a space that overflows.
                    if (width > maxWidth) {
                        break;
                    }
                }
                // The width is checked again because the last character may have been taken beyond
                // the limit.
                if (fit >= line.size() && width <= maxWidth) {
                    out.push_back(EncodeUtf8(line));
                    break;
                }
                // `next` is 0 only if no break was found. With 10 pixels per character and a limit
                // of 35, "abcdef" stops with fit = 3 and becomes "abc" and "def".
                if (next == 0) {
                    cut = std::max<std::size_t>(fit > 1 && width > maxWidth ? fit - 1 : fit, 1);
                    next = cut;
                }
                out.push_back(EncodeUtf8(line.substr(0, cut)));
                // `next` is at least 1 here, so the line shrinks on every pass. If nothing is left
                // after a dropped space, no empty line is added.
                line = line.substr(next);
            }
        }
        // Tested after the push, so text ending in '\n' yields a last empty line and empty text
        // yields one, in step with the lines Measure counts for non-empty text.
        if (end == std::u32string::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

}  // namespace engine
