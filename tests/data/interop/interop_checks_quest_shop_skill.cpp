// The checks of the quest, research, shop and skill tables' records.

#include "tests/data/interop/interop_checks_impl.hpp"

namespace pallamore::interop {

PALLAMORE_INSTANTIATE_INTEROP_CHECKS(MsgQuest)
PALLAMORE_INSTANTIATE_INTEROP_CHECKS(MsgAchievement)
PALLAMORE_INSTANTIATE_INTEROP_CHECKS(MsgNickName)
PALLAMORE_INSTANTIATE_INTEROP_CHECKS(MsgResearch)
PALLAMORE_INSTANTIATE_INTEROP_CHECKS(MsgShopItem)
PALLAMORE_INSTANTIATE_INTEROP_CHECKS(MsgSkill)
PALLAMORE_INSTANTIATE_INTEROP_CHECKS(MsgSkillUpgrade)

}  // namespace pallamore::interop
