/*
 * Gathers a version number and nineteen lists of records into one root record, so that one read or
 * write through Fields() carries the whole document. That list is what links the members to the
 * wire: the codec and the field visitor work from it, not from the member declarations. The lists
 * hold their records by value, so copying the root copies all the tables, while moving it hands
 * over the vectors' storage.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "data/records/chef_records.hpp"
#include "data/records/enums.hpp"
#include "data/records/field_def.hpp"
#include "data/records/food_records.hpp"
#include "data/records/quest_records.hpp"
#include "data/records/research_shop_records.hpp"
#include "data/records/setting_records.hpp"
#include "data/records/skill_records.hpp"
#include "data/records/store_records.hpp"

// The root of the game-data document: every design table in one record.

namespace pallamore {

// The game-data document.
struct MsgGameData final : ExtensibleRecord {
    MsgGameData() {}
    std::uint32_t version = 0;
    std::vector<MsgUid> uids;
    std::vector<MsgSetting> settings;
    std::vector<MsgFood> foods;
    std::vector<MsgGuest> guests;
    std::vector<MsgChef> chefs;
    std::vector<MsgStore> stores;
    std::vector<MsgTip> tips;
    std::vector<MsgFloor> floors;
    std::vector<MsgSkill> skills;
    std::vector<MsgShopItem> shopItems;
    std::vector<MsgQuest> quests;
    std::vector<MsgChefStat> chefStats;
    std::vector<MsgChefGrade> chefGrades;
    std::vector<MsgChefSales> chefSales;
    std::vector<MsgAchievement> achievements;
    std::vector<MsgNickName> nicknames;
    std::vector<MsgResearch> researches;
    // The order of this list carries meaning, because MsgUser::resources counts by position.
    // Inserting an entry at index 2 would make the count kept there apply to the new resource and
    // shift the later ones.
    std::vector<MsgResource> resources;
    std::vector<MsgRegion> regions;

    static constexpr std::string_view kTypeName = "MsgGameData";
    static constexpr int kTypeKey = 12;

    static constexpr auto Fields() {
        using R = MsgGameData;
        using enum Wire;
        using enum Rule;
        // Field() deduces the rest from the member pointer: &R::foods gives M =
        // std::vector<MsgFood>, hence kIsList true, ElementT MsgFood and kKind Record. The name is
        // not checked against the member, so a wrong pairing still compiles. A member left out
        // here is neither read nor written, yet still counts in operator==.
        return std::tuple{
            Field(1, "version", &R::version, Varint),
            Field(2, "uids", &R::uids, LengthDelimited),
            Field(3, "settings", &R::settings, LengthDelimited),
            Field(4, "foods", &R::foods, LengthDelimited),
            Field(5, "guests", &R::guests, LengthDelimited),
            Field(6, "chefs", &R::chefs, LengthDelimited),
            Field(7, "stores", &R::stores, LengthDelimited),
            Field(8, "tips", &R::tips, LengthDelimited),
            Field(9, "floors", &R::floors, LengthDelimited),
            Field(10, "skills", &R::skills, LengthDelimited),
            Field(11, "shopItems", &R::shopItems, LengthDelimited),
            Field(12, "quests", &R::quests, LengthDelimited),
            Field(13, "chefStats", &R::chefStats, LengthDelimited),
            Field(14, "chefGrades", &R::chefGrades, LengthDelimited),
            Field(15, "chefSales", &R::chefSales, LengthDelimited),
            Field(16, "achievements", &R::achievements, LengthDelimited),
            Field(17, "nicknames", &R::nicknames, LengthDelimited),
            Field(18, "researches", &R::researches, LengthDelimited),
            Field(19, "resources", &R::resources, LengthDelimited),
            Field(20, "regions", &R::regions, LengthDelimited),
        };
    }

    bool operator==(const MsgGameData&) const = default;
};

}  // namespace pallamore
