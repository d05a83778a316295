// The checks of the server messages.

#include "tests/data/interop/interop_checks_impl.hpp"

namespace pallamore::interop {

// Instantiates the checks, the random filler and the dump for each type listed here; a type may be
// instantiated like this only once per program.
PALLAMORE_INSTANTIATE_INTEROP_CHECKS(MultipleResponse)
PALLAMORE_INSTANTIATE_INTEROP_CHECKS(ReqUserLogin)
PALLAMORE_INSTANTIATE_INTEROP_CHECKS(Request)
PALLAMORE_INSTANTIATE_INTEROP_CHECKS(Response)
PALLAMORE_INSTANTIATE_INTEROP_CHECKS(RspUserLogin)
PALLAMORE_INSTANTIATE_INTEROP_CHECKS(Ticket)

}  // namespace pallamore::interop
