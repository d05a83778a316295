#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pallamore {

// The unit words "str.unit.1" to "str.unit.4" as the string table gives them. In the Korean
// layout they stand for 10^4, 10^8, 10^12 and 10^16; elsewhere for thousands, millions, billions
// and upper gold units (10^16).
struct UnitWords {
    std::array<std::string, 4> unit;  // unit[0] is "str.unit.1"
    const std::string& operator[](std::size_t i) const { return unit[i]; }
};

// Which number layout the device's system language asks for.
enum class NumberLayout { Western, Korean };

namespace Utils {

// The program-wide diagnostic call: it does nothing, whatever it is given.
inline void Log(std::string_view /*text*/) {}

// "{0:#,###}": digits grouped in threes with ",", no leading zeros; 0 gives "".
std::string FormatGrouped(std::uint64_t value);
// The same for a floating value, rounded half away from zero to a whole number first. A value
// is formatted from its decimal form: 15 significant digits for a double, 7 for a float (so the
// float 1.05f, stored as 1.04999995, shows as 1.05 and rounds to 1.1).
std::string FormatGrouped(double value);
std::string FormatGrouped(float value);
// "{0:#,###.#}": grouped, at most one decimal digit (rounded half away from zero), the decimal
// point left out when that digit is 0.
std::string FormatGroupedOneDecimal(double value);
std::string FormatGroupedOneDecimal(float value);
// "{0:0.0}": at least one integer digit, exactly one decimal digit, no grouping.
std::string FormatFixedOneDecimal(double value);
std::string FormatFixedOneDecimal(float value);

// Exact number of decimal digits of a positive whole value (0 has 0 digits).
int DecimalDigits(std::uint64_t value);

// The digit count of a positive value as the number texts measure it: floor of the logarithm,
// taken in double and rounded to float, plus 1. Values just below a power of ten count one
// digit more (9,999,999 counts as 8).
int FloatLogDigits(float x);

// A count grouped in thousands, shortened with a unit word when it has more than `maxDigit`
// digits (FloatLogDigits): divided in float by 1,000 (10,000 in the Korean layout) one to four
// times until the quotient fits. `roundUp` true shows no decimals, false one decimal when it is not 0.
std::string ConvertToStringWithComma(std::uint64_t val, std::int32_t maxDigit, bool roundUp,
                                     const UnitWords& units, NumberLayout layout);

// The HUD's gold counter text for two-word gold (upper x 10^16 + gold).
std::string ConvertUserGoldToString(std::uint64_t upperGold, std::uint64_t gold,
                                    const UnitWords& units, NumberLayout layout);

// A two-word amount as a decimal number of upper units with "str.unit.4", e.g. "2.5" + unit.
std::string ConvertToStringWithUpperGold(std::uint64_t price, std::uint64_t priceUpper,
                                         const UnitWords& units);

// Analytics texts: booleans "True"/"False"; a float from its seven significant digits in plain
// decimal, never with an exponent, trailing zeros dropped (0.15f x 100 gives "15", 1234567.9f
// "1234568", 12345678 "12345680", 0.0001234f "0.0001234"). The screens write the floats they
// show (percents, durations, guest rates) the same way.
std::string BoolText(bool value);
std::string FloatText(float value);

}  // namespace Utils
}  // namespace pallamore
