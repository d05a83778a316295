// The records inside the player's record.

#include "data/codec/serializer_templates.hpp"

namespace pallamore {

// The bodies emitted here are the ones other files call when these records are nested, unless
// kReadInline or kWriteInline has them compiled in place.
PALLAMORE_INSTANTIATE_CODEC(MsgUserChef)
PALLAMORE_INSTANTIATE_CODEC(MsgUserFood)
PALLAMORE_INSTANTIATE_CODEC(MsgUserNickName)
PALLAMORE_INSTANTIATE_CODEC(MsgUserQuest)
PALLAMORE_INSTANTIATE_CODEC(MsgUserRegion)
PALLAMORE_INSTANTIATE_CODEC(MsgUserResearch)
PALLAMORE_INSTANTIATE_CODEC(MsgUserSkill)
PALLAMORE_INSTANTIATE_CODEC(MsgUserStore)
PALLAMORE_INSTANTIATE_CODEC(MsgFacebookFriend)

}  // namespace pallamore
