// The records of the quest, research, shop and skill tables.

#include "data/codec/serializer_templates.hpp"

namespace pallamore {

PALLAMORE_INSTANTIATE_CODEC(MsgQuest)
PALLAMORE_INSTANTIATE_CODEC(MsgAchievement)
PALLAMORE_INSTANTIATE_CODEC(MsgNickName)
PALLAMORE_INSTANTIATE_CODEC(MsgResearch)
PALLAMORE_INSTANTIATE_CODEC(MsgShopItem)
PALLAMORE_INSTANTIATE_CODEC(MsgSkill)
PALLAMORE_INSTANTIATE_CODEC(MsgSkillUpgrade)

}  // namespace pallamore
