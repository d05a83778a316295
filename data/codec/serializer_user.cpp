// The player's record (the save).

#include "data/codec/serializer_templates.hpp"

namespace pallamore {

PALLAMORE_INSTANTIATE_CODEC(MsgUser)

}  // namespace pallamore
