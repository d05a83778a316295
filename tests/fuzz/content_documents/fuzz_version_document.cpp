// The version document and the list document of a content host: any bytes give a URL or list
// text, or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/network/content_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto url = pallamore::ParseVersionDocument(text);
    if (!url && url.Error().empty()) {
        __builtin_trap();
    }
    auto list = pallamore::ParseListDocument(text);
    if (!list && list.Error().empty()) {
        __builtin_trap();
    }
    return 0;
}
