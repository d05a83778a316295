/*
 * Turns label text into positioned, coloured runs, then draws them or finds the link under a
 * point. Build does all measuring and aligning once; Draw and LinkAt read only the stored runs, so
 * a change of text, font or options needs a new Build.
 */
#include "engine/ui/text_layout.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/markup.hpp"

namespace engine {

TextLayout TextLayout::Build(const Font& font, std::string_view text, const Options& options) {
    TextLayout layout;
    std::string wrapped;
    if (options.maxWidth > 0) {
        const auto lines = font.WrapLines(text, options.maxWidth, options.markup);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                wrapped.push_back('\n');
            }
            wrapped += lines[i];
        }
        // `text` now views `wrapped`, which is why that string is declared outside this block.
        // Wrapping comes before parsing so that the inserted breaks are seen as line ends.
        text = wrapped;
    }
    const auto lines = Markup::Parse(text, options.color, options.markup);
    const int lineHeight = font.LineHeight();
    const int step = lineHeight + options.lineSpacing;
    layout.lineCount = static_cast<int>(lines.size());
    std::vector<int> widths;
    widths.reserve(lines.size());
    int widest = 0;
    for (const auto& line : lines) {
        int width = 0;
        for (const auto& run : line.runs) {
            width += font.MeasureLine(run.text, false);
        }
        widths.push_back(width);
        widest = std::max(widest, width);
    }
    // Spacing counts between lines only: three lines of 20 with a spacing of 4 give 68, with tops
    // at 0, 24 and 48.
    const int total =
        layout.lineCount * lineHeight + std::max(0, layout.lineCount - 1) * options.lineSpacing;
    layout.printed = {widest, total};
    const float boxWidth = options.boxWidth > 0.0f ? options.boxWidth : static_cast<float>(widest);
    float top = 0.0f;
    if (options.vAlign == VAlign::Middle) {
        // floor keeps the text on whole pixels: a box of 50 and a total of 33 give 8, not 8.5.
        // Text taller than the box gets a negative top and sticks out on both sides.
        top = std::floor((options.boxHeight - static_cast<float>(total)) * 0.5f);
    } else if (options.vAlign == VAlign::Bottom) {
        top = options.boxHeight - static_cast<float>(total);
    }
    for (std::size_t li = 0; li < lines.size(); ++li) {
        float x = 0.0f;
        const float width = static_cast<float>(widths[li]);
        if (options.hAlign == HAlign::Center) {
            x = std::floor((boxWidth - width) * 0.5f);
        } else if (options.hAlign == HAlign::Right) {
            x = boxWidth - width;
        }
        const float y = top + static_cast<float>(step) * static_cast<float>(li);
        for (const auto& run : lines[li].runs) {
            const float runWidth = static_cast<float>(font.MeasureLine(run.text, false));
            layout.runs.push_back(PlacedRun{run.text, run.color, run.link,
                                            RectF{x, y, runWidth, static_cast<float>(lineHeight)}});
            x += runWidth;
        }
    }
    return layout;
}

// Alpha scales a copy of each colour, so one layout can be drawn at changing opacity while a label
// fades.
void TextLayout::Draw(Canvas& canvas, const Font& font, Vec2 origin, float alpha) const {
    for (const auto& run : runs) {
        TextStyle style;
        style.color = run.color.ScaledAlpha(alpha);
        const RectF box{origin.x + run.box.x, origin.y + run.box.y, run.box.width + 4.0f,
                        run.box.height};
        canvas.DrawText(font, run.text, box, style);
    }
}

// Boxes are one line height tall, so a point in the gap made by positive line spacing finds no
// link. Where boxes overlap, the earlier run wins.
std::string TextLayout::LinkAt(Vec2 point) const {
    for (const auto& run : runs) {
        if (!run.link.empty() && run.box.Contains(point)) {
            return run.link;
        }
    }
    return {};
}

}  // namespace engine
