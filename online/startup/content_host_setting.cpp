#include "online/startup/content_host_setting.hpp"

#include <cstdlib>
#include <system_error>

#include "engine/scene/resources.hpp"
#include "engine/system/log.hpp"
#include "platform/properties/platform_settings.hpp"

namespace pallamore {

namespace fs = std::filesystem;

std::string FileUrlOf(const fs::path& folder) {
    std::error_code ec;
    fs::path absolute = fs::absolute(folder, ec);
    if (ec) {
        absolute = folder;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : absolute.lexically_normal().generic_string()) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                           (u >= '0' && u <= '9') || c == '/' || c == '-' || c == '_' || c == '.' ||
                           c == '~';
        if (plain) {
            url += c;
        } else {
            url += '%';
            url += kHex[u >> 4];
            url += kHex[u & 0x0f];
        }
    }
    while (url.size() > 8 && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

std::optional<fs::path> FindInstalledContent(const std::vector<fs::path>& roots) {
    for (const fs::path& root : roots) {
        const fs::path folder = root / kInstalledContentFolder;
        std::error_code ec;
        if (fs::is_regular_file(folder / "list.json", ec)) {
            return folder;
        }
    }
    return std::nullopt;
}

void ApplyContentHostSetting() {
    PlatformSettings& settings = PlatformSettings::Get();
    if (!settings.contentBaseUrl.empty()) {
        return;
    }
    const char* domain = std::getenv("PALLAMORE_CONTENT_DOMAIN");
    if (domain != nullptr && *domain != '\0') {
        return;
    }
    if (auto installed = FindInstalledContent(engine::Resources::Default().SearchRoots())) {
        settings.contentBaseUrl = FileUrlOf(*installed);
        return;
    }
    engine::LogWarning("no content host is set and no installed content was found");
}

}  // namespace pallamore
