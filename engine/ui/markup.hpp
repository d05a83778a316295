#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/geometry.hpp"

namespace engine {

// One piece of a label's text that shares a colour and a link.
struct MarkupRun {
    std::string text;  // UTF-8, no tags, no '\n'
    Color color;
    std::string link;  // target of the enclosing "[url=...]", empty outside links
};

// One printed line of a label: the runs in reading order.
struct MarkupLine {
    std::vector<MarkupRun> runs;
};

// The label markup:
//   "[rrggbb]" and "[rrggbbaa]" (hex digits, either case) switch the colour; the colour stays
//     until the matching "[-]", which restores the colour that was active before it. Colours
//     nest: "[ff0000]a[00ff00]b[-]c[-]d" prints a red, b green, c red and d in the base colour.
//     A "[-]" with nothing to restore is ignored.
//   "[url=target]...[/url]" marks a link; the text keeps its colour. Links do not nest.
//   Any other bracket sequence is plain text ("[ok]" prints as is).
// "\n" separates lines; the colour state continues across lines.
class Markup {
  public:
    // Splits `text` into lines and runs. With `enabled` false every character is literal text
    // in `baseColor`.
    static std::vector<MarkupLine> Parse(std::string_view text, Color baseColor,
                                         bool enabled = true);

    // The text without any recognised tags ("\n" kept).
    static std::string Strip(std::string_view text);

    // True when a tag starts at text[pos]; its length goes to `length`.
    static bool TagAt(std::string_view text, std::size_t pos, std::size_t* length);
};

}  // namespace engine
