/*
 * Chooses a content host when the settings name none. A base URL already set stays, a domain in
 * the environment ends the choice with nothing changed here, and otherwise the first installed
 * content folder becomes a file URL.
 */
#include "online/startup/content_host_setting.hpp"

#include <cstdlib>
#include <system_error>

#include "engine/scene/resources.hpp"
#include "engine/system/log.hpp"
#include "platform/network/content_files.hpp"
#include "platform/properties/platform_settings.hpp"

namespace pallamore {

namespace fs = std::filesystem;

std::optional<fs::path> FindInstalledContent(const std::vector<fs::path>& roots) {
    for (const fs::path& root : roots) {
        const fs::path folder = root / kInstalledContentFolder;
        // With an error code the check returns false instead of throwing, so an unreadable root
        // only moves the search on.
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
        settings.contentBaseUrl = LocalFileUrl(*installed);
        return;
    }
    engine::LogWarning("no content host is set and no installed content was found");
}

}  // namespace pallamore
