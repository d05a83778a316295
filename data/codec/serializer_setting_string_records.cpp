// The records of the setting table, the shared small records and the string tables.

#include "data/codec/serializer_templates.hpp"

namespace pallamore {

PALLAMORE_INSTANTIATE_CODEC(MsgUid)
PALLAMORE_INSTANTIATE_CODEC(MsgSetting)
PALLAMORE_INSTANTIATE_CODEC(MsgPrice)
PALLAMORE_INSTANTIATE_CODEC(MsgUidAndProb)
PALLAMORE_INSTANTIATE_CODEC(MsgUidAndLevel)
PALLAMORE_INSTANTIATE_CODEC(MsgUidAndAmount)
PALLAMORE_INSTANTIATE_CODEC(MsgUidAmountAndProb)
PALLAMORE_INSTANTIATE_CODEC(MsgUidLevelAndProb)
PALLAMORE_INSTANTIATE_CODEC(MsgLocalizedString)
PALLAMORE_INSTANTIATE_CODEC(MsgGameString)
PALLAMORE_INSTANTIATE_CODEC(MsgGameForbiddenString)

}  // namespace pallamore
