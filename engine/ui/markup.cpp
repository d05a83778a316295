#include "engine/ui/markup.hpp"

namespace engine {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<Color> ParseHexColor(std::string_view hex) {
    if (hex.size() != 6 && hex.size() != 8) {
        return std::nullopt;
    }
    std::uint8_t parts[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
        const int hi = HexValue(hex[2 * i]);
        const int lo = HexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        parts[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return Color{parts[0], parts[1], parts[2], parts[3]};
}

enum class TagKind { None, Color, Restore, LinkOpen, LinkClose };

struct Tag {
    TagKind kind = TagKind::None;
    std::size_t length = 0;
    Color color;
    std::string_view link;
};

Tag ReadTag(std::string_view text, std::size_t pos) {
    Tag tag;
    if (pos >= text.size() || text[pos] != '[') {
        return tag;
    }
    const std::size_t close = text.find(']', pos + 1);
    if (close == std::string_view::npos) {
        return tag;
    }
    const std::string_view body = text.substr(pos + 1, close - pos - 1);
    const std::size_t length = close - pos + 1;
    if (body == "-") {
        tag.kind = TagKind::Restore;
    } else if (body == "/url") {
        tag.kind = TagKind::LinkClose;
    } else if (body.starts_with("url=") && body.find('[') == std::string_view::npos) {
        tag.kind = TagKind::LinkOpen;
        tag.link = body.substr(4);
    } else if (auto color = ParseHexColor(body)) {
        tag.kind = TagKind::Color;
        tag.color = *color;
    } else {
        return tag;
    }
    tag.length = length;
    return tag;
}

}  // namespace

bool Markup::TagAt(std::string_view text, std::size_t pos, std::size_t* length) {
    const Tag tag = ReadTag(text, pos);
    if (length != nullptr) {
        *length = tag.length;
    }
    return tag.kind != TagKind::None;
}

std::vector<MarkupLine> Markup::Parse(std::string_view text, Color baseColor, bool enabled) {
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
        if (!runs.empty() && runs.back().color == color && runs.back().link == link) {
            runs.back().text += pending;
        } else {
            runs.push_back(MarkupRun{pending, color, link});
        }
        pending.clear();
    };

    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n') {
            flush();
            lines.emplace_back();
            ++i;
            continue;
        }
        if (enabled && c == '[') {
            const Tag tag = ReadTag(text, i);
            if (tag.kind != TagKind::None) {
                flush();
                switch (tag.kind) {
                    case TagKind::Color:
                        stack.push_back(color);
                        color = tag.color;
                        break;
                    case TagKind::Restore:
                        if (!stack.empty()) {
                            color = stack.back();
                            stack.pop_back();
                        }
                        break;
                    case TagKind::LinkOpen:
                        link = std::string(tag.link);
                        break;
                    case TagKind::LinkClose:
                        link.clear();
                        break;
                    case TagKind::None:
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
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 0;
        if (text[i] == '[' && TagAt(text, i, &length)) {
            i += length;
            continue;
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

}  // namespace engine
