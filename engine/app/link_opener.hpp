#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Links the game hands to the desktop (the review page, the links in chat messages, web pages of
// the texts). Only web links are opened: "http://" and "https://" links go as they are, a store
// link "market://details?id=ID" becomes the store's web page for ID; any other scheme (files,
// programs, scripts) and any link with blanks or control characters is refused, since the link
// may come from another player.
std::optional<std::string> DesktopLinkFor(std::string_view url);

// Hands the checked link to the desktop's link opener (SDL_OpenURL). False when it was refused
// or the desktop could not open it (the reason goes to the log).
bool OpenLinkOnDesktop(std::string_view url);

}  // namespace engine
