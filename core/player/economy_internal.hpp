#pragma once

// What the economy's files share: price and date-time helpers.

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "core/format/number_format.hpp"
#include "core/gamedata/constants.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/player/money.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/player_ports.hpp"
#include "data/records/text_keys.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/date_time.hpp"
#include "engine/system/log.hpp"
#include "engine/system/preferences.hpp"
#include "engine/system/random.hpp"

namespace pallamore::economy_detail {

inline constexpr std::uint64_t kUnit = Constants::GoldUnitConvertThreshold;

inline std::string FoodTypeName(FoodType type) {
    auto name = EnumTraits<FoodType>::kInfo.MemberName(static_cast<std::int32_t>(type));
    return name ? std::string(*name) : std::to_string(static_cast<std::int32_t>(type));
}

inline MsgPrice GoldPrice(std::uint64_t lower) {
    MsgPrice price;
    price.type = PriceType::P_Gold;
    price.price = lower;
    return price;
}

// A price nobody can pay: what a missing price in the content turns into.
inline MsgPrice UnpayablePrice() {
    MsgPrice price = GoldPrice(UINT64_MAX);
    price.price_upper = UINT64_MAX;
    return price;
}

inline double FloorMultiplier(const MsgFloor* floor) {
    const float weight = floor != nullptr ? floor->weight_build_cost : 0.0f;
    return static_cast<double>(1.0f + weight);
}

// Date-time texts of the record: the fixed text form; a text that does not parse is absent.
inline std::optional<engine::LocalDateTime> ParseStamp(const NullableString& text,
                                                       std::string_view what) {
    if (text.empty()) {
        return std::nullopt;
    }
    auto parsed = engine::LocalDateTime::Parse(text.View());
    if (!parsed) {
        engine::LogWarning(std::string(what) + ": the stored date-time \"" + text.Str() +
                           "\" does not parse; treated as absent");
    }
    return parsed;
}

// Seconds from a local date-time to now (with millisecond precision of now).
inline double SecondsSince(const engine::LocalDateTime& then) {
    const auto& clock = engine::DefaultClock();
    const auto zone = engine::DefaultTimeZone();
    const double nowSeconds = static_cast<double>(clock.UtcUnixMillis()) / 1000.0;
    return nowSeconds - static_cast<double>(zone.ToUnix(then));
}

// The seconds since a stamp of the past; a stamp ahead of now (the clock was set back since it
// was written) counts as just now, so that no wait grows beyond its own length.
inline double ElapsedSince(const engine::LocalDateTime& then) {
    return std::max(0.0, SecondsSince(then));
}

// Raises the level of an owned dish or skill by one, or adds it at level 1 when it is new, and
// returns the new level.
template <class Owned>
inline std::uint32_t RaiseOrLearn(std::vector<Owned>& owned, Owned* entry, std::uint32_t uid) {
    if (entry != nullptr) {
        entry->lev += 1;
        return entry->lev;
    }
    Owned learned;
    learned.uid = uid;
    learned.lev = 1;
    owned.push_back(learned);
    return 1;
}

// The share offer after an economy operation, through the HUD: the message text (`messageKey`)
// with the name and the share reward, the caption (`captionKey`) with the name.
inline void OfferShare(ShareType type, std::string_view messageKey, std::string_view captionKey,
                       const std::string& name) {
    engine::Services().Get<PlayerHudPort>().ShowShareDialog(
        type,
        Utils::FormatText(StringTable::GetText(messageKey),
                          {name, std::to_string(SettingInt("reward_facebook_share"))}),
        Utils::FormatText(StringTable::GetText(captionKey), {name}));
}

}  // namespace pallamore::economy_detail
