// The checks of the store tables' records.

#include "tests/data/interop/interop_checks_impl.hpp"

namespace pallamore::interop {

PALLAMORE_INSTANTIATE_INTEROP_CHECKS(MsgStore)
PALLAMORE_INSTANTIATE_INTEROP_CHECKS(MsgStoreUpgrade)
PALLAMORE_INSTANTIATE_INTEROP_CHECKS(MsgFloor)
PALLAMORE_INSTANTIATE_INTEROP_CHECKS(MsgRegion)

}  // namespace pallamore::interop
