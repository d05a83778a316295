// libFuzzer target over the date-time service's reply: any body gives a time or nothing, never
// a crash, and a time it gives is a real calendar date.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/managers/date_time_service.hpp"
#include "engine/system/log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::SetLogSink([](engine::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto time = pallamore::ParseDateTimeReply(body);
    if (time) {
        const std::string text = time->ToText();
        const auto back = engine::LocalDateTime::Parse(text);
        if (!back || *back != *time) {
            std::fprintf(stderr, "date-time reply: \"%s\" does not read back\n", text.c_str());
            std::abort();
        }
    }
    return 0;
}
