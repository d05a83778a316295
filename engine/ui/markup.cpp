/*
 * Splits label text into lines of runs that share a colour and a link. Parse makes one pass,
 * gathering characters in a buffer and flushing it into the current line at each newline, each
 * recognised tag and the end. What counts as a tag is decided by ReadMarkupTag, which TagAt uses
 * as well.
 */
#include "engine/ui/markup.hpp"

#include "engine/render/text_markup.hpp"

namespace engine {

bool Markup::TagAt(std::string_view text, std::size_t pos, std::size_t* length) {
    const auto tag = ReadMarkupTag(text, pos);
    // The length is written even when no tag was found; pass null when it is not needed.
    if (length != nullptr) {
        *length = tag.length;
    }
    return tag.kind != MarkupTagKind::None;
}

std::vector<MarkupLine> Markup::Parse(std::string_view text, Color baseColor, bool enabled) {
    // Starts with one line, so empty text gives one empty line and "a\n" gives two, the second
    // without runs.
    std::vector<MarkupLine> lines(1);
    std::vector<Color> stack;  // colours to restore
    Color color = baseColor;
    std::string link;
    std::string pending;

    auto flush = [&]() {
        if (pending.empty()) {
            return;
        }
        auto& runs = lines.back().runs;
        // Text with unchanged colour and link extends the last run, so a "[-]" with nothing to
        // restore does not split the text around it.
        if (!runs.empty() && runs.back().color == color && runs.back().link == link) {
            runs.back().text += pending;
        } else {
            runs.push_back(MarkupRun{pending, color, link});
        }
        pending.clear();
    };

    for (std::size_t i = 0; i < text.size();) {
        // Scanning by byte keeps UTF-8 characters whole, since the bytes of a multi-byte character
        // never equal '[' or '\n'.
        const char c = text[i];
        if (c == '\n') {
            flush();
            lines.emplace_back();
            ++i;
            continue;
        }
        if (enabled && c == '[') {
            const auto tag = ReadMarkupTag(text, i);
            if (tag.kind != MarkupTagKind::None) {
                // Must come before the switch: flush stamps the text with the current colour and
                // link, which the tag is about to change.
                flush();
                switch (tag.kind) {
                    case MarkupTagKind::Color:
                        stack.push_back(color);
                        color = *tag.color;
                        break;
                    case MarkupTagKind::Restore:
                        if (!stack.empty()) {
                            color = stack.back();
                            stack.pop_back();
                        }
                        break;
                    case MarkupTagKind::LinkOpen:
                        // Opening a link inside another replaces the target, and the next close
                        // tag ends both.
                        link = std::string(tag.link);
                        break;
                    case MarkupTagKind::LinkClose:
                        link.clear();
                        break;
                    case MarkupTagKind::None:
                        break;
                }
                i += tag.length;
                continue;
            }
        }
        pending.push_back(c);
        ++i;
    }
    flush();
    return lines;
}

std::string Markup::Strip(std::string_view text) {
    return StripMarkupOf(text);
}

}  // namespace engine
