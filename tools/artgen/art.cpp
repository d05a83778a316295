#include "tools/artgen/art.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <system_error>
#include <utility>

#include "engine/render/canvas.hpp"
#include "engine/render/font.hpp"

namespace pallamore::art {
namespace {

using engine::Canvas;
using engine::Color;
using engine::RectF;
using engine::Vec2;

constexpr Color kOutline{60, 48, 40, 255};
constexpr Color kPlate{250, 248, 242, 255};
constexpr Color kPlateRim{214, 208, 196, 255};
constexpr Color kSkin{246, 204, 164, 255};
constexpr Color kGold{250, 196, 48, 255};
constexpr Color kGem{70, 170, 250, 255};
constexpr Color kGrey{150, 150, 150, 255};

struct Cuisine {
    const char* key;
    const char* flag;  // the cuisine badge names use these short keys
    Color color;
};

const Cuisine kCuisines[] = {
    {"korean", "korea", {224, 90, 71, 255}},     {"american", "usa", {61, 123, 217, 255}},
    {"japanese", "japan", {232, 111, 138, 255}}, {"italian", "italy", {76, 175, 80, 255}},
    {"cafe", "cafe", {168, 116, 79, 255}},       {"chinese", "china", {217, 162, 27, 255}},
    {"thai", "thai", {240, 138, 36, 255}},       {"french", "fr", {91, 110, 225, 255}},
    {"mexican", "mx", {31, 163, 138, 255}},
};

std::uint32_t Hash(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (char c : text) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool EndsWith(const std::string& text, const char* suffix) {
    const std::string s(suffix);
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// The cuisine a name mentions ("food_thai_2", "ui_icn_thai_2", "chef_thai_1"); null when none.
const Cuisine* CuisineOf(const std::string& name) {
    for (const Cuisine& cuisine : kCuisines) {
        if (name.find(std::string("_") + cuisine.key) != std::string::npos ||
            name.find(std::string("icn_") + cuisine.flag) != std::string::npos) {
            return &cuisine;
        }
    }
    return nullptr;
}

// The last number in a name ("food_thai_2" -> 2), or `fallback`.
int TrailingNumber(const std::string& name, int fallback) {
    std::size_t end = name.size();
    while (end > 0 && !std::isdigit(static_cast<unsigned char>(name[end - 1]))) {
        --end;
    }
    std::size_t begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(name[begin - 1]))) {
        --begin;
    }
    return begin == end ? fallback : std::stoi(name.substr(begin, end - begin));
}

Color Shade(Color color, float factor) {
    auto channel = [&](std::uint8_t c) {
        const float v = factor >= 1.0f ? c + (255.0f - c) * (factor - 1.0f) : c * factor;
        return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    return Color{channel(color.r), channel(color.g), channel(color.b), color.a};
}

Color HashColor(const std::string& name) {
    static const Color kPalette[] = {{239, 108, 90, 255},  {92, 156, 230, 255},
                                     {120, 190, 90, 255},  {245, 170, 60, 255},
                                     {170, 110, 210, 255}, {60, 180, 170, 255}};
    return kPalette[Hash(name) % std::size(kPalette)];
}

void Glyph(Canvas& canvas, const std::string& text, const RectF& box, int size, Color color) {
    auto font = engine::Font::Default(size, true);
    if (!font) {
        return;  // no font installed: the shape alone
    }
    engine::TextStyle style;
    style.color = color;
    style.hAlign = engine::HAlign::Center;
    style.vAlign = engine::VAlign::Middle;
    canvas.DrawText(*font, text, box, style);
}

void Star(Canvas& canvas, Vec2 c, float r, Color color) {
    for (int i = 0; i < 5; ++i) {
        const float a = -std::numbers::pi_v<float> / 2 +
                        static_cast<float>(i) * 2 * std::numbers::pi_v<float> / 5;
        canvas.DrawLine(c, {c.x + r * std::cos(a), c.y + r * std::sin(a)}, color, r * 0.55f);
    }
    canvas.FillCircle(c, r * 0.45f, color);
}

void Diamond(Canvas& canvas, Vec2 c, float r, Color color) {
    for (float d = 0; d < r; d += 1.0f) {
        canvas.DrawLine({c.x - (r - d), c.y - d * 0.3f}, {c.x + (r - d), c.y - d * 0.3f}, color,
                        1.5f);
        canvas.DrawLine({c.x - (r - d), c.y + d * 0.9f}, {c.x + (r - d), c.y + d * 0.9f},
                        Shade(color, 0.85f), 1.5f);
    }
    canvas.FillCircle({c.x - r * 0.3f, c.y - r * 0.1f}, r * 0.12f, Color{255, 255, 255, 200});
}

void Tile(Canvas& canvas, float size, Color color) {
    canvas.FillRoundedRect({2, 3, size - 4, size - 4}, size * 0.2f, Shade(color, 0.7f));
    canvas.FillRoundedRect({2, 1, size - 4, size - 5}, size * 0.2f, color);
}

void DrawDish(Canvas& canvas, float size, Color color, int rank) {
    const Vec2 c{size / 2, size / 2 + size * 0.04f};
    canvas.FillCircle({c.x, c.y + size * 0.03f}, size * 0.44f, kPlateRim);
    canvas.FillCircle(c, size * 0.42f, kPlate);
    canvas.OutlineCircle(c, size * 0.30f, kPlateRim, size * 0.02f);
    const Color main = Shade(color, 1.0f - 0.06f * static_cast<float>(rank - 1));
    const Color light = Shade(color, 1.35f);
    switch (rank) {
        case 1:  // one round mound
            canvas.FillCircle(c, size * 0.24f, main);
            canvas.FillCircle({c.x - size * 0.07f, c.y - size * 0.08f}, size * 0.07f, light);
            break;
        case 2:  // a bowl seen from the side
            canvas.FillRoundedRect(
                {c.x - size * 0.28f, c.y - size * 0.05f, size * 0.56f, size * 0.25f}, size * 0.12f,
                Shade(color, 0.75f));
            canvas.FillCircle({c.x, c.y - size * 0.04f}, size * 0.22f, main);
            canvas.FillCircle({c.x + size * 0.08f, c.y - size * 0.1f}, size * 0.06f, light);
            break;
        case 3:  // three pieces
            for (int i = 0; i < 3; ++i) {
                const float a = static_cast<float>(i) * 2.094f - 1.57f;
                canvas.FillCircle(
                    {c.x + std::cos(a) * size * 0.14f, c.y + std::sin(a) * size * 0.14f},
                    size * 0.12f, i == 1 ? light : main);
            }
            break;
        case 4:  // a platter of five
            canvas.FillRoundedRect(
                {c.x - size * 0.3f, c.y - size * 0.18f, size * 0.6f, size * 0.36f}, size * 0.1f,
                Shade(color, 0.6f));
            for (int i = 0; i < 5; ++i) {
                canvas.FillCircle({c.x - size * 0.2f + static_cast<float>(i) * size * 0.1f, c.y},
                                  size * 0.07f, i % 2 == 0 ? main : light);
            }
            break;
        default:  // a ring with a garnish: the finest dish
            for (int i = 0; i < 8; ++i) {
                const float a = static_cast<float>(i) * 0.785f;
                canvas.FillCircle(
                    {c.x + std::cos(a) * size * 0.19f, c.y + std::sin(a) * size * 0.19f},
                    size * 0.075f, i % 2 == 0 ? main : light);
            }
            canvas.FillCircle(c, size * 0.1f, Color{90, 170, 70, 255});
            Star(canvas, c, size * 0.06f, kGold);
            break;
    }
}

void DrawChef(Canvas& canvas, float size, Color color, int grade, bool body) {
    const float s = size;
    const Vec2 head{s / 2, body ? s * 0.34f : s * 0.56f};
    const float r = body ? s * 0.16f : s * 0.24f;
    if (body) {
        canvas.FillRoundedRect({s * 0.26f, s * 0.48f, s * 0.48f, s * 0.46f}, s * 0.12f, kPlate);
        canvas.FillRect({s * 0.46f, s * 0.5f, s * 0.08f, s * 0.4f}, color);
    } else {
        canvas.FillRoundedRect({s * 0.16f, s * 0.78f, s * 0.68f, s * 0.3f}, s * 0.14f, color);
    }
    canvas.FillCircle(head, r, kSkin);
    canvas.FillCircle({head.x - r * 0.35f, head.y}, r * 0.1f, kOutline);
    canvas.FillCircle({head.x + r * 0.35f, head.y}, r * 0.1f, kOutline);
    canvas.DrawLine({head.x - r * 0.3f, head.y + r * 0.45f},
                    {head.x + r * 0.3f, head.y + r * 0.45f}, kOutline, r * 0.08f);
    if (grade >= 2) {  // seniority shows: a moustache, then rosy cheeks
        canvas.FillCircle({head.x - r * 0.16f, head.y + r * 0.3f}, r * 0.14f, kOutline);
        canvas.FillCircle({head.x + r * 0.16f, head.y + r * 0.3f}, r * 0.14f, kOutline);
    }
    if (grade >= 3) {
        canvas.FillCircle({head.x - r * 0.62f, head.y + r * 0.22f}, r * 0.13f,
                          Color{240, 140, 140, 200});
        canvas.FillCircle({head.x + r * 0.62f, head.y + r * 0.22f}, r * 0.13f,
                          Color{240, 140, 140, 200});
    }
    // The hat: a band and three puffs.
    canvas.FillRect({head.x - r * 0.8f, head.y - r * 1.25f, r * 1.6f, r * 0.5f}, kPlate);
    for (int i = -1; i <= 1; ++i) {
        canvas.FillCircle({head.x + static_cast<float>(i) * r * 0.55f, head.y - r * 1.45f},
                          r * 0.5f, kPlate);
    }
    canvas.OutlineRect({head.x - r * 0.8f, head.y - r * 1.25f, r * 1.6f, r * 0.5f}, kPlateRim,
                       1.0f);
    for (int i = 0; i < grade; ++i) {
        Star(canvas, {s * 0.2f + static_cast<float>(i) * s * 0.14f, s * 0.12f}, s * 0.05f, kGold);
    }
}

engine::Image Render(int width, int height, auto&& draw) {
    Canvas canvas(width, height);
    canvas.Clear(engine::colors::kTransparent);
    draw(canvas);
    return canvas.Target();
}

}  // namespace

engine::Image DrawFoodPicture(const std::string& name) {
    const Cuisine* cuisine = CuisineOf(name);
    const Color color = cuisine != nullptr ? cuisine->color : HashColor(name);
    return Render(128, 128,
                  [&](Canvas& canvas) { DrawDish(canvas, 128, color, TrailingNumber(name, 1)); });
}

engine::Image DrawBackground(const std::string& name) {
    const int n = TrailingNumber(name, 1);
    static const Color kSky[] = {
        {150, 212, 240, 255}, {250, 200, 150, 255}, {190, 230, 170, 255}, {210, 190, 240, 255}};
    const Color sky = kSky[static_cast<std::size_t>(n - 1) % std::size(kSky)];
    if (StartsWith(name, "ground_")) {
        return Render(512, 128, [&](Canvas& canvas) {
            canvas.FillRect({0, 0, 512, 128}, Shade(sky, 0.55f));
            canvas.FillRect({0, 0, 512, 18}, Shade(sky, 0.75f));
            for (int x = 0; x < 512; x += 64) {
                canvas.FillRoundedRect({static_cast<float>(x) + 8, 40, 48, 14}, 7,
                                       Shade(sky, 0.65f));
            }
        });
    }
    if (StartsWith(name, "logo")) {
        return Render(256, 128, [&](Canvas& canvas) {
            canvas.FillRoundedRect({8, 16, 240, 96}, 30, kCuisines[0].color);
            Glyph(canvas, "Pallamore", {8, 16, 240, 96}, 36, engine::colors::kWhite);
        });
    }
    // A skyline of soft buildings against the region's sky.
    return Render(512, 256, [&](Canvas& canvas) {
        const std::uint32_t seed = Hash(name);
        for (int i = 0; i < 8; ++i) {
            const float w = 40.0f + static_cast<float>((seed >> (i * 3)) % 5) * 8.0f;
            const float h = 60.0f + static_cast<float>((seed >> (i * 2)) % 7) * 22.0f;
            const float x = static_cast<float>(i) * 64.0f + 4.0f;
            canvas.FillRoundedRect({x, 256 - h, w, h}, 8, Color{255, 255, 255, 110});
            for (float y = 256 - h + 12; y < 240; y += 24) {
                canvas.FillRect({x + 10, y, 8, 10}, Color{255, 255, 255, 150});
            }
        }
        canvas.FillCircle({440, 60}, 28, Color{255, 250, 220, 200});
    });
}

const std::vector<std::string>& EffectPictures() {
    static const std::vector<std::string> kNames = {
        "bubble_bg", "bubble_fill", "coin", "balloon", "plain", "cloud", "btn_expand", "bulldozer"};
    return kNames;
}

engine::Image DrawGuestPicture(const std::string& name) {
    const int kind = TrailingNumber(name, 1);
    static const Color kShirts[] = {{80, 150, 220, 255},
                                    {230, 120, 90, 255},
                                    {120, 190, 110, 255},
                                    {190, 120, 210, 255},
                                    {240, 190, 70, 255}};
    static const Color kHair[] = {{70, 50, 40, 255},
                                  {30, 30, 35, 255},
                                  {180, 120, 60, 255},
                                  {120, 70, 40, 255},
                                  {220, 200, 150, 255}};
    const std::size_t i = static_cast<std::size_t>(kind - 1) % std::size(kShirts);
    const Color shirt = kShirts[i];
    return Render(96, 160, [&](Canvas& canvas) {
        // Legs, body, arms, head, hair and an eye looking right.
        canvas.FillRoundedRect({32, 112, 13, 44}, 6, Shade(shirt, 0.45f));
        canvas.FillRoundedRect({51, 112, 13, 44}, 6, Shade(shirt, 0.45f));
        canvas.FillRoundedRect({24, 62, 48, 60}, 16, shirt);
        canvas.FillRoundedRect({18, 68, 12, 40}, 6, Shade(shirt, 0.85f));
        canvas.FillRoundedRect({66, 68, 12, 40}, 6, Shade(shirt, 0.85f));
        canvas.FillCircle({48, 38}, 24, kSkin);
        canvas.FillRoundedRect({24, 12, 48, 20}, 10, kHair[i]);
        if (kind % 2 == 0) {  // longer hair for every other kind
            canvas.FillRoundedRect({22, 18, 12, 34}, 6, kHair[i]);
        }
        canvas.FillCircle({58, 38}, 3.5f, kOutline);
        canvas.DrawLine({52, 50}, {62, 49}, kOutline, 2.0f);
    });
}

engine::Image DrawEffectPicture(const std::string& name) {
    if (name == "bubble_bg") {  // a round speech bubble with its tail down
        return Render(128, 128, [&](Canvas& canvas) {
            canvas.FillCircle({64, 58}, 54, kPlateRim);
            canvas.FillCircle({64, 56}, 52, kPlate);
            canvas.FillRoundedRect({54, 98, 20, 26}, 8, kPlate);
        });
    }
    if (name == "bubble_fill") {  // the waiting gauge: a ring filled around the bubble
        return Render(128, 128, [&](Canvas& canvas) {
            canvas.OutlineCircle({64, 64}, 55, Color{120, 200, 90, 255}, 10.0f);
        });
    }
    if (name == "coin") {
        return Render(64, 64, [&](Canvas& canvas) {
            canvas.FillCircle({32, 33}, 30, Shade(kGold, 0.7f));
            canvas.FillCircle({32, 31}, 29, kGold);
            canvas.OutlineCircle({32, 31}, 21, Shade(kGold, 0.8f), 3.0f);
            canvas.FillRoundedRect({28, 18, 8, 26}, 4, Color{255, 236, 150, 255});
        });
    }
    if (name == "balloon") {
        const Color red{235, 80, 90, 255};
        return Render(96, 160, [&](Canvas& canvas) {
            canvas.DrawLine({48, 100}, {44, 156}, kOutline, 2.0f);
            canvas.FillCircle({48, 52}, 42, Shade(red, 0.8f));
            canvas.FillCircle({46, 50}, 40, red);
            canvas.FillCircle({34, 36}, 10, Color{255, 255, 255, 120});
            canvas.FillRoundedRect({42, 92, 12, 10}, 4, Shade(red, 0.7f));
        });
    }
    if (name == "cloud") {  // soft puffs over a flat base, shaded underneath
        return Render(220, 110, [&](Canvas& canvas) {
            const Color shade{214, 230, 242, 255};
            const Color white{255, 255, 255, 255};
            canvas.FillRoundedRect({14, 56, 192, 46}, 23, shade);
            canvas.FillCircle({70, 58}, 38, shade);
            canvas.FillCircle({124, 46}, 44, shade);
            canvas.FillCircle({170, 64}, 30, shade);
            canvas.FillRoundedRect({14, 52, 192, 44}, 22, white);
            canvas.FillCircle({70, 54}, 36, white);
            canvas.FillCircle({124, 42}, 42, white);
            canvas.FillCircle({170, 60}, 28, white);
            canvas.FillCircle({108, 26}, 10, Color{255, 255, 255, 255});
        });
    }
    if (name == "btn_expand") {  // the build button: a green pill with a plus badge
        const Color green{76, 175, 80, 255};
        return Render(240, 96, [&](Canvas& canvas) {
            canvas.FillRoundedRect({4, 10, 232, 82}, 30, Shade(green, 0.62f));
            canvas.FillRoundedRect({4, 4, 232, 80}, 30, green);
            canvas.FillRoundedRect({14, 10, 212, 26}, 13, Shade(green, 1.22f));
            canvas.FillCircle({48, 44}, 26, engine::colors::kWhite);
            canvas.DrawLine({34, 44}, {62, 44}, Shade(green, 0.8f), 8.0f);
            canvas.DrawLine({48, 30}, {48, 58}, Shade(green, 0.8f), 8.0f);
            Glyph(canvas, "BUILD", {84, 16, 146, 58}, 40, Shade(green, 0.55f));
            Glyph(canvas, "BUILD", {82, 12, 146, 58}, 40, engine::colors::kWhite);
        });
    }
    if (name == "bulldozer") {  // facing right, the blade in front, on two tracks
        const Color body{250, 186, 40, 255};
        return Render(200, 140, [&](Canvas& canvas) {
            const Color dark = Shade(body, 0.62f);
            // The arm and the blade.
            canvas.DrawLine({136, 84}, {168, 88}, kOutline, 8.0f);
            canvas.FillRoundedRect({162, 38, 30, 88}, 8, kOutline);
            canvas.FillRoundedRect({165, 41, 24, 82}, 6, Shade(kGrey, 1.2f));
            canvas.FillRect({165, 110, 24, 6}, kGrey);
            // The cabin with its window, then the body and its exhaust.
            canvas.FillRoundedRect({58, 14, 58, 56}, 10, kOutline);
            canvas.FillRoundedRect({61, 17, 52, 50}, 8, body);
            canvas.FillRoundedRect({70, 24, 36, 28}, 6, Color{170, 220, 245, 255});
            canvas.FillRect({74, 28, 8, 20}, Color{230, 246, 255, 200});
            canvas.FillRoundedRect({26, 20, 10, 34}, 4, kOutline);
            canvas.FillRoundedRect({14, 52, 132, 46}, 12, kOutline);
            canvas.FillRoundedRect({17, 55, 126, 40}, 10, body);
            canvas.FillRect({17, 82, 126, 13}, dark);
            canvas.FillRoundedRect({24, 62, 40, 10}, 5, Shade(body, 1.3f));
            // The tracks and their wheels.
            canvas.FillRoundedRect({8, 96, 148, 38}, 19, kOutline);
            canvas.FillRoundedRect({12, 100, 140, 30}, 15, Color{80, 76, 72, 255});
            for (int i = 0; i < 5; ++i) {
                const Vec2 c{30.0f + static_cast<float>(i) * 26.0f, 115.0f};
                canvas.FillCircle(c, 10, kGrey);
                canvas.FillCircle(c, 4, kOutline);
            }
        });
    }
    return Render(8, 8, [&](Canvas& canvas) { canvas.Clear(engine::colors::kWhite); });
}

engine::Image DrawSprite(const std::string& name, int border[4]) {
    border[0] = border[1] = border[2] = border[3] = 0;
    const Cuisine* cuisine = CuisineOf(name);
    const Color base = cuisine != nullptr ? cuisine->color : HashColor(name);
    auto stretchable = [&](Color color, float radius) {
        border[0] = border[1] = border[2] = border[3] = 20;
        return Render(64, 64, [&](Canvas& canvas) {
            canvas.FillRoundedRect({0, 2, 64, 62}, radius, Shade(color, 0.72f));
            canvas.FillRoundedRect({0, 0, 64, 60}, radius, color);
        });
    };
    if (StartsWith(name, "icn_food_")) {
        return Render(96, 96, [&](Canvas& canvas) {
            Tile(canvas, 96, Shade(base, 1.55f));
            DrawDish(canvas, 96, base, TrailingNumber(name, 1));
        });
    }
    if (StartsWith(name, "chef_")) {
        const std::size_t anim = name.find("_anim");
        const bool body = EndsWith(name, "_idle") || anim != std::string::npos;
        const bool star = name.find("_star") != std::string::npos;
        const Color color = star ? kGold : base;
        const int grade = body ? 0 : (star ? 3 : TrailingNumber(name, 1));
        // Animation frames bob the idle picture up and down.
        const float bob = anim == std::string::npos
                              ? 0.0f
                              : -4.0f * std::sin(static_cast<float>(TrailingNumber(name, 1) - 1) *
                                                 std::numbers::pi_v<float> / 2.0f);
        return Render(128, 128, [&](Canvas& canvas) {
            if (!body) {
                Tile(canvas, 128, Shade(color, 1.6f));
            }
            canvas.PushTransform({0.0f, bob});
            DrawChef(canvas, 128, color, grade, body);
            canvas.PopTransform();
        });
    }
    if (StartsWith(name, "ui_icn_") && cuisine != nullptr) {
        const bool dim = EndsWith(name, "_2");
        return Render(80, 80, [&](Canvas& canvas) {
            const Color color = dim ? Shade(base, 0.6f) : base;
            canvas.FillCircle({40, 41}, 36, Shade(color, 0.7f));
            canvas.FillCircle({40, 39}, 36, color);
            Glyph(canvas,
                  std::string(1, static_cast<char>(
                                     std::toupper(static_cast<unsigned char>(cuisine->key[0])))),
                  {0, 0, 80, 80}, 40, engine::colors::kWhite);
        });
    }
    if (name == "icn_gold") {
        return Render(64, 64, [&](Canvas& canvas) {
            canvas.FillCircle({32, 33}, 28, Shade(kGold, 0.7f));
            canvas.FillCircle({32, 31}, 28, kGold);
            canvas.OutlineCircle({32, 31}, 20, Shade(kGold, 0.8f), 3);
        });
    }
    if (name == "ui_icn_dia" || StartsWith(name, "icn_shop_gem") || StartsWith(name, "icn_res_")) {
        const Color color = StartsWith(name, "icn_res_") ? HashColor(name) : kGem;
        const int count = StartsWith(name, "icn_shop_gem") ? TrailingNumber(name, 1) : 1;
        return Render(96, 96, [&](Canvas& canvas) {
            for (int i = 0; i < count; ++i) {
                Diamond(canvas,
                        {30.0f + static_cast<float>(i % 2) * 36.0f - (count == 1 ? -18.0f : 0.0f),
                         36.0f + static_cast<float>(i / 2) * 30.0f + (count == 1 ? 10.0f : 0.0f)},
                        count == 1 ? 30.0f : 18.0f, color);
            }
        });
    }
    if (StartsWith(name, "fx_twinkle_")) {  // a sparkle growing and fading over four frames
        static const float kScale[] = {0.35f, 0.7f, 1.0f, 0.6f};
        const float scale = kScale[static_cast<std::size_t>(TrailingNumber(name, 1) - 1) % 4];
        return Render(48, 48, [&](Canvas& canvas) {
            canvas.FillCircle({24, 24}, 20 * scale, Color{255, 250, 200, 90});
            Star(canvas, {24, 24}, 20 * scale, Color{255, 244, 170, 255});
        });
    }
    if (StartsWith(name, "ui_star")) {
        const float size = name.find("32") != std::string::npos ? 32.0f : 48.0f;
        const bool on = TrailingNumber(name, 1) != 3;
        return Render(static_cast<int>(size), static_cast<int>(size), [&](Canvas& canvas) {
            Star(canvas, {size / 2, size / 2}, size * 0.42f, on ? kGold : kGrey);
        });
    }
    if (StartsWith(name, "icn_sound") || StartsWith(name, "icn_fx") ||
        StartsWith(name, "icn_alarm") || StartsWith(name, "icn_chat")) {
        const bool on = EndsWith(name, "On");
        const std::string letter = StartsWith(name, "icn_sound")   ? "S"
                                   : StartsWith(name, "icn_fx")    ? "F"
                                   : StartsWith(name, "icn_alarm") ? "A"
                                                                   : "C";
        return Render(64, 64, [&](Canvas& canvas) {
            const Color color = on ? Color{90, 190, 90, 255} : kGrey;
            canvas.FillCircle({32, 32}, 30, color);
            Glyph(canvas, letter, {0, 0, 64, 64}, 30, engine::colors::kWhite);
            if (!on) {
                canvas.DrawLine({14, 14}, {50, 50}, Color{220, 60, 60, 255}, 5);
            }
        });
    }
    if (StartsWith(name, "build_")) {  // the build dialog's storefront of a cuisine
        static const std::pair<const char*, const char*> kShort[] = {
            {"kr", "korean"},  {"usa", "american"}, {"jp", "japanese"},
            {"it", "italian"}, {"cafe", "cafe"},    {"chn", "chinese"},
            {"thai", "thai"},  {"fr", "french"},    {"mx", "mexican"}};
        Color color = base;
        for (const auto& [suffix, key] : kShort) {
            if (name == std::string("build_") + suffix) {
                for (const Cuisine& c : kCuisines) {
                    if (std::string(c.key) == key) {
                        color = c.color;
                    }
                }
            }
        }
        return Render(128, 128, [&](Canvas& canvas) {
            canvas.FillRoundedRect({14, 40, 100, 80}, 6, Color{246, 236, 214, 255});
            canvas.FillRoundedRect({8, 22, 112, 28}, 8, Shade(color, 0.75f));
            canvas.FillRoundedRect({8, 18, 112, 26}, 8, color);
            for (int i = 0; i < 4; ++i) {
                canvas.FillRect({14.0f + 26.0f * static_cast<float>(i), 44, 13, 8},
                                Shade(color, 1.35f));
            }
            canvas.FillRoundedRect({24, 62, 34, 26}, 4, Color{150, 200, 230, 255});
            canvas.FillRoundedRect({70, 62, 34, 58}, 4, Shade(color, 0.6f));
            canvas.FillRect({8, 118, 112, 6}, kOutline);
        });
    }
    if (StartsWith(name, "icn_quest_") || StartsWith(name, "icn_skill_") ||
        StartsWith(name, "icn_research_") || StartsWith(name, "icn_store_") ||
        StartsWith(name, "icn_shop_") || StartsWith(name, "badge_")) {
        std::string glyph;
        if (StartsWith(name, "icn_skill_")) {
            glyph = std::to_string(TrailingNumber(name, 0));
        } else {
            const std::size_t last = name.rfind('_');
            glyph = std::string(
                1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[last + 1]))));
        }
        const bool round = StartsWith(name, "icn_skill_") || StartsWith(name, "badge_");
        return Render(96, 96, [&](Canvas& canvas) {
            if (round) {
                canvas.FillCircle({48, 50}, 44, Shade(base, 0.7f));
                canvas.FillCircle({48, 47}, 44, base);
            } else {
                Tile(canvas, 96, base);
            }
            if (StartsWith(name, "badge_")) {
                Star(canvas, {48, 47}, 26, kGold);
            }
            Glyph(canvas, glyph, {0, 0, 96, 94}, 44, engine::colors::kWhite);
        });
    }
    if (StartsWith(name, "bttn_swpArrow") || name == "bttn_push" || name == "bttn_plc") {
        return Render(64, 64, [&](Canvas& canvas) {
            canvas.DrawLine({16, 32}, {48, 32}, engine::colors::kWhite, 8);
            canvas.DrawLine({36, 18}, {50, 32}, engine::colors::kWhite, 8);
            canvas.DrawLine({36, 46}, {50, 32}, engine::colors::kWhite, 8);
        });
    }
    if (name == "ui_tutorial_arrow" || name == "ui_tutorial_arrow_up") {
        // A thick arrow pointing down (its tip at the bottom middle), or up.
        const Color fill{255, 214, 64, 255};
        const bool up = name == "ui_tutorial_arrow_up";
        auto at = [up](float x, float y) { return Vec2{x, up ? 112.0f - y : y}; };
        return Render(80, 112, [&](Canvas& canvas) {
            for (const auto& [color, grow] : {std::pair{kOutline, 5.0f}, std::pair{fill, 0.0f}}) {
                canvas.DrawLine(at(40, 10), at(40, 64), color, 26 + 2 * grow);
                canvas.DrawLine(at(12, 64), at(40, 100), color, 16 + 2 * grow);
                canvas.DrawLine(at(68, 64), at(40, 100), color, 16 + 2 * grow);
                canvas.DrawLine(at(12, 64), at(68, 64), color, 16 + 2 * grow);
            }
        });
    }
    if (name == "ui_tutorial_finger") {
        // A fingertip seen from above: a round pad with a nail.
        return Render(72, 96, [&](Canvas& canvas) {
            canvas.FillRoundedRect({14, 6, 44, 86}, 22, kOutline);
            canvas.FillRoundedRect({18, 10, 36, 78}, 18, Color{250, 210, 180, 255});
            canvas.FillRoundedRect({24, 14, 24, 24}, 10, Color{255, 236, 226, 255});
        });
    }
    if (name == "ui_icn_closed" || name == "ui_icn_unknown") {
        return Render(80, 80, [&](Canvas& canvas) {
            canvas.FillCircle({40, 40}, 36, kGrey);
            Glyph(canvas, name == "ui_icn_closed" ? "X" : "?", {0, 0, 80, 80}, 40,
                  engine::colors::kWhite);
        });
    }
    // Panels, rows, labels and buttons: stretchable rounded frames.
    Color frame = base;
    if (EndsWith(name, "_bg") || EndsWith(name, "_Bg")) {
        frame = Color{250, 244, 230, 255};
    } else if (EndsWith(name, "_bl") || EndsWith(name, "_Bl")) {
        frame = Color{236, 226, 206, 255};
    } else if (name == "ui_rect_rnd10") {
        frame = engine::colors::kWhite;  // tinted by the widget
    } else if (StartsWith(name, "ui_label_")) {
        frame = HashColor(name);
    } else if (StartsWith(name, "bttn_slider")) {
        frame = Shade(Color{250, 160, 40, 255},
                      1.0f - 0.08f * static_cast<float>(TrailingNumber(name, 1)));
    }
    return stretchable(frame, name == "ui_rect_rnd10" ? 10.0f : 16.0f);
}

Atlas BuildAtlas(const std::vector<std::string>& names) {
    struct Drawn {
        std::string name;
        engine::Image image;
        int border[4];
    };
    std::vector<Drawn> drawn;
    for (const std::string& name : names) {
        Drawn item{name, {}, {0, 0, 0, 0}};
        item.image = DrawSprite(name, item.border);
        drawn.push_back(std::move(item));
    }
    // Shelf packing into a fixed width, in the order given, with a 2-pixel gap.
    constexpr int kWidth = 1024;
    constexpr int kGap = 2;
    int x = 0;
    int y = 0;
    int shelf = 0;
    Atlas atlas;
    for (const Drawn& item : drawn) {
        if (x + item.image.Width() > kWidth) {
            x = 0;
            y += shelf + kGap;
            shelf = 0;
        }
        AtlasSprite sprite{item.name, {x, y, item.image.Width(), item.image.Height()}, {}};
        std::copy(std::begin(item.border), std::end(item.border), std::begin(sprite.border));
        atlas.sprites.push_back(sprite);
        x += item.image.Width() + kGap;
        shelf = std::max(shelf, item.image.Height());
    }
    // Pixels are copied as drawn (no blending), so a sprite reads back exactly.
    atlas.image = engine::Image(kWidth, std::max(1, y + shelf), engine::colors::kTransparent);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const engine::RectI& r = atlas.sprites[i].rect;
        for (int py = 0; py < r.height; ++py) {
            for (int px = 0; px < r.width; ++px) {
                atlas.image.SetPixel(r.x + px, r.y + py, drawn[i].image.GetPixel(px, py));
            }
        }
    }
    return atlas;
}

namespace {

bool Save(const engine::Image& image, const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::filesystem::path temp = path.string() + ".tmp";
    if (!image.SavePng(temp, &error)) {
        error = path.string() + ": " + error;
        return false;
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        error = path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool SaveAtlas(const std::vector<std::string>& names, const std::filesystem::path& base,
               std::string& error) {
    const Atlas atlas = BuildAtlas(names);
    if (!Save(atlas.image, base.string() + ".png", error)) {
        return false;
    }
    nlohmann::ordered_json json;
    json["sprites"] = nlohmann::ordered_json::object();
    for (const AtlasSprite& sprite : atlas.sprites) {
        nlohmann::ordered_json entry{{"x", sprite.rect.x},
                                     {"y", sprite.rect.y},
                                     {"w", sprite.rect.width},
                                     {"h", sprite.rect.height}};
        if (sprite.border[0] != 0 || sprite.border[1] != 0 || sprite.border[2] != 0 ||
            sprite.border[3] != 0) {
            entry["border"] = {sprite.border[0], sprite.border[1], sprite.border[2],
                               sprite.border[3]};
        }
        json["sprites"][sprite.name] = entry;
    }
    const std::filesystem::path path = base.string() + ".atlas.json";
    const std::filesystem::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << json.dump(1) << "\n";
        if (!out) {
            error = path.string() + ": write failed";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        error = path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

bool WriteArt(const ArtRequest& request, const std::filesystem::path& assetsDir,
              std::string& error) {
    for (const std::string& name : request.foodPictures) {
        if (!Save(DrawFoodPicture(name), assetsDir / "Food/Src" / (name + ".png"), error)) {
            return false;
        }
    }
    for (const std::string& name : request.backgrounds) {
        if (!Save(DrawBackground(name), assetsDir / "BG/Src" / (name + ".png"), error)) {
            return false;
        }
    }
    for (const std::string& name : request.guestPictures) {
        if (!Save(DrawGuestPicture(name), assetsDir / "Guest/Src" / (name + ".png"), error)) {
            return false;
        }
    }
    for (const std::string& name : EffectPictures()) {
        if (!Save(DrawEffectPicture(name), assetsDir / "Effect/Src" / (name + ".png"), error)) {
            return false;
        }
    }
    for (const char* name : {"bttn_chef_bonus", "bttn_chef_normal"}) {
        int border[4];
        if (!Save(DrawSprite(name, border), assetsDir / "Store/Src" / (std::string(name) + ".png"),
                  error)) {
            return false;
        }
    }
    return SaveAtlas(request.uiSprites, assetsDir / "UI/Atlas_UI", error) &&
           SaveAtlas(request.ui2Sprites, assetsDir / "UI/Atlas_UI2", error) &&
           SaveAtlas(request.chefSprites, assetsDir / "UI/Atlas_Chef", error) &&
           SaveAtlas(request.chef2Sprites, assetsDir / "UI/Atlas_Chef2", error);
}

}  // namespace pallamore::art
