/*
 * Loads the game-data document, checks and indexes it, and answers lookups from it. Bytes from a
 * downloaded file or a built-in asset are decoded, the document is stored in the manager, and
 * Index drops records whose assets are missing before it fills the uid maps. The maps hold
 * pointers into the stored document, so the tables must not change after indexing. Pointers handed
 * to callers end with the next load or Reset. Lookups by uid use the maps; lookups by other fields
 * scan the tables in document order.
 */
#include "core/gamedata/game_data_manager.hpp"

#include <algorithm>

#include "core/gamedata/constants.hpp"
#include "core/gamedata/data_files.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "data/codec/serializer.hpp"
#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"
#include "engine/system/platform_info.hpp"

namespace pallamore {
namespace {

// A static object lets Doc return a reference when nothing is loaded; the scanning lookups then
// simply find nothing.
const MsgGameData& EmptyDocument() {
    static const MsgGameData empty;
    return empty;
}

// Maps each uid to the record's address inside the table, so the vector must not grow, shrink or
// be reordered afterwards. It stops at the first duplicate uid and leaves the records before it in
// the map.
template <class T>
Status InsertAll(std::unordered_map<std::uint32_t, const T*>& map, const std::vector<T>& table,
                 std::string_view tableName) {
    for (const T& record : table) {
        if (!map.emplace(record.uid, &record).second) {
            return Status::Failure("duplicate uid " + std::to_string(record.uid) + " in table " +
                                   std::string(tableName));
        }
    }
    return Status::Success();
}

// Removes the records `keep` rejects; the survivors keep their order.
template <class T, class Keep>
void Prune(std::vector<T>& table, Keep keep) {
    // remove_if moves the survivors forward, which changes their addresses; pruning therefore has
    // to come before InsertAll for the same table.
    table.erase(std::remove_if(table.begin(), table.end(), [&](const T& r) { return !keep(r); }),
                table.end());
}

bool IsObjectTemplate(std::string_view path) {
    auto asset = ResourceManager::instance().Load(path, AssetKind::ObjectTemplate);
    return asset && asset->kind == AssetKind::ObjectTemplate;
}

bool HasSprite(std::string_view path) {
    auto asset = ResourceManager::instance().Load(path, AssetKind::Sprite);
    return asset && asset->kind == AssetKind::Sprite;
}

}  // namespace

GameDataManager& GameDataManager::instance() {
    static GameDataManager manager;
    return manager;
}

const MsgGameData& GameDataManager::Doc() const {
    return mGameData ? *mGameData : EmptyDocument();
}

// The document and the maps have to be cleared together, since map entries point into the
// document. Record pointers that callers still hold are invalid after this.
void GameDataManager::Reset() {
    mLoaded = false;
    mGameData.reset();
    mUidMap.clear();
    mStrToUidMap.clear();
    mUidToStrMap.clear();
    mSettingMap.clear();
    mFoodMap.clear();
    mChefMap.clear();
    mChefStatMap.clear();
    mChefGradeMap.clear();
    mChefSalesMap.clear();
    mStoreMap.clear();
    mGuestMap.clear();
    mTipMap.clear();
    mFloorMap.clear();
    mSkillMap.clear();
    mQuestMap.clear();
    mAchievementtMap.clear();
    mShopItemMap.clear();
    mNicknameMap.clear();
    mResearchMap.clear();
    mResourceMap.clear();
    mRegionMap.clear();
}

// A failure to find, read or decode the data returns before Reset is reached, so data loaded
// earlier stays in use.
Status GameDataManager::LoadGameData() {
    std::vector<std::uint8_t> bytes;
    if (Constants::useDownloadData) {
        const std::string path = GetDataFileFullPath("gamedata_v6.pb");
        // An empty path means that the resolver does not know the file or is not installed yet.
        // The player gets the notice in this case; a read error below is just returned to the
        // caller.
        if (path.empty()) {
            const bool korean = engine::CurrentSystemLanguage() == engine::SystemLanguage::Korean;
            ShowMissingDataDialog(korean ? "알림" : "Notice",
                                  korean ? "네트워크 연결을 확인 후 다시 실행해 주세요."
                                         : "Please check your network condition and try again.");
            return Status::Failure("the game-data file is not in the patch list");
        }
        std::string error;
        auto read = engine::ReadAllBytes(path, &error);
        if (!read) {
            return Status::Failure("cannot read the game-data file: " + error);
        }
        bytes = std::move(*read);
    } else {
        auto asset = ResourceManager::instance().Load("CommonData/gamedata", AssetKind::Text);
        if (!asset) {
            return Status::Failure("the built-in game data \"CommonData/gamedata\" is missing");
        }
        // The asset is shared and const, so its bytes are copied and not moved out.
        bytes = asset->bytes;
    }
    return LoadGameDataFromBytes(bytes);
}

Status GameDataManager::LoadGameDataFromBytes(std::span<const std::uint8_t> bytes) {
    auto decoded = DecodeRecord<MsgGameData>(bytes);
    if (!decoded) {
        return Status::Failure("cannot decode the game data: " + decoded.Error());
    }
    return LoadGameDataFromDocument(std::move(decoded).Value());
}

Status GameDataManager::LoadGameDataFromDocument(MsgGameData document) {
    // The old maps go first, then the document moves to its final place, and then Index takes
    // addresses in it. Indexing before the move would tie the maps to the parameter, which ends
    // with this call.
    Reset();
    mGameData = std::move(document);
    auto status = Index();
    if (!status) {
        // After a failed index mLoaded stays false, while the document and the maps filled so far
        // remain until the next Reset.
        engine::LogError("LoadGameData failed: " + status.Error());
        return status;
    }
    mLoaded = true;
    return status;
}

// The order matters: the uid table and the settings are not pruned and can be indexed at once,
// while foods, chefs, stores, guests and quests must be pruned before their addresses are taken.
// The first duplicate ends the work with a failure that names the table.
Status GameDataManager::Index() {
    MsgGameData& doc = *mGameData;
    for (const MsgUid& entry : doc.uids) {
        // The uid table must be unique in both directions, because GetStrByUid and GetUidByString
        // each rely on a single answer.
        if (!mUidMap.emplace(entry.uid, &entry).second ||
            !mUidToStrMap.emplace(entry.uid, entry.str_uid.Str()).second) {
            return Status::Failure("duplicate uid " + std::to_string(entry.uid) +
                                   " in the uid table");
        }
        if (!mStrToUidMap.emplace(entry.str_uid.Str(), entry.uid).second) {
            return Status::Failure("duplicate string id \"" + entry.str_uid.Str() +
                                   "\" in the uid table");
        }
    }
    if (auto s = InsertAll(mSettingMap, doc.settings, "settings"); !s) {
        return s;
    }

    // Records whose client assets are missing are dropped; the uid table keeps their ids.
    Prune(doc.foods, [](const MsgFood& food) {
        // Each check goes through the resource manager, so the resource provider has to be in
        // place before game data is loaded.
        if (HasSprite("Food/Src/" + food.icon_small.Str())) {
            return true;
        }
        engine::LogInfo("Resource not exist : " + StringTable::TryGet(food.name));
        return false;
    });
    Prune(doc.chefs, [](const MsgChef& chef) {
        return IsObjectTemplate("Chef/" + chef.object_template.Str());
    });
    Prune(doc.stores, [](const MsgStore& store) {
        // The test for an empty list protects front(). The template of the first upgrade stands
        // for the whole store; later upgrades are not checked.
        return !store.upgrade_list.empty() &&
               IsObjectTemplate("Store/" + store.upgrade_list.front().object_template.Str());
    });
    Prune(doc.guests, [](const MsgGuest& guest) {
        return IsObjectTemplate("Guest/" + guest.object_template.Str());
    });
    {
        // Both atlases are loaded once for all quests. An atlas that cannot be loaded counts as
        // having no sprites, so with neither available every quest is dropped.
        auto atlas1 = ResourceManager::instance().Load("UI/Atlas_UI", AssetKind::Atlas);
        auto atlas2 = ResourceManager::instance().Load("UI/Atlas_UI2", AssetKind::Atlas);
        auto inAtlas = [](const std::shared_ptr<const Asset>& atlas, const std::string& name) {
            return atlas && std::find(atlas->spriteNames.begin(), atlas->spriteNames.end(), name) !=
                                atlas->spriteNames.end();
        };
        Prune(doc.quests, [&](const MsgQuest& quest) {
            return inAtlas(atlas1, quest.icon.Str()) || inAtlas(atlas2, quest.icon.Str());
        });
    }

    Status s;
    // Each call runs only if the one before it succeeded, and s keeps the first failure for the
    // return below.
    if (!(s = InsertAll(mFoodMap, doc.foods, "foods")) ||
        !(s = InsertAll(mChefMap, doc.chefs, "chefs")) ||
        !(s = InsertAll(mChefStatMap, doc.chefStats, "chefStats")) ||
        !(s = InsertAll(mChefGradeMap, doc.chefGrades, "chefGrades")) ||
        !(s = InsertAll(mChefSalesMap, doc.chefSales, "chefSales")) ||
        !(s = InsertAll(mStoreMap, doc.stores, "stores")) ||
        !(s = InsertAll(mGuestMap, doc.guests, "guests")) ||
        !(s = InsertAll(mTipMap, doc.tips, "tips")) ||
        !(s = InsertAll(mFloorMap, doc.floors, "floors")) ||
        !(s = InsertAll(mSkillMap, doc.skills, "skills")) ||
        !(s = InsertAll(mShopItemMap, doc.shopItems, "shopItems")) ||
        !(s = InsertAll(mQuestMap, doc.quests, "quests")) ||
        !(s = InsertAll(mAchievementtMap, doc.achievements, "achievements")) ||
        !(s = InsertAll(mNicknameMap, doc.nicknames, "nicknames")) ||
        !(s = InsertAll(mResearchMap, doc.researches, "researches")) ||
        !(s = InsertAll(mResourceMap, doc.resources, "resources")) ||
        !(s = InsertAll(mRegionMap, doc.regions, "regions"))) {
        return s;
    }
    return Status::Success();
}

// 0 is the answer for an unknown string id, so callers can treat it as "no such record".
std::uint32_t GameDataManager::GetUidByString(std::string_view strUid) const {
    auto it = mStrToUidMap.find(std::string(strUid));
    return it == mStrToUidMap.end() ? 0 : it->second;
}

std::string GameDataManager::GetStrByUid(std::uint32_t uid) const {
    auto it = mUidToStrMap.find(uid);
    return it == mUidToStrMap.end() ? std::string() : it->second;
}

// A missing setting is logged but not fatal; callers must be ready for null.
const MsgSetting* GameDataManager::GetSetting(std::uint32_t uid) const {
    const MsgSetting* setting = Find(mSettingMap, uid);
    if (setting == nullptr) {
        engine::LogError("GetSetting. uid not exist(" + std::to_string(uid) + ")");
    }
    return setting;
}

const MsgSetting* GameDataManager::GetSetting(std::string_view strUid) {
    auto& manager = instance();
    // An unknown name becomes uid 0, for which the other overload logs an error with the number
    // alone. The second message below adds the name that was asked for.
    const MsgSetting* setting = manager.GetSetting(manager.GetUidByString(strUid));
    if (setting == nullptr) {
        engine::LogError("GetSetting. uid not exist(" + std::string(strUid) + ")");
    }
    return setting;
}

// The list keeps document order and points into the loaded document, so it must not be kept across
// a reload.
std::vector<const MsgChef*> GameDataManager::GetChefList(bool includeHidden) const {
    std::vector<const MsgChef*> list;
    for (const auto& chef : Doc().chefs) {
        if (includeHidden || !chef.isHidden) {
            list.push_back(&chef);
        }
    }
    return list;
}

// Searches by the star value in the row's grade field. GetChefGrade, in contrast, takes the row's
// uid, which is what a chef record stores in its own grade field.
const MsgChefGrade* GameDataManager::GetChefGradeByStar(std::uint32_t star) const {
    for (const auto& grade : Doc().chefGrades) {
        if (grade.grade == star) {
            return &grade;
        }
    }
    return nullptr;
}

const MsgChef* GameDataManager::GetRandomChefByGrade(std::uint32_t grade,
                                                     std::span<const MsgUserChef> hired,
                                                     engine::Random& random) const {
    std::vector<const MsgChef*> candidates;
    for (const MsgChef& chef : Doc().chefs) {
        // chef.grade is the uid of a grade row, so it has to be resolved before it can be compared
        // with the wanted star value. A chef whose row is missing is passed over.
        const MsgChefGrade* row = GetChefGrade(chef.grade);
        if (row == nullptr || row->grade != grade) {
            continue;
        }
        // Chefs the player already has are left out by uid. isHidden is not looked at here, so
        // hidden chefs can be drawn.
        const bool isHired = std::any_of(hired.begin(), hired.end(), [&](const MsgUserChef& c) {
            return c.uid == chef.uid;
        });
        if (!isHired) {
            candidates.push_back(&chef);
        }
    }
    // Returning here keeps Below from being called with a limit of 0. Null means that no chef of
    // this grade is left to hire.
    if (candidates.empty()) {
        return nullptr;
    }
    return candidates[static_cast<std::size_t>(random.Below(static_cast<std::int32_t>(candidates.size())))];
}

// Gives the star value, not the row's uid. 0 marks a chef whose grade row is missing, after an
// error is logged.
std::uint32_t GameDataManager::GetGrade(const MsgChef& chef) const {
    const MsgChefGrade* grade = GetChefGrade(chef.grade);
    if (grade == nullptr) {
        engine::LogError("GetGrade. chef grade not exist(" + std::to_string(chef.grade) +
                         ") for chef " + std::to_string(chef.uid));
        return 0;
    }
    return grade->grade;
}

// A user's chef carries just the uid, so the grade takes two steps: uid to chef record, then chef
// record to grade row. A chef dropped at load for want of its template gives 0 here.
std::uint32_t GameDataManager::GetGrade(const MsgUserChef& userChef) const {
    const MsgChef* chef = GetChef(userChef.uid);
    if (chef == nullptr) {
        engine::LogError("GetGrade. chef not exist(" + std::to_string(userChef.uid) + ")");
        return 0;
    }
    return GetGrade(*chef);
}

// An unknown level gives 0, which a caller cannot tell from a stored amount of 0.
std::uint64_t GameDataManager::GetRequiredSalesAmount(std::uint32_t lev) const {
    for (const auto& sales : Doc().chefSales) {
        if (sales.lev == lev) {
            return sales.amount;
        }
    }
    return 0;
}

// If several stores share a type, the first in document order is returned. Stores pruned at load
// are not found, so null is possible for a type that the source data has.
const MsgStore* GameDataManager::GetStoreByType(FoodType type) const {
    for (const auto& store : Doc().stores) {
        if (store.type == type) {
            return &store;
        }
    }
    return nullptr;
}

// Looks up the floor number, which is a different field from the uid that keys mFloorMap.
const MsgFloor* GameDataManager::GetFloorInfo(std::uint32_t floor) const {
    for (const auto& info : Doc().floors) {
        if (info.floor == floor) {
            return &info;
        }
    }
    return nullptr;
}

std::vector<const MsgFood*> GameDataManager::GetFoodListByType(FoodType type,
                                                               bool /*showHidden*/) const {
    std::vector<const MsgFood*> list;
    // Foods pruned at load for a missing icon are already gone from this table.
    for (const auto& food : Doc().foods) {
        if (food.type == type) {
            list.push_back(&food);
        }
    }
    return list;
}

std::vector<const MsgResearch*> GameDataManager::GetResearchListByType(FoodType type) const {
    std::vector<const MsgResearch*> list;
    for (const auto& research : Doc().researches) {
        if (research.type == type) {
            list.push_back(&research);
        }
    }
    return list;
}

// Walks the enum values from Korean to Reserved30, so the list is in enum order, not document
// order, and has no type twice. Types without a food are left out.
std::vector<FoodType> GameDataManager::GetFoodTypeList() const {
    std::vector<FoodType> list;
    for (int t = static_cast<int>(FoodType::Korean); t <= static_cast<int>(FoodType::Reserved30);
         ++t) {
        const auto type = static_cast<FoodType>(t);
        for (const auto& food : Doc().foods) {
            if (food.type == type) {
                // The first food of the type decides for the whole type; the break below ends the
                // search whether or not its sprite was found.
                if (HasSprite("Food/Src/" + food.icon_small.Str())) {
                    list.push_back(type);
                }
                break;
            }
        }
    }
    return list;
}

// This and GetPassiveSkills split the skill table by isActive, so a skill appears in exactly one
// of the two lists.
std::vector<const MsgSkill*> GameDataManager::GetActiveSkills() const {
    std::vector<const MsgSkill*> list;
    for (const auto& skill : Doc().skills) {
        if (skill.isActive) {
            list.push_back(&skill);
        }
    }
    return list;
}

std::vector<const MsgSkill*> GameDataManager::GetPassiveSkills() const {
    std::vector<const MsgSkill*> list;
    for (const auto& skill : Doc().skills) {
        if (!skill.isActive) {
            list.push_back(&skill);
        }
    }
    return list;
}

// The three helpers read a setting by its string id and fall back to a neutral value. A missing
// setting looks the same to the caller as a stored 0, but GetSetting has logged it.
std::int32_t SettingInt(std::string_view key) {
    const MsgSetting* setting = GameDataManager::GetSetting(key);
    return setting != nullptr ? setting->v_int : 0;
}

float SettingFloat(std::string_view key) {
    const MsgSetting* setting = GameDataManager::GetSetting(key);
    // Each helper reads its own field of the record (v_int, v_float or v_string) with no
    // conversion between them, so the caller must know which one the setting fills.
    return setting != nullptr ? setting->v_float : 0.0f;
}

std::string SettingString(std::string_view key) {
    const MsgSetting* setting = GameDataManager::GetSetting(key);
    // The text is returned by value, so unlike a record pointer it stays valid after a reload.
    return setting != nullptr ? setting->v_string.Str() : std::string();
}

}  // namespace pallamore
