/*
 * Holds the player save as plain data, with no behaviour beyond equality. Each record pairs
 * default-initialised members with a static Fields() table that ties a field number and a text
 * name to a member pointer and a wire kind, so generic code can walk the tuple without knowing the
 * struct. MsgUser is the root, and its vectors own the other records by value. A new member needs
 * its own entry in Fields(), because that table is what links a member to its number.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "data/records/enums.hpp"
#include "data/records/field_def.hpp"

// The player save record and its items.

namespace pallamore {

// A dish the player has learned.
struct MsgUserFood final : ExtensibleRecord {
    // Declaring a constructor stops the struct from being an aggregate, so MsgUserFood{1, 2} does
    // not compile: create an empty record, then assign its members. The other records follow the
    // same pattern.
    MsgUserFood() {}
    std::uint32_t uid = 0;
    std::uint32_t lev = 0;

    static constexpr std::string_view kTypeName = "MsgUserFood";
    static constexpr int kTypeKey = 43;

    static constexpr auto Fields() {
        using R = MsgUserFood;
        using enum Wire;
        using enum Rule;
        // Fixed32 takes four bytes whatever the value, while a protobuf Varint grows with it: 5
        // takes one byte and 300 takes two. Changing a number or a wire kind changes the stored
        // format, so saves already written would no longer match.
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "lev", &R::lev, Varint),
        };
    }

    // The defaulted comparison covers the ExtensibleRecord base as well as the members, so two
    // records with the same uid and lev still differ if their bases differ.
    bool operator==(const MsgUserFood&) const = default;
};

// A hired chef or a chef applicant.
struct MsgUserChef final : ExtensibleRecord {
    MsgUserChef() {}
    std::uint32_t uid = 0;
    std::uint32_t lev = 0;
    std::uint32_t floor = 0;  // 0 = not placed
    std::uint64_t sales_count = 0;
    std::uint32_t stat_price = 0;
    std::uint32_t stat_guest = 0;
    std::uint32_t stat_speed = 0;
    // A float fills exactly four bytes, which is why its entry uses Fixed32 while the integer
    // stats use Varint.
    float stat_type_bonus = 0.0f;
    bool is_facebook_friend = false;
    NullableString facebook_uid{""};
    std::uint64_t cost_min = 0;
    std::uint64_t cost_max = 0;
    std::uint32_t star = 0;  // grade
    // The two upper members have numbers 14 and 15, apart from cost_min and cost_max at 11 and 12.
    // Code that copies or clears costs member by member has to touch all four.
    std::uint64_t cost_min_upper = 0;
    std::uint64_t cost_max_upper = 0;
    std::uint32_t region = 0;

    static constexpr std::string_view kTypeName = "MsgUserChef";
    static constexpr int kTypeKey = 42;

    static constexpr auto Fields() {
        using R = MsgUserChef;
        using enum Wire;
        using enum Rule;
        // The member pointers have different types (integers, float, bool, string), so the entries
        // go in a tuple, not an array, and a caller has to visit them with templates.
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "lev", &R::lev, Varint),
            Field(3, "floor", &R::floor, Varint),
            Field(4, "sales_count", &R::sales_count, Varint),
            Field(5, "stat_price", &R::stat_price, Varint),
            Field(6, "stat_guest", &R::stat_guest, Varint),
            Field(7, "stat_speed", &R::stat_speed, Varint),
            Field(8, "stat_type_bonus", &R::stat_type_bonus, Fixed32),
            Field(9, "is_facebook_friend", &R::is_facebook_friend, Varint),
            Field(10, "facebook_uid", &R::facebook_uid, LengthDelimited),
            Field(11, "cost_min", &R::cost_min, Varint),
            Field(12, "cost_max", &R::cost_max, Varint),
            Field(13, "star", &R::star, Varint),
            Field(14, "cost_min_upper", &R::cost_min_upper, Varint),
            Field(15, "cost_max_upper", &R::cost_max_upper, Varint),
            Field(16, "region", &R::region, Fixed32),
        };
    }

    // The float bonus is compared exactly, with no tolerance, and a NaN there makes a chef unequal
    // even to itself.
    bool operator==(const MsgUserChef&) const = default;
};

// A restaurant the player built. Field number 4 is not used.
struct MsgUserStore final : ExtensibleRecord {
    MsgUserStore() {}
    std::uint32_t uid = 0;
    std::uint32_t lev = 0;
    std::uint32_t floor = 0;
    // The totals are 64-bit and go out as Varint; Fixed32 has room for 32 bits only and could not
    // hold 4,294,967,296 or more.
    std::uint64_t total_sales_count = 0;
    std::uint64_t total_sales_revenue = 0;
    std::uint32_t region = 0;

    static constexpr std::string_view kTypeName = "MsgUserStore";
    static constexpr int kTypeKey = 49;

    static constexpr auto Fields() {
        using R = MsgUserStore;
        using enum Wire;
        using enum Rule;
        // Field numbers are written out, not derived from position: total_sales_count is the
        // fourth entry but has number 5. Code that walks the tuple must use the number in the
        // entry, not its index.
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "lev", &R::lev, Varint),
            Field(3, "floor", &R::floor, Varint),
            Field(5, "total_sales_count", &R::total_sales_count, Varint),
            Field(6, "total_sales_revenue", &R::total_sales_revenue, Varint),
            Field(7, "region", &R::region, Fixed32),
        };
    }

    bool operator==(const MsgUserStore&) const = default;
};

// A skill the player owns.
struct MsgUserSkill final : ExtensibleRecord {
    MsgUserSkill() {}
    std::uint32_t uid = 0;
    std::uint32_t lev = 0;

    static constexpr std::string_view kTypeName = "MsgUserSkill";
    // The members, field numbers and wire kinds equal those of MsgUserFood, so the type name and
    // this key (48 against 43) are what tell the two apart.
    static constexpr int kTypeKey = 48;

    static constexpr auto Fields() {
        using R = MsgUserSkill;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "lev", &R::lev, Varint),
        };
    }

    bool operator==(const MsgUserSkill&) const = default;
};

// Progress of one quest.
struct MsgUserQuest final : ExtensibleRecord {
    MsgUserQuest() {}
    std::uint32_t uid = 0;
    // Only the amount reached is kept. The record has no target and no finished flag, so it cannot
    // tell by itself whether the quest is done.
    std::uint64_t complete_amount = 0;

    static constexpr std::string_view kTypeName = "MsgUserQuest";
    static constexpr int kTypeKey = 45;

    static constexpr auto Fields() {
        using R = MsgUserQuest;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "complete_amount", &R::complete_amount, Varint),
        };
    }

    bool operator==(const MsgUserQuest&) const = default;
};

// A title the player won. Field number 1 is not used.
struct MsgUserNickName final : ExtensibleRecord {
    MsgUserNickName() {}
    std::uint32_t uid = 0;

    static constexpr std::string_view kTypeName = "MsgUserNickName";
    static constexpr int kTypeKey = 44;

    static constexpr auto Fields() {
        using R = MsgUserNickName;
        using enum Wire;
        using enum Rule;
        // The single uid has number 2 here but number 1 in MsgUserResearch and MsgUserRegion, so
        // the three tables are not interchangeable although the structs look alike.
        return std::tuple{
            Field(2, "uid", &R::uid, Fixed32),
        };
    }

    bool operator==(const MsgUserNickName&) const = default;
};

// A completed research.
struct MsgUserResearch final : ExtensibleRecord {
    MsgUserResearch() {}
    // The record has no level or state: being present in MsgUser::researches is the whole
    // information.
    std::uint32_t uid = 0;

    static constexpr std::string_view kTypeName = "MsgUserResearch";
    static constexpr int kTypeKey = 47;

    static constexpr auto Fields() {
        using R = MsgUserResearch;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
        };
    }

    bool operator==(const MsgUserResearch&) const = default;
};

// An unlocked region.
struct MsgUserRegion final : ExtensibleRecord {
    MsgUserRegion() {}
    // There is no locked flag, so a locked region can only show as an entry absent from
    // MsgUser::regions.
    std::uint32_t uid = 0;

    static constexpr std::string_view kTypeName = "MsgUserRegion";
    static constexpr int kTypeKey = 46;

    static constexpr auto Fields() {
        using R = MsgUserRegion;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
        };
    }

    bool operator==(const MsgUserRegion&) const = default;
};

// One saved social-network friend.
struct MsgFacebookFriend final : ExtensibleRecord {
    MsgFacebookFriend() {}
    NullableString name{""};
    NullableString photoPath{""};
    // Text, unlike the 32-bit uid of the MsgUser... item records. With the pattern shown, a value
    // of 12 gives "fb_12".
    NullableString uid{""};  // local id "fb_{0}"

    static constexpr std::string_view kTypeName = "MsgFacebookFriend";
    static constexpr int kTypeKey = 8;

    static constexpr auto Fields() {
        using R = MsgFacebookFriend;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "name", &R::name, LengthDelimited),
            Field(2, "photoPath", &R::photoPath, LengthDelimited),
            Field(3, "uid", &R::uid, LengthDelimited),
        };
    }

    bool operator==(const MsgFacebookFriend&) const = default;
};

// The player save: all progress and the wallet. Field numbers 16 and 17 are not used.
struct MsgUser final : ExtensibleRecord {
    MsgUser() {}
    std::uint64_t user_id = 0;
    NullableString private_key{""};
    NullableString public_key{""};
    NullableString name{""};  // chat name
    std::uint64_t gem = 0;
    // Only part of the balance: once gold_upper (field 37) is not zero, a price check or a
    // subtraction on this member alone gives a wrong answer.
    std::uint64_t gold = 0;  // lower word
    // The lists hold their records by value, so adding an element may move the others and
    // invalidate references to them. Nothing in the record stops two entries from sharing a uid.
    std::vector<MsgUserFood> foods;
    std::vector<MsgUserChef> chefs;
    std::vector<MsgUserStore> stores;
    std::vector<MsgUserSkill> skills;
    std::vector<MsgUserQuest> quests;
    // Plain 32-bit values, not chef records; the entry sends them as Fixed32, as the uid fields
    // are.
    std::vector<std::uint32_t> hired_chefs;
    std::vector<std::string> skill_used_times;  // date-time text per active skill
    // Nothing here ties the length of this list to that of skill_used_times, so check both sizes
    // before indexing them together.
    std::vector<float> skill_cooltime_remains;
    NullableString chef_appear_time{""};
    // Same element type as chefs, so an entry can move between the lists without conversion. No
    // member of the chef record says which list it belongs to.
    std::vector<MsgUserChef> applied_chefs;
    std::vector<std::uint32_t> completed_quest;
    // Runs parallel to stores, so each insert, erase or sort must be done on both. If stores[1] of
    // three is erased, the amount at index 2 has to move to index 1 as well.
    std::vector<std::uint64_t> stored_gold;  // till of stores[i]
    std::uint32_t chef_capacity = 0;
    bool tutorial_finished = false;
    std::uint32_t chef_hire_count = 0;
    bool is_muted = false;
    NullableString last_video_ad_time{""};
    bool recieved_facebook_reward = false;
    std::vector<MsgFacebookFriend> facebook_friends;
    bool facebook_friends_saved = false;
    float playtime = 0.0f;  // seconds played
    std::uint32_t video_ad_click_count = 0;
    std::uint32_t banner_ad_click_count = 0;
    NullableString enter_background_time{""};
    bool cleared_facebook_data = false;
    std::vector<MsgUserNickName> nicknames;
    // Sent as Varint, while MsgUserNickName::uid is Fixed32, so the two differ on the wire even
    // when the numbers are equal.
    std::uint32_t selected_nickname = 0;
    bool refused_localpush = false;
    std::uint64_t gold_upper = 0;
    bool reward_checked_20160324 = false;
    // The index is the only key: element 2 is the count of the third resource. Reordering the game
    // data would attach saved counts to other resources, and a shorter list has to be handled when
    // reading.
    std::vector<std::uint32_t> resources;  // count per game-data resource, by position
    std::vector<MsgUserResearch> researches;
    std::vector<MsgUserRegion> regions;

    static constexpr std::string_view kTypeName = "MsgUser";
    static constexpr int kTypeKey = 41;

    static constexpr auto Fields() {
        using R = MsgUser;
        using enum Wire;
        using enum Rule;
        // For a list of numbers the wire kind describes the elements: hired_chefs is Fixed32,
        // resources is Varint. Strings and nested records are LengthDelimited, since their size
        // varies. The numbers jump from 15 to 18, so the later ones cannot be worked out by
        // counting entries.
        return std::tuple{
            Field(1, "user_id", &R::user_id, Varint),
            Field(2, "private_key", &R::private_key, LengthDelimited),
            Field(3, "public_key", &R::public_key, LengthDelimited),
            Field(4, "name", &R::name, LengthDelimited),
            Field(5, "gem", &R::gem, Varint),
            Field(6, "gold", &R::gold, Varint),
            Field(7, "foods", &R::foods, LengthDelimited),
            Field(8, "chefs", &R::chefs, LengthDelimited),
            Field(9, "stores", &R::stores, LengthDelimited),
            Field(10, "skills", &R::skills, LengthDelimited),
            Field(11, "quests", &R::quests, LengthDelimited),
            Field(12, "hired_chefs", &R::hired_chefs, Fixed32),
            Field(13, "skill_used_times", &R::skill_used_times, LengthDelimited),
            Field(14, "skill_cooltime_remains", &R::skill_cooltime_remains, Fixed32),
            Field(15, "chef_appear_time", &R::chef_appear_time, LengthDelimited),
            Field(18, "applied_chefs", &R::applied_chefs, LengthDelimited),
            Field(19, "completed_quest", &R::completed_quest, Fixed32),
            Field(20, "stored_gold", &R::stored_gold, Varint),
            Field(21, "chef_capacity", &R::chef_capacity, Varint),
            Field(22, "tutorial_finished", &R::tutorial_finished, Varint),
            Field(23, "chef_hire_count", &R::chef_hire_count, Varint),
            Field(24, "is_muted", &R::is_muted, Varint),
            Field(25, "last_video_ad_time", &R::last_video_ad_time, LengthDelimited),
            Field(26, "recieved_facebook_reward", &R::recieved_facebook_reward, Varint),
            Field(27, "facebook_friends", &R::facebook_friends, LengthDelimited),
            Field(28, "facebook_friends_saved", &R::facebook_friends_saved, Varint),
            Field(29, "playtime", &R::playtime, Fixed32),
            Field(30, "video_ad_click_count", &R::video_ad_click_count, Varint),
            Field(31, "banner_ad_click_count", &R::banner_ad_click_count, Varint),
            Field(32, "enter_background_time", &R::enter_background_time, LengthDelimited),
            Field(33, "cleared_facebook_data", &R::cleared_facebook_data, Varint),
            Field(34, "nicknames", &R::nicknames, LengthDelimited),
            Field(35, "selected_nickname", &R::selected_nickname, Varint),
            Field(36, "refused_localpush", &R::refused_localpush, Varint),
            Field(37, "gold_upper", &R::gold_upper, Varint),
            Field(38, "reward_checked_20160324", &R::reward_checked_20160324, Varint),
            Field(39, "resources", &R::resources, Varint),
            Field(40, "researches", &R::researches, LengthDelimited),
            Field(41, "regions", &R::regions, LengthDelimited),
        };
    }

    // Vectors are equal only with the same length and the same elements in the same order, so two
    // saves with the same foods in a different order compare as different. The cost grows with the
    // size of the lists.
    bool operator==(const MsgUser&) const = default;
};

}  // namespace pallamore
