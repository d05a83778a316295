// The records of the store tables.

#include "data/codec/serializer_templates.hpp"

namespace pallamore {

PALLAMORE_INSTANTIATE_CODEC(MsgStore)
PALLAMORE_INSTANTIATE_CODEC(MsgStoreUpgrade)
PALLAMORE_INSTANTIATE_CODEC(MsgFloor)
PALLAMORE_INSTANTIATE_CODEC(MsgRegion)

}  // namespace pallamore
