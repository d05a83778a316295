#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/format/number_format.hpp"
#include "data/records/shared_records.hpp"

namespace pallamore::Utils {

// The unit words "str.unit.1" to "str.unit.4" of the string table.
UnitWords CurrentUnitWords();
// Korean layout exactly when the system language is Korean.
NumberLayout CurrentNumberLayout();

std::string ConvertToStringWithComma(std::uint64_t val, std::int32_t maxDigit, bool roundUp);
std::string ConvertUserGoldToString(std::uint64_t upperGold, std::uint64_t gold);
std::string ConvertToStringWithUpperGold(const MsgPrice& price);
// A price as the screens show it: a gold price whose upper word is not 0 in upper units,
// otherwise the lower word (or the amount of another currency) with at most four digits.
std::string ConvertPriceToString(const MsgPrice& price, bool roundUp);
// The same with its currency ("800 gems", "100M gold"), where a message names what is paid.
std::string ConvertPriceToStringWithCurrency(const MsgPrice& price, bool roundUp);

// Composite formatting of the string-table texts: "{0}", "{1}"... replaced by the arguments,
// "{{" and "}}" give braces; a placeholder without an argument is kept as it stands.
std::string FormatText(std::string_view pattern, const std::vector<std::string>& args);

}  // namespace pallamore::Utils
