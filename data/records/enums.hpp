/*
 * Pairs each enumeration with an EnumTraits specialisation whose kInfo carries its names, type
 * key, accepted range and optional read alias. EnumInfoOf() hands that kInfo out, and the checks
 * and name lookups of EnumInfo run on it without knowing the enumeration's type. The fixed 32-bit
 * underlying type lets a cast produce any number, so a raw value has to pass AcceptOnRead() or
 * IsMember() before it is cast. Enumerators, kMembers and the bounds in kInfo repeat the same
 * facts and have to be edited together.
 */
#pragma once

#include <array>
#include <cstdint>

#include "data/records/enum_info.hpp"

// The enumerations declared at namespace level; the ones nested in a record are declared with it.

namespace pallamore {

// The cuisine type of foods, chefs, restaurants, quest targets and researches; 9 to 35 are
// placeholders and Num_Of_Type counts the members before it.
enum class FoodType : std::int32_t {
    // Zero is a real member here, so a zeroed FoodType means Korean and not "unset".
    Korean = 0,
    American = 1,
    Japanese = 2,
    Italian = 3,
    Dessert = 4,
    Chinese = 5,
    Thai = 6,
    French = 7,
    Mexican = 8,
    // The number in a placeholder's name is five less than its value: Reserved4 is 9 and
    // Reserved30 is 35.
    Reserved4 = 9,
    Reserved5 = 10,
    Reserved6 = 11,
    Reserved7 = 12,
    Reserved8 = 13,
    Reserved9 = 14,
    Reserved10 = 15,
    Reserved11 = 16,
    Reserved12 = 17,
    Reserved13 = 18,
    Reserved14 = 19,
    Reserved15 = 20,
    Reserved16 = 21,
    Reserved17 = 22,
    Reserved18 = 23,
    Reserved19 = 24,
    Reserved20 = 25,
    Reserved21 = 26,
    Reserved22 = 27,
    Reserved23 = 28,
    Reserved24 = 29,
    Reserved25 = 30,
    Reserved26 = 31,
    Reserved27 = 32,
    Reserved28 = 33,
    Reserved29 = 34,
    Reserved30 = 35,
    // An array of this size has slots 0 to 35, so Num_Of_Type itself is not a valid index into it,
    // though it is a member of the enumeration.
    Num_Of_Type = 36,
};

template <>
struct EnumTraits<FoodType> {
    static constexpr std::array<EnumMember, 37> kMembers{{
        {"Korean", 0},       {"American", 1},    {"Japanese", 2},    {"Italian", 3},
        {"Dessert", 4},      {"Chinese", 5},     {"Thai", 6},        {"French", 7},
        {"Mexican", 8},      {"Reserved4", 9},   {"Reserved5", 10},  {"Reserved6", 11},
        {"Reserved7", 12},   {"Reserved8", 13},  {"Reserved9", 14},  {"Reserved10", 15},
        {"Reserved11", 16},  {"Reserved12", 17}, {"Reserved13", 18}, {"Reserved14", 19},
        {"Reserved15", 20},  {"Reserved16", 21}, {"Reserved17", 22}, {"Reserved18", 23},
        {"Reserved19", 24},  {"Reserved20", 25}, {"Reserved21", 26}, {"Reserved22", 27},
        {"Reserved23", 28},  {"Reserved24", 29}, {"Reserved25", 30}, {"Reserved26", 31},
        {"Reserved27", 32},  {"Reserved28", 33}, {"Reserved29", 34}, {"Reserved30", 35},
        {"Num_Of_Type", 36},
    }};
    // The range check takes in the placeholders and the count: 9 and 36 are accepted on reading,
    // 37 is refused. Code that needs a real cuisine has to test for that itself.
    static constexpr EnumInfo kInfo{"FoodType", "Protocol.FoodType", 0, kMembers, true, 0, 36, -1,
                                    -1};
};

// The currency of a price.
enum class PriceType : std::int32_t {
    // Values start at 1, so a zeroed PriceType is not a member and IsMember(0) is false.
    P_Gold = 1,
    P_Gem = 2,
    P_Cash = 3,
    P_Star = 4,
};

template <>
struct EnumTraits<PriceType> {
    static constexpr std::array<EnumMember, 4> kMembers{{
        {"P_Gold", 1},
        {"P_Gem", 2},
        {"P_Cash", 3},
        {"P_Star", 4},
    }};
    static constexpr EnumInfo kInfo{"PriceType", "Protocol.PriceType", 51, kMembers, true, 1, 4, -1,
                                    -1};
};

// The version of the network envelopes; 2 is read as 1.
enum class ProtocolVersion : std::int32_t {
    V_Unknown = 0,
    V_2014032501 = 1,
    // Shares its value with the enumerator before it, so a switch cannot have a case for both.
    V_LATEST = 1,
};

template <>
struct EnumTraits<ProtocolVersion> {
    // Order matters for the two entries of value 1: MemberName(1) returns the first of them.
    // MemberValue("V_LATEST") still gives 1, but turning that back into a name yields the other
    // one.
    static constexpr std::array<EnumMember, 3> kMembers{{
        {"V_Unknown", 0},
        {"V_2014032501", 1},
        {"V_LATEST", 1},
    }};
    // The last two numbers are the read alias: AcceptOnRead() given 2 rewrites it to 1 and returns
    // true, while IsMember(2) stays false because the range is 0 to 1. A 2 therefore does not
    // survive reading.
    static constexpr EnumInfo kInfo{
        "ProtocolVersion", "Protocol.ProtocolVersion", 52, kMembers, true, 0, 1, 2, 1};
};

// The result code of a network response.
enum class Result : std::int32_t {
    // A zeroed Result means success, so code that has not yet received an answer should not take a
    // default value for one.
    ResultOk = 0,
    ErrorUnknown = 1,
    ErrorInvalidProtocolVersion = 2,
    ErrorCountLimit = 10,
    ErrorTimeLimit = 11,
    ErrorInternalServerError = 50,
    ErrorDataInvalid = 60,
    ErrorUserInvalid = 100,
    ErrorUserPasswordInvalid = 101,
    ErrorUserTokenInvalid = 102,
    ErrorUserNickExists = 110,
    ErrorUserNickDenied = 111,
    ErrorUserGemInsufficient = 150,
    ErrorUserGoldInsufficient = 151,
    ErrorUserLevelInsufficient = 152,
    ErrorFriendNotExists = 171,
    ErrorMailAlreadyAccepted = 180,
    ErrorMailInventoryFull = 181,
    ErrorMailBodyTooLong = 182,
    ErrorMailInvalid = 183,
    ErrorMailNotAccepted = 184,
    ErrorMailAlreadyDeleted = 185,
    ErrorUserUnknownPayMethod = 187,
    ErrorItemCountInsufficient = 501,
    ErrorItemInvalid = 502,
    ErrorQuestNotFound = 700,
    ErrorQuestIncomplete = 701,
};

template <>
struct EnumTraits<Result> {
    static constexpr std::array<EnumMember, 27> kMembers{{
        {"ResultOk", 0},
        {"ErrorUnknown", 1},
        {"ErrorInvalidProtocolVersion", 2},
        {"ErrorCountLimit", 10},
        {"ErrorTimeLimit", 11},
        {"ErrorInternalServerError", 50},
        {"ErrorDataInvalid", 60},
        {"ErrorUserInvalid", 100},
        {"ErrorUserPasswordInvalid", 101},
        {"ErrorUserTokenInvalid", 102},
        {"ErrorUserNickExists", 110},
        {"ErrorUserNickDenied", 111},
        {"ErrorUserGemInsufficient", 150},
        {"ErrorUserGoldInsufficient", 151},
        {"ErrorUserLevelInsufficient", 152},
        {"ErrorFriendNotExists", 171},
        {"ErrorMailAlreadyAccepted", 180},
        {"ErrorMailInventoryFull", 181},
        {"ErrorMailBodyTooLong", 182},
        {"ErrorMailInvalid", 183},
        {"ErrorMailNotAccepted", 184},
        {"ErrorMailAlreadyDeleted", 185},
        {"ErrorUserUnknownPayMethod", 187},
        {"ErrorItemCountInsufficient", 501},
        {"ErrorItemInvalid", 502},
        {"ErrorQuestNotFound", 700},
        {"ErrorQuestIncomplete", 701},
    }};
    // The codes have gaps, so contiguous is false and IsMember() scans the table instead of using
    // the bounds: 186 lies between 0 and 701 but is refused. Marking this contiguous would let
    // every number in that span through.
    static constexpr EnumInfo kInfo{"Result", "Protocol.Result", 56, kMembers, false, 0, 701, -1,
                                    -1};
};

// The effect of a skill.
enum class SkillType : std::int32_t {
    // Numbered independently of MsgChef::ChefSkill: speed is 1 here and 5 there, so a cast between
    // the two changes the meaning.
    Instant_Sell = 0,
    Speed_Up = 1,
    Guest_Up = 2,
    Price_Up = 3,
    Hire_Prob_Up = 4,
    Hire_Speed_Up = 5,
    Auto_Collect = 6,
};

template <>
struct EnumTraits<SkillType> {
    static constexpr std::array<EnumMember, 7> kMembers{{
        {"Instant_Sell", 0},
        {"Speed_Up", 1},
        {"Guest_Up", 2},
        {"Price_Up", 3},
        {"Hire_Prob_Up", 4},
        {"Hire_Speed_Up", 5},
        {"Auto_Collect", 6},
    }};
    // A new effect 7 needs an enumerator, a table entry with a larger array count, and 7 as the
    // upper bound; without the last, IsMember(7) stays false although MemberName(7) finds it.
    static constexpr EnumInfo kInfo{"SkillType", "Protocol.SkillType", 58, kMembers, true, 0, 6, -1,
                                    -1};
};

// Two reserved entity uids.
enum class SpecialUid : std::int32_t {
    // Records keep uids as std::uint32_t, and a scoped enumeration does not convert implicitly, so
    // comparing with one takes a cast.
    SU_Gold = 100001,
    SU_Gem = 100004,
};

template <>
struct EnumTraits<SpecialUid> {
    static constexpr std::array<EnumMember, 2> kMembers{{
        {"SU_Gold", 100001},
        {"SU_Gem", 100004},
    }};
    // Not contiguous: 100002 and 100003 lie between the bounds and are refused by the scan, as is
    // 0.
    static constexpr EnumInfo kInfo{
        "SpecialUid", "Protocol.SpecialUid", 59, kMembers, false, 100001, 100004, -1, -1};
};

}  // namespace pallamore
