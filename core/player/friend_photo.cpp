#include "core/player/friend_photo.hpp"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "data/records/user_records.hpp"

namespace pallamore {

std::shared_ptr<const engine::Image> LoadFriendPhoto(const MsgFacebookFriend& fbFriend) {
    if (fbFriend.photoPath.IsNullOrEmpty()) {
        return nullptr;
    }
    std::ifstream in(fbFriend.photoPath.Str(), std::ios::binary);
    if (!in) {
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        return nullptr;
    }
    auto image = engine::Image::LoadMemory(bytes);
    if (!image) {
        return nullptr;
    }
    return std::make_shared<const engine::Image>(std::move(*image));
}

}  // namespace pallamore
