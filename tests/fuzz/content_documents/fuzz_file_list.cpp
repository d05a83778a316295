// The file list: parsing, the checks and the download list. A list that passes the checks has
// only plain, unique names, and the download list always has one entry per listed file.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "online/content/file_list.hpp"
#include "platform/network/content_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto files = pallamore::ParseFileList(text);
    if (!files) {
        return 0;
    }
    const auto answer = nlohmann::json::parse(pallamore::MakeDownloadList(*files), nullptr, false);
    if (!answer.is_array() || answer.size() != files->size()) {
        __builtin_trap();
    }
    if (pallamore::CheckFileList(*files)) {
        std::set<std::string> names;
        for (const auto& file : *files) {
            if (!file.name || !file.url || !pallamore::IsSafeStoredName(*file.name) ||
                !names.insert(*file.name).second) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
