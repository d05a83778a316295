#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// An 8-bit RGBA colour with straight (not premultiplied) alpha.
struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    // From components in [0, 1] (clamped, rounded to nearest).
    static Color FromFloat(float r, float g, float b, float a = 1.0f);
    // From "rrggbb" or "rrggbbaa" hex digits (either case), an optional leading '#'.
    static std::optional<Color> FromHex(std::string_view text);

    float RedF() const { return static_cast<float>(r) / 255.0f; }
    float GreenF() const { return static_cast<float>(g) / 255.0f; }
    float BlueF() const { return static_cast<float>(b) / 255.0f; }
    float AlphaF() const { return static_cast<float>(a) / 255.0f; }

    Color WithAlpha(std::uint8_t alpha) const { return Color{r, g, b, alpha}; }
    // Alpha multiplied by `factor` in [0, 1].
    Color ScaledAlpha(float factor) const;
    // Component-wise product (tinting): (a * b) / 255 per channel.
    Color Modulate(Color other) const;
    // Linear interpolation, t in [0, 1].
    static Color Lerp(Color from, Color to, float t);

    friend bool operator==(const Color&, const Color&) = default;
};

namespace colors {
inline constexpr Color kTransparent{0, 0, 0, 0};
inline constexpr Color kBlack{0, 0, 0, 255};
inline constexpr Color kWhite{255, 255, 255, 255};
inline constexpr Color kRed{255, 0, 0, 255};
inline constexpr Color kGreen{0, 255, 0, 255};
inline constexpr Color kBlue{0, 0, 255, 255};
inline constexpr Color kYellow{255, 255, 0, 255};
}  // namespace colors

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct PointI {
    int x = 0;
    int y = 0;
    friend bool operator==(const PointI&, const PointI&) = default;
};

struct SizeI {
    int width = 0;
    int height = 0;
    friend bool operator==(const SizeI&, const SizeI&) = default;
};

// An integer rectangle: x, y is the top-left corner, y grows downwards.
struct RectI {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool Contains(PointI p) const {
        return p.x >= x && p.y >= y && p.x < Right() && p.y < Bottom();
    }
    RectI Intersect(const RectI& o) const;
    friend bool operator==(const RectI&, const RectI&) = default;
};

// A float rectangle in pixels: x, y top-left, y down. Width or height may be negative where an
// operation says so (flipped drawing); Normalized() makes both non-negative.
struct RectF {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    static RectF FromI(const RectI& r) {
        return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                static_cast<float>(r.height)};
    }
    float Right() const { return x + width; }
    float Bottom() const { return y + height; }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool IsEmpty() const { return width <= 0.0f || height <= 0.0f; }
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < Right() && p.y < Bottom(); }
    RectF Normalized() const;
    RectF Intersect(const RectF& o) const;  // empty (0 size) when they do not overlap
    friend bool operator==(const RectF&, const RectF&) = default;
};

}  // namespace engine
