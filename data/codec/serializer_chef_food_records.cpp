// The records of the chef and food tables.

#include "data/codec/serializer_templates.hpp"

namespace pallamore {

PALLAMORE_INSTANTIATE_CODEC(MsgChef)
PALLAMORE_INSTANTIATE_CODEC(MsgChefGrade)
PALLAMORE_INSTANTIATE_CODEC(MsgChefSales)
PALLAMORE_INSTANTIATE_CODEC(MsgChefStat)
PALLAMORE_INSTANTIATE_CODEC(MsgFood)
PALLAMORE_INSTANTIATE_CODEC(MsgFoodUpgrade)
PALLAMORE_INSTANTIATE_CODEC(MsgGuest)
PALLAMORE_INSTANTIATE_CODEC(MsgTip)
PALLAMORE_INSTANTIATE_CODEC(MsgResource)

}  // namespace pallamore
