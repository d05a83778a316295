// Which links the desktop opener passes on, and what it makes of store links.
#include "engine/app/link_opener.hpp"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(LinkOpener, OnlyWebLinksReachTheDesktop) {
    struct Case {
        const char* url;
        // std::nullopt means the link is refused.
        std::optional<std::string> opened;
    };
    // The scheme is matched without regard to case and web links pass unchanged. A market link
    // becomes the store's web page with the same id. An empty id, a missing host, or a space or
    // line break in the address leads to refusal.
    const Case cases[] = {
        {"https://pallamore.example/", "https://pallamore.example/"},
        {"HTTP://pallamore.example/a?b=c", "HTTP://pallamore.example/a?b=c"},
        {"market://details?id=com.example.game",
         "https://play.google.com/store/apps/details?id=com.example.game"},
        {"market://details?id=", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"/usr/bin/xterm", std::nullopt},
        {"https://a.example/ --help", std::nullopt},
        {"https://a.example/\nrm", std::nullopt},
        {"https://", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopLinkFor(c.url), c.opened) << c.url;
    }
    // Uses a refused link, so running the test opens nothing.
    EXPECT_FALSE(OpenLinkOnDesktop("file:///etc/passwd")) << "refused before the desktop";
}

}  // namespace
}  // namespace engine
