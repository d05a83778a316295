// The game-data document (it holds every table, so it is the largest by far).

#include "data/codec/serializer_templates.hpp"

namespace pallamore {

PALLAMORE_INSTANTIATE_CODEC(MsgGameData)

}  // namespace pallamore
