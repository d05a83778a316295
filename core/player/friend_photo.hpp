#pragma once

#include <memory>

#include "engine/render/image.hpp"

namespace pallamore {

struct MsgFacebookFriend;

// A friend's cached picture (the file at its photoPath); null for an empty path or a missing,
// empty or unreadable file.
std::shared_ptr<const engine::Image> LoadFriendPhoto(const MsgFacebookFriend& fbFriend);

}  // namespace pallamore
