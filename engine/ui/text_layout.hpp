#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/render/canvas.hpp"
#include "engine/render/font.hpp"
#include "engine/render/geometry.hpp"

namespace engine {

// One placed run of a label: its text, colour, link and box relative to the label's top-left
// corner (pixels, y down).
struct PlacedRun {
    std::string text;
    Color color;
    std::string link;
    RectF box;
};

// A label's text laid out in lines: wrapped at `maxWidth` (0 = no wrapping), aligned
// horizontally inside `boxWidth` (0 = the printed width) and vertically inside `boxHeight`.
struct TextLayout {
    std::vector<PlacedRun> runs;
    SizeI printed;  // widest line x total height
    int lineCount = 0;

    struct Options {
        Color color = colors::kWhite;
        bool markup = true;
        HAlign hAlign = HAlign::Left;
        VAlign vAlign = VAlign::Top;
        int maxWidth = 0;
        float boxWidth = 0.0f;
        float boxHeight = 0.0f;
        int lineSpacing = 0;
    };

    static TextLayout Build(const Font& font, std::string_view text, const Options& options);

    // Draws every run with its top-left corner at `origin` (canvas pixels).
    void Draw(Canvas& canvas, const Font& font, Vec2 origin, float alpha = 1.0f) const;

    // The link of the run under `point` (label-local pixels, y down); empty when none.
    std::string LinkAt(Vec2 point) const;
};

}  // namespace engine
