/*
 * Holds the fixed lists of settings, texts and records that content must contain. Each list is
 * built on the first call and kept for the life of the process, so callers share one unchanging
 * vector by reference. CheckCatalogue in compile.cpp walks the lists and reports each entry that
 * the content lacks.
 */
#include "tools/pallamore-data/catalogue.hpp"

#include "data/records/text_keys.hpp"

namespace pallamore::content {

const std::vector<RequiredSetting>& RequiredSettings() {
    using enum MsgSetting::DataType;
    // The type must equal the setting's own "type" in the content, or CheckCatalogue reports it.
    // The chef.tutorial entries are plain strings here, and CheckCatalogue looks up the chefs they
    // name separately.
    static const std::vector<RequiredSetting> kSettings = {
        {"amount_initial_dia", Int},
        {"amount_initial_gold", Int},
        {"chef.tutorial.1", String},
        {"chef.tutorial.2", String},
        {"chef.tutorial.3", String},
        {"cost_destroy", Int},
        {"refund_rate", Float},
        {"cost_buy_slot", Int},
        {"max_chef_slot", Int},
        {"cost_quick_search", Int},
        {"interval_search", Float},
        {"prob_fb_friend_appear", Float},
        {"cost_research", Int},
        {"interval_resource", Float},
        {"cost_skill_use", Int},
        {"interval_video_ad", Float},
        {"reward_video_ad", Int},
        {"reward_facebook_share", Int},
        {"gold_per_tap_balloon", Int},
        {"chat_max_channel", Int},
        {"chat_max_user_in_channel", Int},
        {"chat_force_display_system_message", Float},
        {"chat_message_color_rgb_system", String},
        {"chat_message_color_rgb_normal", String},
        {"chat_message_color_rgb_grade1", String},
        {"chat_message_color_rgb_grade2", String},
        {"chat_message_color_rgb_grade3", String},
        {"chat_message_color_rgb_grade4", String},
        {"chat_message_color_rgb_grade5", String},
        {"chat_message_color_rgb_grade6", String},
        {"localpush_fire_time_weekday1", String},
        {"localpush_fire_time_weekday2", String},
        {"localpush_fire_time_weekend1", String},
        {"localpush_fire_time_weekend2", String},
    };
    return kSettings;
}

const std::vector<std::string>& RequiredStrings() {
    // Copies the ids into strings, the key type used to search the content's texts.
    static const std::vector<std::string> kStrings(text_keys::kRequired.begin(),
                                                   text_keys::kRequired.end());
    return kStrings;
}

const std::vector<RequiredRecord>& RequiredRecords() {
    // Each id is searched for in the named table alone, so a record of the same id elsewhere does
    // not satisfy the entry.
    static const std::vector<RequiredRecord> kRecords = {
        {"region.1", "regions"},      {"food.korean.1", "foods"}, {"food.korean.2", "foods"},
        {"store.korean.1", "stores"}, {"skill.1", "skills"},      {"skill.2", "skills"},
        {"skill.3", "skills"},        {"skill.4", "skills"},      {"skill.5", "skills"},
        {"skill.6", "skills"},        {"skill.7", "skills"},      {"skill.8", "skills"},
        {"skill.9", "skills"},
    };
    return kRecords;
}

}  // namespace pallamore::content
