/*
 * Gathers the names of the pictures to be packed, sorted by the file group or atlas they belong
 * to. RequestFor starts with the fixed interface sprites, adds what the content names, and ends
 * with the interface backgrounds. ListOf picks the list for a picture's place and Add drops empty
 * and repeated names. The lists keep the order of first appearance, so the same content gives the
 * same request.
 */
#include "tools/artgen/request.hpp"

#include <algorithm>

namespace pallamore::art {
namespace {

// Duplicates are judged within one list only, so a name may stand in two different lists. The
// search is linear, which keeps the order of insertion without a second container.
void Add(std::vector<std::string>& list, const std::string& name) {
    if (!name.empty() && std::find(list.begin(), list.end(), name) == list.end()) {
        list.push_back(name);
    }
}

// The list of the request that holds pictures of `place` (the first one for both UI atlases).
std::vector<std::string>& ListOf(ArtRequest& request, content::PicturePlace place) {
    using content::PicturePlace;
    // There is no default case, so a compiler that checks enum switches can point out a place
    // added later. Both UI places leave the switch and share the return below it.
    switch (place) {
        case PicturePlace::FoodFile:
            return request.foodPictures;
        case PicturePlace::BackgroundFile:
            return request.backgrounds;
        case PicturePlace::GuestFile:
            return request.guestPictures;
        case PicturePlace::ChefAtlas:
            return request.chefSprites;
        case PicturePlace::HiddenChefAtlas:
            return request.chef2Sprites;
        case PicturePlace::UiAtlas:
        case PicturePlace::UiAtlases:
            break;
    }
    return request.uiSprites;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its order decides the front of uiSprites.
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
        "build_fr",           "build_mx",          "icn_menu_food",     "icn_menu_chef",
        "icn_menu_store",     "icn_menu_skill",    "icn_menu_quest",    "icn_menu_shop",
        "icn_account",        "icn_achievement",   "bttn_close",        "bttn_settings",
        "bttn_friends",
    };
    return kSprites;
}

const std::vector<std::string>& InterfaceBackgrounds() {
    static const std::vector<std::string> kNames = {"logo", "logo_kr"};
    return kNames;
}

ArtRequest RequestFor(const content::Content& content) {
    ArtRequest request;
    // These go in first, so their positions in the list do not depend on the content.
    for (const std::string& sprite : InterfaceSprites()) {
        Add(request.uiSprites, sprite);
    }
    for (const content::NamedPicture& picture : content::PicturesNamed(content)) {
        Add(ListOf(request, picture.place), picture.name);
        // A picture for both UI atlases needs this second entry, since ListOf can name only one
        // list. If the content places "icn_gold" there, the first Add finds it already among the
        // interface sprites and only ui2Sprites grows.
        if (picture.place == content::PicturePlace::UiAtlases) {
            Add(request.ui2Sprites, picture.name);
        }
    }
    // Coming last, a logo the content has already named keeps its earlier position.
    for (const std::string& name : InterfaceBackgrounds()) {
        Add(request.backgrounds, name);
    }
    return request;
}

}  // namespace pallamore::art
