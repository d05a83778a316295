#pragma once

#include <cstdint>

#include "data/records/user_records.hpp"

namespace pallamore::Utils {

// The gold per second of a player record as a whole number, from the record and the game data
// alone (no scene): every restaurant's dish price with the research, skill and chef factors,
// times its guests per minute over 60. Active skills, tips, chef skills and the critical bonus
// are not part of the estimate. The record need not be the live one.
std::uint64_t CalcualteRevenuePerSec(const MsgUser& userData);

}  // namespace pallamore::Utils
