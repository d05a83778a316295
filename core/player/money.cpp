/*
 * Handles gold amounts as two unsigned words, the lower in plain gold and the upper counting units
 * of 10^16. Sums and converted doubles stop at the largest word instead of wrapping, so a huge
 * balance cannot turn into a small one. Price scaling passes its doubles through FloorToWord, and
 * AddGold builds its upper word with SaturatingAdd. SubtractGold changes nothing itself, so the
 * caller has to store the words it returns.
 */
#include "core/player/money.hpp"

#include <cmath>
#include <limits>

#include "core/gamedata/constants.hpp"
#include "core/format/number_format.hpp"
#include "engine/system/log.hpp"

namespace pallamore::Utils {

std::uint64_t FloorToWord(double value) {
    // The test is negated because NaN compares false with everything; value <= 0.0 would let it
    // through to the cast.
    if (!(value > 0.0)) {
        return 0;  // negative, zero or NaN
    }
    const double f = std::floor(value);
    // 2^64 as a double; anything at or above it saturates.
    if (f >= 18446744073709551616.0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(f);
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t sum = a + b;
    // An unsigned sum that wrapped is smaller than either operand.
    return sum < a ? std::numeric_limits<std::uint64_t>::max() : sum;
}

void AddGold(std::uint64_t& lower, std::uint64_t& upper, std::uint64_t addLower,
             std::uint64_t addUpper) {
    constexpr std::uint64_t unit = Constants::GoldUnitConvertThreshold;
    // Normalise both parts first so that the lower sum cannot wrap.
    upper = SaturatingAdd(upper, SaturatingAdd(lower / unit, addLower / unit));
    upper = SaturatingAdd(upper, addUpper);
    std::uint64_t rest = lower % unit + addLower % unit;
    // Both remainders are below one unit, so one carry is enough: 7*10^15 plus 5*10^15 leaves
    // 2*10^15 and adds 1 to the upper word.
    if (rest >= unit) {
        rest -= unit;
        upper = SaturatingAdd(upper, 1);
    }
    lower = rest;
}

std::optional<GoldWords> SubtractGold(std::uint64_t lower, std::uint64_t upper,
                                      std::uint64_t priceLower, std::uint64_t priceUpper) {
    constexpr std::uint64_t unit = Constants::GoldUnitConvertThreshold;
    if (upper < priceUpper) {
        return std::nullopt;
    }
    const std::uint64_t upperLeft = upper - priceUpper;
    if (lower >= priceLower) {
        return GoldWords{lower - priceLower, upperLeft};
    }
    // Borrow ceil(shortfall / 10^16) upper units; the lower word keeps what they leave over.
    const std::uint64_t shortfall = priceLower - lower;
    // A shortfall of 3 borrows one unit and leaves 10^16 - 3; a shortfall of exactly 10^16 borrows
    // one unit and leaves 0.
    const std::uint64_t remainder = shortfall % unit;
    const std::uint64_t borrowed = shortfall / unit + (remainder != 0 ? 1 : 0);
    if (upperLeft < borrowed) {
        return std::nullopt;
    }
    return GoldWords{remainder != 0 ? unit - remainder : 0, upperLeft - borrowed};
}

MsgPrice GetPriceConverted(const MsgPrice& basePrice, double multiplier) {
    constexpr std::uint64_t unit = Constants::GoldUnitConvertThreshold;
    MsgPrice result;
    result.type = basePrice.type;
    const double v = static_cast<double>(basePrice.price) * multiplier;
    const std::uint64_t whole = FloorToWord(v);
    if (whole < unit) {
        result.price_upper = 0;
        result.price = whole;
        return result;
    }
    // Counted in units, 3*10^16 at a multiplier of 0.5 gives 1.5: upper word 1, lower word
    // 5*10^15.
    const double u = static_cast<double>(basePrice.price) / static_cast<double>(unit) * multiplier;
    result.price_upper = FloorToWord(u);
    // An infinite u makes this NaN, which becomes a lower word of 0.
    const double fraction = u - std::floor(u);
    result.price = std::min(FloorToWord(fraction * static_cast<double>(unit)), unit - 1);
    engine::LogDebug("Price : " + FormatGrouped(basePrice.price) +
                     " / Multiplier : " + std::to_string(multiplier));
    engine::LogDebug("New Price / " + std::to_string(result.price_upper) + " / " +
                     FormatGrouped(result.price));
    return result;
}

}  // namespace pallamore::Utils
