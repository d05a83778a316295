#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "data/records/enums.hpp"
#include "data/records/field_def.hpp"

// Small value records that other records embed: a price in one currency and uid pairs.

namespace pallamore {

// A cost or an amount in one currency. For P_Gold the amount is two words: price_upper x 10^16 +
// price.
struct MsgPrice final : ExtensibleRecord {
    MsgPrice() {}
    PriceType type = PriceType::P_Gold;  // the currency
    std::uint64_t price = 0;             // the amount; for P_Gold the lower word
    NullableString priceString{""};      // kept and written; read by no game code
    std::uint64_t price_upper = 0;       // for P_Gold the upper word, in units of 10^16

    static constexpr std::string_view kTypeName = "MsgPrice";
    static constexpr int kTypeKey = 18;

    static constexpr auto Fields() {
        using R = MsgPrice;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "type", &R::type, Varint, SkipDefault, PriceType::P_Gold),
            Field(2, "price", &R::price, Varint),
            Field(3, "priceString", &R::priceString, LengthDelimited),
            Field(4, "price_upper", &R::price_upper, Varint),
        };
    }

    bool operator==(const MsgPrice&) const = default;
};

// A uid with a weight for a weighted choice.
struct MsgUidAndProb final : ExtensibleRecord {
    MsgUidAndProb() {}
    std::uint32_t uid = 0;
    float prob = 0.0f;

    static constexpr std::string_view kTypeName = "MsgUidAndProb";
    static constexpr int kTypeKey = 39;

    static constexpr auto Fields() {
        using R = MsgUidAndProb;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "prob", &R::prob, Fixed32),
        };
    }

    bool operator==(const MsgUidAndProb&) const = default;
};

// A requirement that an entity has reached a level.
struct MsgUidAndLevel final : ExtensibleRecord {
    MsgUidAndLevel() {}
    std::uint32_t uid = 0;
    std::uint32_t lev = 0;

    static constexpr std::string_view kTypeName = "MsgUidAndLevel";
    static constexpr int kTypeKey = 38;

    static constexpr auto Fields() {
        using R = MsgUidAndLevel;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "lev", &R::lev, Varint),
        };
    }

    bool operator==(const MsgUidAndLevel&) const = default;
};

// A uid with a count.
struct MsgUidAndAmount final : ExtensibleRecord {
    MsgUidAndAmount() {}
    std::uint32_t uid = 0;
    std::uint32_t amount = 0;

    static constexpr std::string_view kTypeName = "MsgUidAndAmount";
    static constexpr int kTypeKey = 37;

    static constexpr auto Fields() {
        using R = MsgUidAndAmount;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "amount", &R::amount, Varint),
        };
    }

    bool operator==(const MsgUidAndAmount&) const = default;
};

// A uid with a count, a weight and a maximum (used by no game code).
struct MsgUidAmountAndProb final : ExtensibleRecord {
    MsgUidAmountAndProb() {}
    std::uint32_t uid = 0;
    std::uint32_t amount = 0;
    float prob = 0.0f;
    std::uint32_t max = 0;

    static constexpr std::string_view kTypeName = "MsgUidAmountAndProb";
    static constexpr int kTypeKey = 36;

    static constexpr auto Fields() {
        using R = MsgUidAmountAndProb;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "amount", &R::amount, Varint),
            Field(3, "prob", &R::prob, Fixed32),
            Field(4, "max", &R::max, Varint),
        };
    }

    bool operator==(const MsgUidAmountAndProb&) const = default;
};

// A uid with a level and a weight (used by no game code).
struct MsgUidLevelAndProb final : ExtensibleRecord {
    MsgUidLevelAndProb() {}
    std::uint32_t uid = 0;
    std::uint32_t lev = 0;
    float prob = 0.0f;

    static constexpr std::string_view kTypeName = "MsgUidLevelAndProb";
    static constexpr int kTypeKey = 40;

    static constexpr auto Fields() {
        using R = MsgUidLevelAndProb;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "lev", &R::lev, Varint),
            Field(3, "prob", &R::prob, Fixed32),
        };
    }

    bool operator==(const MsgUidLevelAndProb&) const = default;
};

}  // namespace pallamore
