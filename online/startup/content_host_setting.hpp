#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pallamore {

// The folder, below a resource root, where the build installs the game's own content host.
inline constexpr const char* kInstalledContentFolder = "ContentHost";

// The installed content host: the first resource root holding "ContentHost/list.json".
std::optional<std::filesystem::path> FindInstalledContent(
    const std::vector<std::filesystem::path>& roots);

// The content host the patcher uses: PALLAMORE_CONTENT_URL, else the host named by
// PALLAMORE_CONTENT_DOMAIN, else the installed content (as a file:// URL) over the engine's
// resource roots. Leaves an explicit setting alone.
void ApplyContentHostSetting();

}  // namespace pallamore
