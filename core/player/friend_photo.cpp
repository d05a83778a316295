#include "core/player/friend_photo.hpp"

#include <optional>

#include "data/records/user_records.hpp"
#include "engine/system/file_system.hpp"

namespace pallamore {

std::shared_ptr<const engine::Image> LoadFriendPhoto(const MsgFacebookFriend& fbFriend) {
    if (fbFriend.photoPath.IsNullOrEmpty()) {
        return nullptr;
    }
    const std::optional<engine::Bytes> bytes = engine::ReadAllBytes(fbFriend.photoPath.Str());
    if (!bytes || bytes->empty()) {
        return nullptr;
    }
    auto image = engine::Image::LoadMemory(*bytes);
    if (!image) {
        return nullptr;
    }
    return std::make_shared<const engine::Image>(std::move(*image));
}

}  // namespace pallamore
