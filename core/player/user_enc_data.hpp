#pragma once

#include <cstdint>

#include "data/records/user_records.hpp"

namespace pallamore {

// The wallet of the live player record: two words of gold (value = GoldUpper x 10^16 + Gold),
// gems, stars and chef slots. Game code reads and changes the amounts here, never in the record;
// SaveUser copies all but Star back into the record. The wallet itself neither carries nor checks.
struct UserEncData {
    std::uint64_t Gold = 0;
    std::uint64_t GoldUpper = 0;
    std::uint64_t Gem = 0;
    std::uint64_t Star = 0;  // never saved; 0 after every start
    std::uint32_t ChefCap = 0;

    UserEncData() = default;
    explicit UserEncData(const MsgUser& user)
        : Gold(user.gold), GoldUpper(user.gold_upper), Gem(user.gem), ChefCap(user.chef_capacity) {}
};

}  // namespace pallamore
