#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/status.hpp"
#include "data/records/records.hpp"

// The record codec: every record of the data model to and from the binary wire format that the
// game-data document, the string tables and the player save are stored in. A blob is one bare
// message: no length prefix, no type key, no trailer.
//
// Reading never throws and never reads past the input; a failed read gives an error text and no
// record. Writing fails only on an enumeration value that is no member of its enumeration.

namespace pallamore {

// The codec object; it holds nothing between calls (a new one for each read or write is fine,
// and one object may be used for many calls, also from several threads).
class Serializer {
  public:
    // Appends the encoding of `value` to `dest`. On failure `dest` is left as it was.
    template <RecordType R>
    Status Serialize(std::vector<std::uint8_t>& dest, const R& value) const;

    // Reads `source` to its end as one message of type R into a newly constructed record.
    template <RecordType R>
    Expected<R> Deserialize(std::span<const std::uint8_t> source) const;

    // Reads `source` to its end and merges it into `value`: scalars replaced, lists appended,
    // nested records merged, unknown fields appended. On failure `value` is left as it was.
    template <RecordType R>
    Status Deserialize(std::span<const std::uint8_t> source, R& value) const;

    // An enumeration on its own: a message of one field (number 1, varint), after the same
    // member check as a field on writing and the same range check on reading.
    template <ModelEnum E>
    Status SerializeEnum(std::vector<std::uint8_t>& dest, E value) const;
    template <ModelEnum E>
    Expected<E> DeserializeEnum(std::span<const std::uint8_t> source) const;
};

// Shorthands over Serializer.
template <RecordType R>
Expected<std::vector<std::uint8_t>> EncodeRecord(const R& value) {
    std::vector<std::uint8_t> bytes;
    Status status = Serializer().Serialize(bytes, value);
    if (!status) {
        return Expected<std::vector<std::uint8_t>>::Failure(status.Error());
    }
    return bytes;
}

template <RecordType R>
Expected<R> DecodeRecord(std::span<const std::uint8_t> source) {
    return Serializer().Deserialize<R>(source);
}

// Every record type, as X(R) for each (the codec's compiled instances are declared and made
// from this list).
#define PALLAMORE_FOR_EACH_RECORD_TYPE(X) \
    X(MsgAchievement)                     \
    X(MsgChef)                            \
    X(MsgChefGrade)                       \
    X(MsgChefSales)                       \
    X(MsgChefStat)                        \
    X(MsgFacebookFriend)                  \
    X(MsgFloor)                           \
    X(MsgFood)                            \
    X(MsgFoodUpgrade)                     \
    X(MsgGameData)                        \
    X(MsgGameForbiddenString)             \
    X(MsgGameString)                      \
    X(MsgGuest)                           \
    X(MsgLocalizedString)                 \
    X(MsgNickName)                        \
    X(MsgPrice)                           \
    X(MsgQuest)                           \
    X(MsgRegion)                          \
    X(MsgResearch)                        \
    X(MsgResource)                        \
    X(MsgSetting)                         \
    X(MsgShopItem)                        \
    X(MsgSkill)                           \
    X(MsgSkillUpgrade)                    \
    X(MsgStore)                           \
    X(MsgStoreUpgrade)                    \
    X(MsgTip)                             \
    X(MsgUid)                             \
    X(MsgUidAmountAndProb)                \
    X(MsgUidAndAmount)                    \
    X(MsgUidAndLevel)                     \
    X(MsgUidAndProb)                      \
    X(MsgUidLevelAndProb)                 \
    X(MsgUser)                            \
    X(MsgUserChef)                        \
    X(MsgUserFood)                        \
    X(MsgUserNickName)                    \
    X(MsgUserQuest)                       \
    X(MsgUserRegion)                      \
    X(MsgUserResearch)                    \
    X(MsgUserSkill)                       \
    X(MsgUserStore)                       \
    X(MultipleResponse)                   \
    X(Request)                            \
    X(ReqUserLogin)                       \
    X(Response)                           \
    X(RspUserLogin)                       \
    X(Ticket)

// The codec is compiled once for every record type (data/codec/serializer_*.cpp).
#define PALLAMORE_DECLARE_CODEC(R)                                                               \
    extern template Status Serializer::Serialize<R>(std::vector<std::uint8_t>&, const R&) const; \
    extern template Expected<R> Serializer::Deserialize<R>(std::span<const std::uint8_t>) const; \
    extern template Status Serializer::Deserialize<R>(std::span<const std::uint8_t>, R&) const;
PALLAMORE_FOR_EACH_RECORD_TYPE(PALLAMORE_DECLARE_CODEC)
#undef PALLAMORE_DECLARE_CODEC

#define PALLAMORE_DECLARE_ENUM_CODEC(E)                                                       \
    extern template Status Serializer::SerializeEnum<E>(std::vector<std::uint8_t>&, E) const; \
    extern template Expected<E> Serializer::DeserializeEnum<E>(std::span<const std::uint8_t>) const;
PALLAMORE_DECLARE_ENUM_CODEC(FoodType)
PALLAMORE_DECLARE_ENUM_CODEC(MsgAchievement::AchievementType)
PALLAMORE_DECLARE_ENUM_CODEC(MsgChef::ChefSkill)
PALLAMORE_DECLARE_ENUM_CODEC(MsgQuest::QuestType)
PALLAMORE_DECLARE_ENUM_CODEC(MsgQuest::RewardType)
PALLAMORE_DECLARE_ENUM_CODEC(MsgResearch::BonusType)
PALLAMORE_DECLARE_ENUM_CODEC(MsgSetting::DataType)
PALLAMORE_DECLARE_ENUM_CODEC(MsgShopItem::ShopItemType)
PALLAMORE_DECLARE_ENUM_CODEC(PriceType)
PALLAMORE_DECLARE_ENUM_CODEC(ProtocolVersion)
PALLAMORE_DECLARE_ENUM_CODEC(Result)
PALLAMORE_DECLARE_ENUM_CODEC(SkillType)
PALLAMORE_DECLARE_ENUM_CODEC(SpecialUid)
#undef PALLAMORE_DECLARE_ENUM_CODEC

}  // namespace pallamore
