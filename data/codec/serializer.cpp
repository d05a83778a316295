/*
 * Turns records and stand-alone enumeration values into wire-format bytes and back. Each entry
 * point runs the codec inside a try block, so a std::exception and a reported codec error both
 * reach the caller as a failed Status or Expected with a text. Writers collect their output in a
 * WriteContext and hand it to the destination through Finish once the value is complete; readers
 * run one wire::Reader over the source. The explicit instantiations at the end emit the templates,
 * which serializer.hpp declares extern.
 */
#include "data/codec/serializer.hpp"

#include <exception>
#include <new>
#include <string>
#include <utility>

#include "data/codec/record_codec.hpp"
#include "data/codec/wire_format.hpp"

namespace pallamore {

namespace {

// Shared by both Deserialize overloads, so the record may be new or already filled; ReadBody
// changes it in place. After a false return it may be partly read, which is why both callers pass
// a local record and drop it on failure.
template <RecordType R>
bool ReadRoot(std::span<const std::uint8_t> source, R& record, std::string& error) {
    wire::Reader in(source.data(), source.size());
    if (!codec::ReadBody(in, record, 0)) {
        // The reader ends with this function, so its message has to be handed to the caller's
        // string before returning.
        error = in.Error();
        return false;
    }
    return true;
}

// Gives texts such as "reading MsgUser failed: " followed by what(). The string_view is converted
// explicitly because it can't be joined to a std::string with +.
std::string ExceptionText(const char* action, std::string_view type, const std::exception& e) {
    return std::string(action) + " " + std::string(type) + " failed: " + e.what();
}

}  // namespace

template <RecordType R>
Status Serializer::Serialize(std::vector<std::uint8_t>& dest, const R& value) const {
    // Remembered for the catch block: if dest holds 10 bytes and an exception comes while output
    // is being appended, it is cut back to these 10.
    const std::size_t start = dest.size();
    try {
        codec::WriteContext context;
        // A refused value returns before Finish has run, so dest has not been touched and needs no
        // resize on this path.
        if (!codec::WriteBody(context, value)) {
            return Status::Failure(std::move(context.error));
        }
        context.out.Finish(dest);
        return Status::Success();
    } catch (const std::exception& e) {
        dest.resize(start);
        return Status::Failure(ExceptionText("writing", R::kTypeName, e));
    }
}

template <RecordType R>
Expected<R> Serializer::Deserialize(std::span<const std::uint8_t> source) const {
    try {
        R record;
        std::string error;
        if (!ReadRoot(source, record, error)) {
            return Expected<R>::Failure(std::move(error));
        }
        return record;
    } catch (const std::exception& e) {
        return Expected<R>::Failure(ExceptionText("reading", R::kTypeName, e));
    }
}

// Costs a copy of the whole record on each call, in exchange for leaving the caller's record alone
// on failure.
template <RecordType R>
Status Serializer::Deserialize(std::span<const std::uint8_t> source, R& value) const {
    try {
        // Merged into a copy, so that a failed read leaves the caller's record as it was.
        R merged = value;
        std::string error;
        if (!ReadRoot(source, merged, error)) {
            return Status::Failure(std::move(error));
        }
        // The caller's record is first written here, after the entire source has been read.
        value = std::move(merged);
        return Status::Success();
    } catch (const std::exception& e) {
        return Status::Failure(ExceptionText("reading", R::kTypeName, e));
    }
}

template <ModelEnum E>
Status Serializer::SerializeEnum(std::vector<std::uint8_t>& dest, E value) const {
    const std::size_t start = dest.size();
    try {
        codec::WriteContext context;
        // The field number 1 is fixed by the template argument and must match the number
        // DeserializeEnum looks for.
        if (!codec::WriteValue<E, 1, Wire::Varint>(context, value)) {
            return Status::Failure(std::move(context.error));
        }
        context.out.Finish(dest);
        return Status::Success();
    } catch (const std::exception& e) {
        dest.resize(start);
        return Status::Failure(ExceptionText("writing", EnumTraits<E>::kInfo.name, e));
    }
}

// Loops over the fields until the source ends, keeping the latest value of field 1 and passing
// over other fields. An empty source, or one without field 1, yields the enumeration value 0.
template <ModelEnum E>
Expected<E> Serializer::DeserializeEnum(std::span<const std::uint8_t> source) const {
    try {
        wire::Reader in(source.data(), source.size());
        const EnumInfo& info = EnumTraits<E>::kInfo;
        std::int32_t value = 0;
        // CaptureField needs somewhere to put the fields it passes over; an enumeration has no
        // place to keep them, so they are discarded on return.
        std::vector<std::uint8_t> ignored;
        while (!in.AtLimit()) {
            std::uint64_t tag = 0;
            if (!in.ReadVarint(tag)) {
                return Expected<E>::Failure(in.Error());
            }
            // The low three bits are the wire type and the rest is the field number: tag 8 splits
            // into number 1 and type 0, tag 18 into number 2 and type 2.
            const auto number = static_cast<std::uint32_t>(tag >> 3);
            const auto wireType = static_cast<std::uint32_t>(tag & 7);
            // The range test looks at the full 64-bit tag because the cast above can drop high
            // bits: 0x800000008 shifted by 3 is 0x100000001, which is cut to 1 and would pass for
            // the value's field. An end-group tag has no group to close at this level.
            if (tag > 0xFFFFFFFFu || number == 0 || wireType == wire::kEndGroup) {
                in.Fail("invalid field header");
                return Expected<E>::Failure(in.Error());
            }
            if (number != 1) {
                if (!codec::CaptureField(in, ignored, number, wireType)) {
                    return Expected<E>::Failure(in.Error());
                }
                continue;
            }
            std::int32_t raw = 0;
            if (!codec::ReadInteger(in, wireType, raw, number)) {
                return Expected<E>::Failure(in.Error());
            }
            // One unaccepted number fails the whole read, even if an earlier field 1 held an
            // accepted one. The check comes before the assignment, so value holds either the
            // initial 0 or an accepted number.
            if (!info.AcceptOnRead(raw)) {
                return Expected<E>::Failure("No " + std::string(info.qualifiedName) +
                                            " enum is mapped to the wire-value " +
                                            std::to_string(raw));
            }
            // Overwrites rather than stops, so the last occurrence wins: field 1 given as 2 and
            // then as 5 returns 5.
            value = raw;
        }
        return static_cast<E>(value);
    } catch (const std::exception& e) {
        return Expected<E>::Failure(ExceptionText("reading", EnumTraits<E>::kInfo.name, e));
    }
}

#define PALLAMORE_INSTANTIATE_CODEC(R)                                                    \
    template Status Serializer::Serialize<R>(std::vector<std::uint8_t>&, const R&) const; \
    template Expected<R> Serializer::Deserialize<R>(std::span<const std::uint8_t>) const; \
    template Status Serializer::Deserialize<R>(std::span<const std::uint8_t>, R&) const;
// The extern template declarations in serializer.hpp keep including files from instantiating these
// members themselves, so a type named there needs an explicit instantiation to link against.
PALLAMORE_INSTANTIATE_CODEC(MsgAchievement)
PALLAMORE_INSTANTIATE_CODEC(MsgChef)
PALLAMORE_INSTANTIATE_CODEC(MsgChefGrade)
PALLAMORE_INSTANTIATE_CODEC(MsgChefSales)
PALLAMORE_INSTANTIATE_CODEC(MsgChefStat)
PALLAMORE_INSTANTIATE_CODEC(MsgFacebookFriend)
PALLAMORE_INSTANTIATE_CODEC(MsgFloor)
PALLAMORE_INSTANTIATE_CODEC(MsgFood)
PALLAMORE_INSTANTIATE_CODEC(MsgFoodUpgrade)
PALLAMORE_INSTANTIATE_CODEC(MsgGameData)
PALLAMORE_INSTANTIATE_CODEC(MsgGameForbiddenString)
PALLAMORE_INSTANTIATE_CODEC(MsgGameString)
PALLAMORE_INSTANTIATE_CODEC(MsgGuest)
PALLAMORE_INSTANTIATE_CODEC(MsgLocalizedString)
PALLAMORE_INSTANTIATE_CODEC(MsgNickName)
PALLAMORE_INSTANTIATE_CODEC(MsgPrice)
PALLAMORE_INSTANTIATE_CODEC(MsgQuest)
PALLAMORE_INSTANTIATE_CODEC(MsgRegion)
PALLAMORE_INSTANTIATE_CODEC(MsgResearch)
PALLAMORE_INSTANTIATE_CODEC(MsgResource)
PALLAMORE_INSTANTIATE_CODEC(MsgSetting)
PALLAMORE_INSTANTIATE_CODEC(MsgShopItem)
PALLAMORE_INSTANTIATE_CODEC(MsgSkill)
PALLAMORE_INSTANTIATE_CODEC(MsgSkillUpgrade)
PALLAMORE_INSTANTIATE_CODEC(MsgStore)
PALLAMORE_INSTANTIATE_CODEC(MsgStoreUpgrade)
PALLAMORE_INSTANTIATE_CODEC(MsgTip)
PALLAMORE_INSTANTIATE_CODEC(MsgUid)
PALLAMORE_INSTANTIATE_CODEC(MsgUidAmountAndProb)
PALLAMORE_INSTANTIATE_CODEC(MsgUidAndAmount)
PALLAMORE_INSTANTIATE_CODEC(MsgUidAndLevel)
PALLAMORE_INSTANTIATE_CODEC(MsgUidAndProb)
PALLAMORE_INSTANTIATE_CODEC(MsgUidLevelAndProb)
PALLAMORE_INSTANTIATE_CODEC(MsgUser)
PALLAMORE_INSTANTIATE_CODEC(MsgUserChef)
PALLAMORE_INSTANTIATE_CODEC(MsgUserFood)
PALLAMORE_INSTANTIATE_CODEC(MsgUserNickName)
PALLAMORE_INSTANTIATE_CODEC(MsgUserQuest)
PALLAMORE_INSTANTIATE_CODEC(MsgUserRegion)
PALLAMORE_INSTANTIATE_CODEC(MsgUserResearch)
PALLAMORE_INSTANTIATE_CODEC(MsgUserSkill)
PALLAMORE_INSTANTIATE_CODEC(MsgUserStore)
PALLAMORE_INSTANTIATE_CODEC(MultipleResponse)
PALLAMORE_INSTANTIATE_CODEC(ReqUserLogin)
PALLAMORE_INSTANTIATE_CODEC(Request)
PALLAMORE_INSTANTIATE_CODEC(Response)
PALLAMORE_INSTANTIATE_CODEC(RspUserLogin)
PALLAMORE_INSTANTIATE_CODEC(Ticket)
#undef PALLAMORE_INSTANTIATE_CODEC

#define PALLAMORE_INSTANTIATE_ENUM_CODEC(E)                                            \
    template Status Serializer::SerializeEnum<E>(std::vector<std::uint8_t>&, E) const; \
    template Expected<E> Serializer::DeserializeEnum<E>(std::span<const std::uint8_t>) const;
PALLAMORE_INSTANTIATE_ENUM_CODEC(FoodType)
PALLAMORE_INSTANTIATE_ENUM_CODEC(MsgAchievement::AchievementType)
PALLAMORE_INSTANTIATE_ENUM_CODEC(MsgChef::ChefSkill)
PALLAMORE_INSTANTIATE_ENUM_CODEC(MsgQuest::QuestType)
PALLAMORE_INSTANTIATE_ENUM_CODEC(MsgQuest::RewardType)
PALLAMORE_INSTANTIATE_ENUM_CODEC(MsgResearch::BonusType)
PALLAMORE_INSTANTIATE_ENUM_CODEC(MsgSetting::DataType)
PALLAMORE_INSTANTIATE_ENUM_CODEC(MsgShopItem::ShopItemType)
PALLAMORE_INSTANTIATE_ENUM_CODEC(PriceType)
PALLAMORE_INSTANTIATE_ENUM_CODEC(ProtocolVersion)
PALLAMORE_INSTANTIATE_ENUM_CODEC(Result)
PALLAMORE_INSTANTIATE_ENUM_CODEC(SkillType)
PALLAMORE_INSTANTIATE_ENUM_CODEC(SpecialUid)
#undef PALLAMORE_INSTANTIATE_ENUM_CODEC

}  // namespace pallamore
