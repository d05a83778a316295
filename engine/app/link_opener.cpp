/*
 * Decides which links may reach the desktop and passes the accepted ones to SDL. OpenLinkOnDesktop
 * opens only what DesktopLinkFor returns, so a store link is opened in its rewritten web form.
 */
#include "engine/app/link_opener.hpp"

#include <SDL.h>

#include <cctype>

#include "engine/system/log.hpp"

namespace engine {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Only the text is lowered, so the prefix must be given in lower case. The cast keeps
        // negative char values out of tolower, which is undefined for them.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> DesktopLinkFor(std::string_view url) {
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so UTF-8 text in a link is accepted.
        if (byte <= 0x20 || byte == 0x7F) {
            return std::nullopt;
        }
    }
    constexpr std::string_view kStore = "market://details?id=";
    if (StartsWithNoCase(url, kStore)) {
        const std::string_view id = url.substr(kStore.size());
        if (id.empty()) {
            return std::nullopt;
        }
        return "https://play.google.com/store/apps/details?id=" + std::string(id);
    }
    for (std::string_view scheme : {"https://", "http://"}) {
        if (StartsWithNoCase(url, scheme) && url.size() > scheme.size()) {
            return std::string(url);
        }
    }
    return std::nullopt;
}

bool OpenLinkOnDesktop(std::string_view url) {
    const std::optional<std::string> link = DesktopLinkFor(url);
    if (!link) {
        LogWarning("link not opened (not a web link): " + std::string(url.substr(0, 200)));
        return false;
    }
    if (SDL_OpenURL(link->c_str()) != 0) {
        LogWarning("the desktop could not open the link " + *link + ": " + SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace engine
