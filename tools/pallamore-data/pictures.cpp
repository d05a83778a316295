/*
 * Collects the names of pictures from the content tables, together with the place where the game
 * looks them up and the record and field that name them. PicturesNamed walks the tables one after
 * the other and feeds a single helper, which drops empty names. The entries point into the Content
 * that was passed in, so it must outlive the list and its tables must not change meanwhile. The
 * two path functions at the end map a picture name to its authored drawing.
 */
#include "tools/pallamore-data/pictures.hpp"

namespace pallamore::content {
namespace {

// A missing field and one that isn't a text both give "", which the caller treats as "no picture".
std::string Text(const Json& record, const char* field) {
    auto it = record.find(field);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A missing table gives an empty list, so the loops below simply don't run. The list is static
// because a reference to it is returned.
const std::vector<ContentRecord>& Table(const Content& content, const std::string& name) {
    static const std::vector<ContentRecord> kEmpty;
    auto it = content.tables.find(name);
    return it == content.tables.end() ? kEmpty : it->second;
}

}  // namespace

std::vector<NamedPicture> PicturesNamed(const Content& content) {
    std::vector<NamedPicture> pictures;
    auto add = [&](const std::string& name, PicturePlace place, const std::string& table,
                   const ContentRecord& record, const std::string& field) {
        // Optional fields need no test of their own at the calls, as an empty name ends here.
        if (!name.empty()) {
            pictures.push_back({name, place, table, &record, field});
        }
    };
    for (const auto& food : Table(content, "foods")) {
        add(Text(food.value, "icon_small"), PicturePlace::FoodFile, "foods", food, "icon_small");
        add(Text(food.value, "icon"), PicturePlace::UiAtlas, "foods", food, "icon");
    }
    for (const auto& region : Table(content, "regions")) {
        for (const char* field : {"groundSprite", "bgSprite"}) {
            add(Text(region.value, field), PicturePlace::BackgroundFile, "regions", region, field);
        }
    }
    for (const auto& guest : Table(content, "guests")) {
        add(Text(guest.value, "object_template"), PicturePlace::GuestFile, "guests", guest,
            "object_template");
    }
    for (const auto& store : Table(content, "stores")) {
        // `at` throws on a missing key, so stores without upgrades are passed over before it is
        // used.
        if (!store.value.contains("upgrade_list")) {
            continue;
        }
        const auto& levels = store.value.at("upgrade_list");
        if (!levels.is_array()) {
            continue;
        }
        std::size_t i = 0;
        for (const auto& level : levels) {
            // i counts levels, not icons, because it advances even when the level has no icon. If
            // only the third level has one, the field reads "upgrade_list[2].icon".
            add(Text(level, "icon"), PicturePlace::UiAtlas, "stores", store,
                "upgrade_list[" + std::to_string(i++) + "].icon");
        }
    }
    for (const auto& chef : Table(content, "chefs")) {
        // The chef screens look portraits, idle pictures and frame animations up in the two chef
        // atlases; the hidden chefs go to the second.
        const bool hidden = chef.value.value("isHidden", false);
        // A chef without "isHidden" counts as not hidden. The place chosen here holds for the
        // icon, the idle picture and the animation frames alike.
        const PicturePlace place = hidden ? PicturePlace::HiddenChefAtlas : PicturePlace::ChefAtlas;
        add(Text(chef.value, "icon"), place, "chefs", chef, "icon");
        add(Text(chef.value, "idle_sprite"), place, "chefs", chef, "idle_sprite");
        const std::string prefix = Text(chef.value, "prefix");
        // Without this test a chef with no prefix would ask for "_anim1" to "_anim4". A prefix
        // "pan" asks for "pan_anim1" to "pan_anim4", and the four entries name "prefix" as their
        // field.
        if (!prefix.empty()) {
            for (int frame = 1; frame <= kChefAnimationFrames; ++frame) {
                add(prefix + "_anim" + std::to_string(frame), place, "chefs", chef, "prefix");
            }
        }
    }
    for (const char* table : {"quests", "skills", "shopItems"}) {
        for (const auto& record : Table(content, table)) {
            add(Text(record.value, "icon"), PicturePlace::UiAtlas, table, record, "icon");
        }
    }
    for (const auto& nickname : Table(content, "nicknames")) {
        add(Text(nickname.value, "spriteName"), PicturePlace::UiAtlas, "nicknames", nickname,
            "spriteName");
    }
    for (const char* table : {"researches", "resources"}) {
        // In both UI atlases: the research panel, dialogs and resource cells may use either.
        for (const auto& record : Table(content, table)) {
            // One entry stands for both atlases, so whoever reads the list must handle UiAtlases
            // as two lookups.
            add(Text(record.value, "icon"), PicturePlace::UiAtlases, table, record, "icon");
        }
    }
    return pictures;
}

std::filesystem::path ArtFolder(const std::filesystem::path& contentDir) {
    return contentDir / "art";
}

std::filesystem::path PictureDrawing(const std::filesystem::path& artFolder,
                                     const std::string& name) {
    // The ending is appended to the name and doesn't replace an extension, so "a.b" becomes
    // "a.b.svg".
    return artFolder / (name + ".svg");
}

}  // namespace pallamore::content
