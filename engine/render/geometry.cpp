/*
 * Colour arithmetic on 8-bit channels and clipping of integer and float rectangles. Results that
 * pass through floats are rounded to the nearest byte, while tinting stays in integers. Both
 * rectangle intersections compare edges, with right and bottom exclusive; the float one first
 * normalizes its operands, so a flipped rectangle clips by the area it covers. Everything works on
 * values and shares no state.
 */
#include "engine/render/geometry.hpp"

#include <cmath>

namespace engine {
namespace {

std::uint8_t ToByte(float v) {
    const float clamped = std::clamp(v, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(clamped * 255.0f));
}

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'a' && ch <= 'f') {
        return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    return -1;
}

}  // namespace

Color Color::FromFloat(float red, float green, float blue, float alpha) {
    return Color{ToByte(red), ToByte(green), ToByte(blue), ToByte(alpha)};
}

std::optional<Color> Color::FromHex(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    }
    if (text.size() != 6 && text.size() != 8) {
        return std::nullopt;
    }
    // Alpha starts at 255 because six digits never write parts[3], which leaves the colour opaque.
    std::uint8_t parts[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]);
        const int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        parts[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return Color{parts[0], parts[1], parts[2], parts[3]};
}

Color Color::ScaledAlpha(float factor) const {
    return Color{r, g, b, ToByte(AlphaF() * std::clamp(factor, 0.0f, 1.0f))};
}

Color Color::Modulate(Color o) const {
    auto mul = [](std::uint8_t x, std::uint8_t y) {
        // Adding 127 rounds to nearest: 100 * 130 = 13000 gives 51, where plain division would
        // give 50. A factor of 255 leaves the other channel unchanged.
        return static_cast<std::uint8_t>((x * y + 127) / 255);
    };
    return Color{mul(r, o.r), mul(g, o.g), mul(b, o.b), mul(a, o.a)};
}

Color Color::Lerp(Color from, Color to, float t) {
    const float k = std::clamp(t, 0.0f, 1.0f);
    auto mix = [k](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(
            static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * k));
    };
    return Color{mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)};
}

RectI RectI::Intersect(const RectI& o) const {
    const int left = std::max(x, o.x);
    const int top = std::max(y, o.y);
    const int right = std::min(Right(), o.Right());
    const int bottom = std::min(Bottom(), o.Bottom());
    // Touching edges count as no overlap: x 0 with width 10 against x 10 gives left = right = 10.
    // Returning zero sizes keeps negative ones from callers.
    if (right <= left || bottom <= top) {
        return RectI{left, top, 0, 0};
    }
    return RectI{left, top, right - left, bottom - top};
}

RectF RectF::Normalized() const {
    RectF r = *this;
    if (r.width < 0.0f) {
        // The corner moves while the width is still negative: x 10, width -4 becomes x 6, width 4.
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0.0f) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

RectF RectF::Intersect(const RectF& o) const {
    const RectF a = Normalized();
    const RectF b = o.Normalized();
    const float left = std::max(a.x, b.x);
    const float top = std::max(a.y, b.y);
    const float right = std::min(a.Right(), b.Right());
    const float bottom = std::min(a.Bottom(), b.Bottom());
    if (right <= left || bottom <= top) {
        return RectF{left, top, 0.0f, 0.0f};
    }
    return RectF{left, top, right - left, bottom - top};
}

}  // namespace engine
