/*
 * Turns counts, floating values and two-word gold amounts into display text. Floating values go
 * through ToDecimal, which fixes their significant digits, then mostly through RoundDecimal, which
 * rounds those digits as text, so binary rounding errors do not show; whole numbers go straight to
 * Group. The Convert functions choose a scale, format the scaled number with these helpers and
 * append a unit word from the caller's table. Nothing is kept between calls.
 */
#include "core/format/number_format.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

namespace pallamore::Utils {
namespace {

// A comma goes in wherever the number of digits still to write is a multiple of three: "1234567"
// gets one at i = 1 (six left) and at i = 4 (three left). The input must be bare digits, so
// callers add the sign afterwards.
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

// A number as decimal digits rounded to `significant` significant digits: |value| is
// 0.d1d2d3... x 10^point.
struct DecimalForm {
    // Empty for zero, NaN and the infinities, which the rounding below then treats as zero.
    std::string digits;
    int point = 0;
    bool negative = false;
};

// With 7 significant digits, 1234.5 becomes digits "1234500" and point 4, that is 0.1234500 x
// 10^4.
DecimalForm ToDecimal(double value, int significant) {
    DecimalForm form;
    if (value == 0.0 || !std::isfinite(value)) {
        return form;
    }
    form.negative = value < 0;
    char buffer[64];
    // The e format writes one digit before the decimal point, so the precision is one less than
    // the digits wanted. The sign is left out here because form.negative already holds it.
    const int n = std::snprintf(buffer, sizeof(buffer), "%.*e", significant - 1, std::fabs(value));
    const std::string_view text(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    const std::size_t e = text.find('e');
    for (char c : text.substr(0, e)) {
        if (c >= '0' && c <= '9') {
            form.digits += c;
        }
    }
    int exponent = 0;
    // from_chars reads a minus sign but not a plus, so the "+" of an exponent such as "e+03" is
    // skipped.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);
    // printf gives d.ddd x 10^e while DecimalForm has its point before the first digit, hence one
    // more.
    form.point = exponent + 1;
    return form;
}

// The decimal form rounded half away from zero to `decimals` places: the whole part's digits
// (without leading zeros, "" for zero) and exactly `decimals` fraction digits.
std::pair<std::string, std::string> RoundDecimal(const DecimalForm& form, int decimals) {
    // For 1.05f at one decimal the digits are "1050000" and point is 1, so keep is 2: "10" is
    // kept, the next digit 5 rounds it up to "11", and the split gives whole "1" and fraction "1".
    const int keep = form.point + decimals;  // digits before the rounding position
    std::string kept;
    if (keep > 0) {
        kept = form.digits.substr(
            0, static_cast<std::size_t>(std::min<int>(keep, static_cast<int>(form.digits.size()))));
        // Rounding places beyond the stored digits are filled with zeros, so a large number keeps
        // its magnitude.
        kept.append(static_cast<std::size_t>(keep) - kept.size(), '0');
    }
    // A negative keep means that the first digit lies at least one place below the rounding digit,
    // as with 0.04 at no decimals (point -1), so the value rounds to zero. With keep 0 the first
    // digit still decides: 0.5 rounds to 1.
    const std::size_t next = keep < 0 ? form.digits.size() : static_cast<std::size_t>(keep);
    if (keep >= 0 && next < form.digits.size() && form.digits[next] >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') {
            kept[static_cast<std::size_t>(i--)] = '0';
        }
        if (i >= 0) {
            ++kept[static_cast<std::size_t>(i)];
        } else {
            // The carry ran off the front: "99" has become "00" and turns into "100". An empty
            // kept lands here too and becomes "1".
            kept.insert(kept.begin(), '1');
        }
    }
    const std::size_t fractionSize = static_cast<std::size_t>(decimals);
    // Small values have fewer digits than the fraction needs; zeros in front keep the split below
    // within the string.
    if (kept.size() < fractionSize) {
        kept.insert(0, fractionSize - kept.size(), '0');
    }
    std::string whole = kept.substr(0, kept.size() - fractionSize);
    const std::size_t first = whole.find_first_not_of('0');
    whole = first == std::string::npos ? std::string() : whole.substr(first);
    return {whole, kept.substr(kept.size() - fractionSize)};
}

// Significant digits a value is formatted from: 15 for a double, 7 for a float.
constexpr int kDoubleDigits = 15;
// A float is widened to double before formatting; stopping at seven digits hides the extra digits
// that the widening makes visible.
constexpr int kFloatDigits = 7;

std::string Grouped(double value, int significant) {
    const DecimalForm form = ToDecimal(value, significant);
    const auto [whole, fraction] = RoundDecimal(form, 0);
    // Zero is tested after rounding, so -0.4 gives an empty text and not a lone minus sign.
    if (whole.empty()) {
        return {};
    }
    std::string text = form.negative ? "-" : "";
    text += Group(whole);
    return text;
}

// A value below one has no whole part in this layout: 0.5 gives ".5". The sign is added last, once
// it is known that some digit is left to show.
std::string GroupedOneDecimal(double value, int significant) {
    const DecimalForm form = ToDecimal(value, significant);
    const auto [whole, fraction] = RoundDecimal(form, 1);
    std::string text = whole.empty() ? std::string() : Group(whole);
    if (fraction != "0") {
        text += '.' + fraction;
    }
    if (text.empty()) {
        return {};
    }
    return (form.negative ? "-" : "") + text;
}

std::string FixedOneDecimal(double value, int significant) {
    const DecimalForm form = ToDecimal(value, significant);
    const auto [whole, fraction] = RoundDecimal(form, 1);
    // A negative value that rounds to zero loses its sign: -0.04 gives "0.0".
    const bool zero = whole.empty() && fraction == "0";
    return (form.negative && !zero ? "-" : "") + (whole.empty() ? "0" : whole) + "." + fraction;
}

}  // namespace

std::string FormatGrouped(std::uint64_t value) {
    if (value == 0) {
        return {};
    }
    return Group(std::to_string(value));
}

std::string FormatGrouped(double value) {
    return Grouped(value, kDoubleDigits);
}

std::string FormatGrouped(float value) {
    return Grouped(static_cast<double>(value), kFloatDigits);
}

std::string FormatGroupedOneDecimal(double value) {
    return GroupedOneDecimal(value, kDoubleDigits);
}

std::string FormatGroupedOneDecimal(float value) {
    return GroupedOneDecimal(static_cast<double>(value), kFloatDigits);
}

std::string FormatFixedOneDecimal(double value) {
    return FixedOneDecimal(value, kDoubleDigits);
}

std::string FormatFixedOneDecimal(float value) {
    return FixedOneDecimal(static_cast<double>(value), kFloatDigits);
}

int DecimalDigits(std::uint64_t value) {
    int digits = 0;
    while (value != 0) {
        value /= 10;
        ++digits;
    }
    return digits;
}

int FloatLogDigits(float x) {
    // The logarithm is taken in double and rounded to float before adding 1, so 9,999,999
    // counts as 8 digits and 999,999,999 as 10.
    return static_cast<int>(
        std::floor(static_cast<float>(std::log10(static_cast<double>(x))) + 1.0f));
}

// Western example with maxDigit 4: 1,234,567 counts seven digits, one division gives 1234.567,
// which counts four, so the text is "1,235" or "1,234.6" plus the first unit word.
std::string ConvertToStringWithComma(std::uint64_t val, std::int32_t maxDigit, bool roundUp,
                                     const UnitWords& units, NumberLayout layout) {
    if (val == 0) {
        return "0";
    }
    float v = static_cast<float>(val);
    // A number that fits is written from the integer, not from v, so no digit is lost to float
    // precision.
    if (FloatLogDigits(v) <= maxDigit) {
        return FormatGrouped(val);
    }
    const float divisor = layout == NumberLayout::Korean ? 10000.0f : 1000.0f;
    int i = 0;
    do {
        // At least one division has happened when the unit is picked, and the loop ends after
        // four, so i - 1 stays within the four unit words even if the quotient is still too long.
        ++i;
        v /= divisor;
    } while (i < 4 && FloatLogDigits(v) > maxDigit);
    const std::string& unit = units[static_cast<std::size_t>(i - 1)];
    return (roundUp ? FormatGrouped(v) : FormatGroupedOneDecimal(v)) + unit;
}

namespace {

// Lower-word gold in one upper unit; dividing by it turns the lower word into a fraction of an
// upper unit.
constexpr std::uint64_t kUnit = 10'000'000'000'000'000ULL;

// Korean lower part: the big group and, when not zero, the small group zero-padded to four
// digits. `leading` receives the big group alone (what follows an upper-unit prefix).
std::string KoreanLower(std::uint64_t gold, const UnitWords& units, std::string* leading) {
    if (gold < 10'000) {
        std::string text = FormatGrouped(gold);
        *leading = text;
        return text;
    }
    // big is 10^4 times small in each branch, so minor stays below 10,000 and fits four digits.
    // For 123,456,789 big is 10^8 and small 10^4: major is 1, minor is 2345, and the remaining
    // 6,789 is dropped.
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
        // Below 10^8 the small group is plain gold, so it gets no unit word.
        small = 1;
        bigUnit = &units[0];
    }
    const std::uint64_t major = gold / big;
    const std::uint64_t minor = (gold - major * big) / small;
    std::string text = std::to_string(major) + *bigUnit;
    *leading = text;
    if (minor > 0) {
        std::string n = std::to_string(minor);
        // The padding keeps the place value readable: 10,005 gives "1", the unit word, then
        // "0005".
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
        // A lower word of 0 leaves leading empty, so an exact number of upper units shows just
        // that number and its unit.
        std::string leading;
        std::string lower = KoreanLower(gold, units, &leading);
        if (upperGold == 0) {
            return lower;
        }
        // With upper units shown only the largest group of the lower word follows them.
        return std::to_string(upperGold) + units[3] + leading;
    }
    if (upperGold > 0) {
        // The lower word becomes a fraction of an upper unit: 2 upper units and 5 x 10^15 gold
        // give 2.5. The sum is a float, so the text rests on seven significant digits.
        const float s =
            static_cast<float>(gold) / static_cast<float>(kUnit) + static_cast<float>(upperGold);
        return FormatFixedOneDecimal(s) + units[3];
    }
    if (gold < 1'000'000ULL) {
        return FormatGrouped(gold);
    }
    // From here on the integer division cuts off and does not round: 1,234,567 gives "1,234" with
    // the first unit word. Each step starts at 1,000 of its unit, so at least four digits are
    // shown.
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
    // Unlike ConvertUserGoldToString, this uses the upper unit for small amounts too, so zero
    // gives "0.0" and the unit word.
    const float s =
        static_cast<float>(price) / static_cast<float>(kUnit) + static_cast<float>(priceUpper);
    return FormatFixedOneDecimal(s) + units[3];
}

std::string BoolText(bool value) {
    return value ? "True" : "False";
}

std::string FloatText(float value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    // NaN and the infinities are handled above because ToDecimal would turn them into zero.
    const DecimalForm form = ToDecimal(static_cast<double>(value), kFloatDigits);
    std::string digits = form.digits;
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
    }
    if (digits.empty()) {
        return "0";
    }
    const auto count = static_cast<int>(digits.size());
    std::string text = form.negative ? "-" : "";
    // point places the decimal point among the digits: 0 or less puts zeros in front, count or
    // more puts zeros behind, and otherwise it falls inside, so "125" with point 2 gives "12.5".
    if (form.point <= 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-form.point), '0');
        text += digits;
    } else if (form.point >= count) {
        text += digits;
        text.append(static_cast<std::size_t>(form.point - count), '0');
    } else {
        text += digits.substr(0, static_cast<std::size_t>(form.point));
        text += '.';
        text += digits.substr(static_cast<std::size_t>(form.point));
    }
    return text;
}

}  // namespace pallamore::Utils
