// The checks of the game-data document.

#include "tests/data/interop/interop_checks_impl.hpp"

namespace pallamore::interop {

PALLAMORE_INSTANTIATE_INTEROP_CHECKS(MsgGameData)

}  // namespace pallamore::interop
