// The readers of the social network's answers take any text: a friends list or a share answer
// that is not what they expect must end as "no friends"/"not posted", never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "online/social/facebook_manager.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto entries = pallamore::FacebookManager::ParseFriends(text);
    if (entries) {
        for (const auto& entry : *entries) {
            if (entry.name.size() > text.size() || entry.pictureUrl.size() > text.size())
                __builtin_trap();
        }
    }
    (void)pallamore::FacebookManager::IsPosted(pallamore::SocialShareResult{"", text, false});
    return 0;
}
