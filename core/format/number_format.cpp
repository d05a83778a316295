#include "core/format/number_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace pallamore::Utils {
namespace {

std::string Group(std::string digits) {
    if (digits.size() <= 3) {
        return digits;
    }
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

// Whole (already rounded, non-negative) double in plain decimal digits.
std::string WholeDigits(double whole) {
    char buffer[400];
    const int n = std::snprintf(buffer, sizeof(buffer), "%.0f", whole);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace

std::string FormatGrouped(std::uint64_t value) {
    if (value == 0) {
        return {};
    }
    return Group(std::to_string(value));
}

std::string FormatGrouped(double value) {
    const double r = std::round(value);  // half away from zero
    if (r == 0.0 || !std::isfinite(r)) {
        return {};
    }
    const bool negative = r < 0;
    std::string text = Group(WholeDigits(std::fabs(r)));
    return negative ? "-" + text : text;
}

std::string FormatGroupedOneDecimal(double value) {
    const double tenths = std::round(std::fabs(value) * 10.0);
    if (!std::isfinite(tenths) || tenths == 0.0) {
        return {};
    }
    const double whole = std::floor(tenths / 10.0);
    const int digit = static_cast<int>(tenths - whole * 10.0);
    std::string text = whole == 0.0 ? std::string() : Group(WholeDigits(whole));
    if (digit != 0) {
        text += '.';
        text += static_cast<char>('0' + digit);
    }
    return value < 0 ? "-" + text : text;
}

std::string FormatFixedOneDecimal(double value) {
    const double tenths = std::round(value * 10.0);
    const bool negative = tenths < 0;
    const double a = std::fabs(tenths);
    const double whole = std::floor(a / 10.0);
    const int digit = static_cast<int>(a - whole * 10.0);
    std::string text = WholeDigits(whole);
    text += '.';
    text += static_cast<char>('0' + digit);
    return negative ? "-" + text : text;
}

int DecimalDigits(std::uint64_t value) {
    int digits = 0;
    while (value != 0) {
        value /= 10;
        ++digits;
    }
    return digits;
}

std::string ConvertToStringWithComma(std::uint64_t val, std::int32_t maxDigit, bool roundUp,
                                     const UnitWords& units, NumberLayout layout) {
    if (val == 0) {
        return "0";
    }
    // Digit counts are exact (a float logarithm miscounts values such as 9,999,999), and the
    // quotient is kept in double so that the shown number is the one that was measured.
    if (DecimalDigits(val) <= maxDigit) {
        return FormatGrouped(val);
    }
    const double divisor = layout == NumberLayout::Korean ? 10000.0 : 1000.0;
    double v = static_cast<double>(val);
    int i = 0;
    auto shownDigits = [roundUp](double x) {
        const double shown = roundUp ? std::round(x) : std::round(x * 10.0) / 10.0;
        return DecimalDigits(static_cast<std::uint64_t>(std::floor(shown)));
    };
    do {
        ++i;
        v /= divisor;
    } while (i < 4 && shownDigits(v) > maxDigit);
    const std::string& unit = units[static_cast<std::size_t>(i - 1)];
    return (roundUp ? FormatGrouped(v) : FormatGroupedOneDecimal(v)) + unit;
}

namespace {

constexpr std::uint64_t kUnit = 10'000'000'000'000'000ULL;

// Korean lower part: the big group and, when not zero, the small group zero-padded to four
// digits. `leading` receives the big group alone (what follows an upper-unit prefix).
std::string KoreanLower(std::uint64_t gold, const UnitWords& units, std::string* leading) {
    if (gold < 10'000) {
        std::string text = FormatGrouped(gold);
        *leading = text;
        return text;
    }
    std::uint64_t big = 0;
    std::uint64_t small = 0;
    const std::string* bigUnit = nullptr;
    const std::string* smallUnit = nullptr;
    if (gold > 999'999'999'999ULL) {
        big = 1'000'000'000'000ULL;
        small = 100'000'000ULL;
        bigUnit = &units[2];
        smallUnit = &units[1];
    } else if (gold >= 100'000'000ULL) {
        big = 100'000'000ULL;
        small = 10'000ULL;
        bigUnit = &units[1];
        smallUnit = &units[0];
    } else {
        big = 10'000ULL;
        small = 1;
        bigUnit = &units[0];
    }
    const std::uint64_t major = gold / big;
    const std::uint64_t minor = (gold - major * big) / small;
    std::string text = std::to_string(major) + *bigUnit;
    *leading = text;
    if (minor > 0) {
        std::string n = std::to_string(minor);
        if (n.size() < 4) {
            n.insert(0, 4 - n.size(), '0');
        }
        text += n;
        if (smallUnit != nullptr) {
            text += *smallUnit;
        }
    }
    return text;
}

}  // namespace

std::string ConvertUserGoldToString(std::uint64_t upperGold, std::uint64_t gold,
                                    const UnitWords& units, NumberLayout layout) {
    if (upperGold == 0 && gold == 0) {
        return "0";
    }
    if (layout == NumberLayout::Korean) {
        std::string leading;
        std::string lower = KoreanLower(gold, units, &leading);
        if (upperGold == 0) {
            return lower;
        }
        // With upper units shown only the largest group of the lower word follows them.
        return std::to_string(upperGold) + units[3] + leading;
    }
    if (upperGold > 0) {
        const float s =
            static_cast<float>(gold) / static_cast<float>(kUnit) + static_cast<float>(upperGold);
        return FormatFixedOneDecimal(static_cast<double>(s)) + units[3];
    }
    if (gold < 1'000'000ULL) {
        return FormatGrouped(gold);
    }
    if (gold < 1'000'000'000ULL) {
        return FormatGrouped(std::uint64_t{gold / 1'000U}) + units[0];
    }
    if (gold < 1'000'000'000'000ULL) {
        return FormatGrouped(std::uint64_t{gold / 1'000'000U}) + units[1];
    }
    return FormatGrouped(std::uint64_t{gold / 1'000'000'000U}) + units[2];
}

std::string ConvertToStringWithUpperGold(std::uint64_t price, std::uint64_t priceUpper,
                                         const UnitWords& units) {
    const float s =
        static_cast<float>(price) / static_cast<float>(kUnit) + static_cast<float>(priceUpper);
    return FormatFixedOneDecimal(static_cast<double>(s)) + units[3];
}

std::string BoolText(bool value) {
    return value ? "True" : "False";
}

std::string FloatText(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

}  // namespace pallamore::Utils
