// Writing the game-data document.

#include "data/codec/serializer_templates.hpp"

namespace pallamore {

PALLAMORE_INSTANTIATE_CODEC_WRITE(MsgGameData)

}  // namespace pallamore
