/*
 * Joins the number formatters, which take their unit words and layout as arguments, to the running
 * game: the words come from the string table and the layout from the system language. Prices go
 * through these shorter overloads and may then be set into a currency text by the placeholder
 * formatter. Values that need no unit words are answered first, so they do not touch the string
 * table.
 */
#include "core/gamedata/text_format.hpp"

#include "core/gamedata/string_table.hpp"
#include "data/records/text_keys.hpp"
#include "engine/system/platform_info.hpp"

namespace pallamore::Utils {

// Uses Get and not GetText, so a string table that cannot load throws StringTableError out of the
// formatters that call this.
UnitWords CurrentUnitWords() {
    return UnitWords{
        {StringTable::Get(text_keys::kStrUnit1), StringTable::Get(text_keys::kStrUnit2),
         StringTable::Get(text_keys::kStrUnit3), StringTable::Get(text_keys::kStrUnit4)}};
}

NumberLayout CurrentNumberLayout() {
    return engine::CurrentSystemLanguage() == engine::SystemLanguage::Korean
               ? NumberLayout::Korean
               : NumberLayout::Western;
}

std::string ConvertToStringWithComma(std::uint64_t val, std::int32_t maxDigit, bool roundUp) {
    if (val == 0) {
        return "0";
    }
    // A number that fits needs neither the unit words nor the layout (the restaurants' tills
    // are formatted every frame while they fill).
    if (FloatLogDigits(static_cast<float>(val)) <= maxDigit) {
        return FormatGrouped(val);
    }
    return ConvertToStringWithComma(val, maxDigit, roundUp, CurrentUnitWords(),
                                    CurrentNumberLayout());
}

std::string ConvertUserGoldToString(std::uint64_t upperGold, std::uint64_t gold) {
    if (upperGold == 0 && gold == 0) {
        return "0";
    }
    return ConvertUserGoldToString(upperGold, gold, CurrentUnitWords(), CurrentNumberLayout());
}

std::string ConvertToStringWithUpperGold(const MsgPrice& price) {
    return ConvertToStringWithUpperGold(price.price, price.price_upper, CurrentUnitWords());
}

std::string ConvertPriceToString(const MsgPrice& price, bool roundUp) {
    // The upper word counts for gold only; for another currency it is ignored and just the lower
    // word is shown.
    if (price.type == PriceType::P_Gold && price.price_upper != 0) {
        return ConvertToStringWithUpperGold(price);
    }
    return ConvertToStringWithComma(price.price, 4, roundUp);
}

std::string ConvertPriceToStringWithCurrency(const MsgPrice& price, bool roundUp) {
    const std::string amount = ConvertPriceToString(price, roundUp);
    switch (price.type) {
        case PriceType::P_Gold:
            return FormatText(StringTable::GetText(text_keys::kStrPriceGold), {amount});
        case PriceType::P_Gem:
            return FormatText(StringTable::GetText(text_keys::kStrPriceGem), {amount});
        default:
            return amount;
    }
}

// One pass from left to right: "{0}/{1}" with "3" and "5" gives "3/5", and "{{0}}" gives "{0}".
// Inserted arguments are not scanned again, so braces inside them stay as they are.
std::string FormatText(std::string_view pattern, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (c == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (c == '{') {
            const auto close = pattern.find('}', i);
            if (close != std::string_view::npos) {
                const auto inner = pattern.substr(i + 1, close - i - 1);
                std::size_t index = 0;
                // Empty braces "{}" are no placeholder and are copied like other text.
                bool digits = !inner.empty();
                for (char d : inner) {
                    if (d < '0' || d > '9') {
                        digits = false;
                        break;
                    }
                    index = index * 10 + static_cast<std::size_t>(d - '0');
                }
                if (digits && index < args.size()) {
                    out += args[index];
                    // Moves to the closing brace; the loop's own step then goes past it.
                    i = close;
                    continue;
                }
            }
        }
        // Also reached by a "{" that opens no usable placeholder. Only the brace is copied here
        // and the rest follows in later rounds, so "{2}" with two arguments stays "{2}".
        out += c;
    }
    return out;
}

}  // namespace pallamore::Utils
