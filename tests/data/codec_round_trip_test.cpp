/*
 * Fills records with pseudo-random values, writes them, reads them back and checks that values and
 * bytes are unchanged. Populate walks a record through ForEachField, which calls it back for each
 * field, and descends into nested records by way of Record. ExpectRoundTrip then does the write,
 * read and second write. Seeds are fixed, so a failing case comes back with the same values on the
 * next run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "data/codec/field_visitor.hpp"
#include "tests/data/codec_test_support.hpp"

namespace pallamore {
namespace {

// Lets Populate tell lists and optional nested records from plain values at compile time, so that
// each field type compiles only the branch that fits it.
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Fills every field of a record, through the field visitor, with a value other than its default
// (so that a field the codec dropped would come back different), lists with 1 to 3 elements
// and each record with an unknown field.
class Populate {
  public:
    explicit Populate(std::uint64_t seed) : mRandom(seed) {}

    // The unknown field is added after the visit, and nested records pass through here too, so
    // they carry one of their own at each level.
    template <class R>
    void Record(R& record) {
        ForEachField(record, *this);
        std::vector<std::uint8_t>& unknown = *record.GetExtensionObject(true);
        unknown = {0xB8, 0x3E};  // field 1000, varint
        // Clearing the top bit makes this byte the last one of the varint; with the bit set the
        // field would run on past the end of the buffer.
        unknown.push_back(static_cast<std::uint8_t>(mRandom() & 0x7F));
    }

    template <class M>
    void operator()(const FieldInfo& info, M& member) {
        if constexpr (IsVector<M>::value) {
            // At least one element, since an empty list would leave nothing in the output to
            // check.
            member.resize(1 + mRandom() % 3);
            for (auto& element : member) {
                Value(info, element);
            }
        } else if constexpr (IsOptional<M>::value) {
            Record(member.emplace());
        } else {
            Value(info, member);
        }
    }

  private:
    // Picks a value by type. The enum and bool branches must come before the last one, which
    // treats whatever is left as an integer.
    template <class T>
    void Value(const FieldInfo& info, T& value) {
        if constexpr (std::is_base_of_v<ExtensibleRecord, T>) {
            Record(value);
        } else if constexpr (std::is_same_v<T, NullableString> || std::is_same_v<T, std::string>) {
            // One letter repeated 1 to 8 times, so the string is neither null nor empty.
            value = std::string(1 + mRandom() % 8, static_cast<char>('a' + mRandom() % 26));
        } else if constexpr (std::is_enum_v<T>) {
            // any member but the default
            const auto& members = info.enumInfo->members;
            std::int32_t pick = info.enumDefault;
            // Draws again until the pick differs from the default. The size check ends the loop
            // for an enumeration with a single member, where no other pick may exist.
            while (pick == info.enumDefault && members.size() > 1) {
                pick = members[mRandom() % members.size()].value;
            }
            value = static_cast<T>(pick);
        } else if constexpr (std::is_same_v<T, bool>) {
            value = true;
        } else if constexpr (std::is_same_v<T, float>) {
            value = static_cast<float>(mRandom() % 100000) / 7.0f - 7000.0f;
            // A draw of 49000 gives 49000 / 7 - 7000 = 0, which the writer would skip as a
            // default.
            if (value == 0.0f) {
                value = 1.0f;
            }
        } else {
            // Setting the lowest bit keeps the value nonzero even after the cast to a narrower
            // type.
            value = static_cast<T>(mRandom() | 1u);
        }
    }

    std::mt19937_64 mRandom;
};

// The second write is compared as well, because equal records alone would not show a change in the
// order or form of the bytes.
template <class R>
void ExpectRoundTrip(const R& record) {
    Expected<std::vector<std::uint8_t>> bytes = EncodeRecord(record);
    ASSERT_TRUE(bytes) << R::kTypeName << ": " << bytes.Error();
    Expected<R> back = DecodeRecord<R>(*bytes);
    ASSERT_TRUE(back) << R::kTypeName << ": " << back.Error();
    EXPECT_TRUE(*back == record) << R::kTypeName << " changed through a write and a read";
    Expected<std::vector<std::uint8_t>> again = EncodeRecord(*back);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *bytes) << R::kTypeName << " is not written back byte for byte";
}

TEST(CodecRoundTrip, FullyPopulatedPlayerAndGameData) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        Populate populate(seed);
        MsgUser user;
        populate.Record(user);
        ExpectRoundTrip(user);
        MsgGameData data;
        populate.Record(data);
        ExpectRoundTrip(data);
    }
}

TEST(CodecRoundTrip, EveryRecordType) {
    ForEachType(AllRecordTypes{}, [](auto tag) {
        using R = typename decltype(tag)::type;
        // The seed is a constant of the type, so a type's values do not depend on which types were
        // visited before it.
        Populate populate(R::kTypeKey);
        R record;
        populate.Record(record);
        ExpectRoundTrip(record);
        // a new achievement or shop item has type 0, no member: it cannot be written
        if constexpr (!std::is_same_v<R, MsgAchievement> && !std::is_same_v<R, MsgShopItem>) {
            ExpectRoundTrip(R{});
        }
    });
}

}  // namespace
}  // namespace pallamore
