#include "core/player/friend_photo.hpp"

#include <optional>

#include "data/records/user_records.hpp"

namespace pallamore {

std::shared_ptr<const engine::Image> LoadFriendPhoto(const MsgFacebookFriend& fbFriend) {
    if (fbFriend.photoPath.IsNullOrEmpty()) {
        return nullptr;
    }
    // A missing, empty or unreadable file fails to decode.
    std::optional<engine::Image> image = engine::Image::LoadFile(fbFriend.photoPath.Str());
    if (!image) {
        return nullptr;
    }
    return std::make_shared<const engine::Image>(std::move(*image));
}

}  // namespace pallamore
