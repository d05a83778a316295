#pragma once

#include <cstdint>
#include <optional>

#include "data/records/records.hpp"

namespace pallamore::Utils {

// A base price scaled by a factor as a two-word price of the same currency: below 10^16 all in
// the lower word; above, the upper word counts units of 10^16 and the lower word keeps what
// precision a double has left. The base's upper word is not read. Values beyond what the words
// can hold saturate (never wrap); a negative or not-a-number product gives 0.
MsgPrice GetPriceConverted(const MsgPrice& basePrice, double multiplier);

// A double, floored, as an unsigned word: 0 for negative or NaN, the largest word when too big.
std::uint64_t FloorToWord(double value);

// Adds b to a, staying at the largest word instead of wrapping.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b);

// Adds a two-word amount to two-word gold and carries every full 10^16 of the lower word into
// the upper word; the upper word saturates.
void AddGold(std::uint64_t& lower, std::uint64_t& upper, std::uint64_t addLower,
             std::uint64_t addUpper);

// Two-word gold: the lower word and the upper word counting units of 10^16.
struct GoldWords {
    std::uint64_t lower = 0;
    std::uint64_t upper = 0;
};

// Two-word gold less a two-word price, or nothing when the wallet is short. A lower word too
// small for the price borrows as many upper units as the shortfall needs, as far as the upper
// word reaches; the result's lower word then stays below 10^16 plus what it held before.
std::optional<GoldWords> SubtractGold(std::uint64_t lower, std::uint64_t upper,
                                      std::uint64_t priceLower, std::uint64_t priceUpper);

}  // namespace pallamore::Utils
