#include "tools/artgen/request.hpp"

#include <algorithm>
#include <set>

namespace pallamore::art {
namespace {

void Add(std::vector<std::string>& list, std::set<std::string>& seen, const std::string& name) {
    if (!name.empty() && seen.insert(name).second) {
        list.push_back(name);
    }
}

std::string Text(const content::Json& record, const char* field) {
    auto it = record.find(field);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

const std::vector<std::string>& InterfaceSprites() {
    static const std::vector<std::string> kSprites = {
        "bttn_chef_bonus",    "bttn_chef_normal",  "bttn_plc",          "bttn_push",
        "bttn_slider_1",      "bttn_slider_2",     "bttn_slider_3",     "bttn_slider_4",
        "bttn_slider_5",      "bttn_swpArrow1",    "bttn_swpBG_1",      "icn_alarmOff",
        "icn_alarmOn",        "icn_chatOff",       "icn_chatOn",        "icn_fxOff",
        "icn_fxOn",           "icn_gold",          "icn_soundOff",      "icn_soundOn",
        "ui_bttn_category",   "ui_bttn_category2", "ui_chefList_bg",    "ui_chefList_bl",
        "ui_cntns_bg_bg",     "ui_cntns_bg_bl",    "ui_icn_cafe",       "ui_icn_cafe_2",
        "ui_icn_china",       "ui_icn_china_2",    "ui_icn_closed",     "ui_icn_dia",
        "ui_icn_fr",          "ui_icn_fr_2",       "ui_icn_italy",      "ui_icn_italy_2",
        "ui_icn_japan",       "ui_icn_japan_2",    "ui_icn_korea",      "ui_icn_korea_2",
        "ui_icn_mx",          "ui_icn_mx_2",       "ui_icn_thai",       "ui_icn_thai_2",
        "ui_icn_unknown",     "ui_icn_usa",        "ui_icn_usa_2",      "ui_label_build",
        "ui_label_critical",  "ui_label_price",    "ui_label_upgrade",  "ui_rect_rnd10",
        "ui_restaList_Bg",    "ui_restaList_Bl",   "ui_skillBG_bg",     "ui_skillBG_bl",
        "ui_star32_1",        "ui_star32_2",       "ui_star32_3",       "ui_star_1",
        "ui_star_2",          "ui_star_3",         "fx_twinkle_1",      "fx_twinkle_2",
        "fx_twinkle_3",       "fx_twinkle_4",      "ui_tutorial_arrow", "ui_tutorial_arrow_up",
        "ui_tutorial_finger", "build_kr",          "build_usa",         "build_jp",
        "build_it",           "build_cafe",        "build_chn",         "build_thai",
        "build_fr",           "build_mx",
    };
    return kSprites;
}

ArtRequest RequestFor(const content::Content& content) {
    ArtRequest request;
    std::set<std::string> seenFood, seenBg, seenUi, seenUi2, seenChef, seenChef2;
    auto table = [&](const char* name) -> const std::vector<content::ContentRecord>& {
        static const std::vector<content::ContentRecord> kEmpty;
        auto it = content.tables.find(name);
        return it == content.tables.end() ? kEmpty : it->second;
    };
    for (const std::string& sprite : InterfaceSprites()) {
        Add(request.uiSprites, seenUi, sprite);
    }
    for (const auto& food : table("foods")) {
        Add(request.foodPictures, seenFood, Text(food.value, "icon_small"));
        Add(request.uiSprites, seenUi, Text(food.value, "icon"));
    }
    for (const auto& region : table("regions")) {
        Add(request.backgrounds, seenBg, Text(region.value, "groundSprite"));
        Add(request.backgrounds, seenBg, Text(region.value, "bgSprite"));
    }
    Add(request.backgrounds, seenBg, "logo");
    Add(request.backgrounds, seenBg, "logo_kr");
    std::set<std::string> seenGuest;
    for (const auto& guest : table("guests")) {
        Add(request.guestPictures, seenGuest, Text(guest.value, "object_template"));
    }
    for (const auto& store : table("stores")) {
        auto levels = store.value.find("upgrade_list");
        if (levels != store.value.end() && levels->is_array()) {
            for (const auto& level : *levels) {
                Add(request.uiSprites, seenUi, Text(level, "icon"));
            }
        }
    }
    for (const auto& chef : table("chefs")) {
        // The chef screens look portraits, idle pictures and frame animations ("<prefix>_anim1"
        // and on) up in the two chef atlases; the hidden chefs go to the second.
        const bool hidden = chef.value.value("isHidden", false);
        auto& list = hidden ? request.chef2Sprites : request.chefSprites;
        auto& seen = hidden ? seenChef2 : seenChef;
        Add(list, seen, Text(chef.value, "icon"));
        Add(list, seen, Text(chef.value, "idle_sprite"));
        const std::string prefix = Text(chef.value, "prefix");
        if (!prefix.empty()) {
            for (int frame = 1; frame <= kChefAnimationFrames; ++frame) {
                Add(list, seen, prefix + "_anim" + std::to_string(frame));
            }
        }
    }
    for (const char* name : {"quests", "skills", "shopItems"}) {
        for (const auto& record : table(name)) {
            Add(request.uiSprites, seenUi, Text(record.value, "icon"));
        }
    }
    for (const auto& nickname : table("nicknames")) {
        Add(request.uiSprites, seenUi, Text(nickname.value, "spriteName"));
    }
    for (const char* name : {"researches", "resources"}) {
        for (const auto& record : table(name)) {
            // In both UI atlases: the research panel, dialogs and resource cells may use either.
            Add(request.uiSprites, seenUi, Text(record.value, "icon"));
            Add(request.ui2Sprites, seenUi2, Text(record.value, "icon"));
        }
    }
    return request;
}

}  // namespace pallamore::art
