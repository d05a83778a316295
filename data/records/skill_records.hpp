/*
 * Models a skill as one record that owns a list of level records, each with its own price,
 * strength and running time. Fields() in both structs ties the members to numbered wire fields.
 * The nested levels go through MsgSkill's upgrade_list entry, so a level has no link back to its
 * skill and is reached through it.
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
#include "data/records/shared_records.hpp"

// Game-data records of skills and their levels.

namespace pallamore {

// One level of a skill, an element of MsgSkill::upgrade_list.
struct MsgSkillUpgrade final : ExtensibleRecord {
    MsgSkillUpgrade() {}
    std::uint32_t lev = 0;
    // Test this before reading it: an absent cost is not the same as a present price of zero, and
    // operator== also tells the two apart.
    std::optional<MsgPrice> cost;  // null when absent
    float value = 0.0f;
    float duration = 0.0f;  // seconds an active skill runs

    static constexpr std::string_view kTypeName = "MsgSkillUpgrade";
    static constexpr int kTypeKey = 31;

    static constexpr auto Fields() {
        using R = MsgSkillUpgrade;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "lev", &R::lev, Varint),
            Field(2, "cost", &R::cost, LengthDelimited),
            Field(3, "value", &R::value, Fixed32),
            Field(4, "duration", &R::duration, Fixed32),
        };
    }

    bool operator==(const MsgSkillUpgrade&) const = default;
};

// A skill, active or passive.
struct MsgSkill final : ExtensibleRecord {
    MsgSkill() {}
    std::uint32_t uid = 0;
    std::uint32_t name = 0;  // string uid
    std::uint32_t desc = 0;  // string uid
    bool isActive = false;
    SkillType type = SkillType::Instant_Sell;
    // Whole seconds, whereas a level's duration is a float and can hold 2.5.
    std::uint32_t cooltime = 0;  // seconds
    // Levels are held by value, so copying a skill copies them, and adding one may invalidate
    // pointers to the others. Take the level number from lev, because nothing here ties it to the
    // position.
    std::vector<MsgSkillUpgrade> upgrade_list;
    NullableString icon{""};

    static constexpr std::string_view kTypeName = "MsgSkill";
    static constexpr int kTypeKey = 30;

    static constexpr auto Fields() {
        using R = MsgSkill;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "name", &R::name, Fixed32),
            Field(3, "desc", &R::desc, Fixed32),
            Field(4, "isActive", &R::isActive, Varint),
            Field(5, "type", &R::type, Varint),
            Field(6, "cooltime", &R::cooltime, Varint),
            Field(7, "upgrade_list", &R::upgrade_list, LengthDelimited),
            Field(8, "icon", &R::icon, LengthDelimited),
        };
    }

    bool operator==(const MsgSkill&) const = default;
};

}  // namespace pallamore
