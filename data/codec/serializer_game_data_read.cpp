// Reading the game-data document (it holds every table, so it is the largest by far: its reading
// and its writing build side by side).

#include "data/codec/serializer_templates.hpp"

namespace pallamore {

PALLAMORE_INSTANTIATE_CODEC_READ(MsgGameData)

}  // namespace pallamore
