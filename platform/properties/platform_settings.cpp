/*
 * Keeps one process-wide settings object, filled from the environment on first use, and hands out
 * a mutable reference, so a change made through Get is seen by later readers until Reset.
 */
#include "platform/properties/platform_settings.hpp"

#include <cstdlib>

namespace pallamore {

namespace {

PlatformSettings StartValues() {
    PlatformSettings settings;
    const char* domain = std::getenv("PALLAMORE_CONTENT_DOMAIN");
    // An empty variable counts as unset here, while the base URL and the chat values keep empty as
    // a meaningful state.
    settings.contentDomain =
        domain != nullptr && *domain != '\0' ? domain : "content.pallamore.invalid";
    const char* base = std::getenv("PALLAMORE_CONTENT_URL");
    settings.contentBaseUrl = base != nullptr ? base : "";
    const char* logHost = std::getenv("PALLAMORE_WEBLOG_HOST");
    settings.webLogHost =
        logHost != nullptr && *logHost != '\0' ? logHost : "log.pallamore.invalid";
    const char* chatHost = std::getenv("PALLAMORE_CHAT_HOST");
    settings.chatHost = chatHost != nullptr ? chatHost : "";
    const char* chatCa = std::getenv("PALLAMORE_CHAT_CA");
    settings.chatCaFile = chatCa != nullptr ? chatCa : "";
    return settings;
}

PlatformSettings& Instance() {
    static PlatformSettings settings = StartValues();
    return settings;
}

}  // namespace

PlatformSettings& PlatformSettings::Get() {
    return Instance();
}

void PlatformSettings::Reset() {
    Instance() = StartValues();
}

}  // namespace pallamore
