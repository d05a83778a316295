#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/status.hpp"
#include "data/records/records.hpp"
#include "engine/system/random.hpp"

namespace pallamore {

// The owner of the game-data document: loads it once, drops the records whose assets are
// missing, indexes every table by uid and answers lookups. Records come back as pointers into
// the document (null when absent); the document never changes after loading. Main thread only.
class GameDataManager {
  public:
    static GameDataManager& instance();

    // Loads from the downloaded "gamedata_v6.pb" (downloaded mode) or the built-in resource
    // "CommonData/gamedata", then prunes and indexes. On failure the error text says why.
    Status LoadGameData();
    // The same steps from bytes already read, or from a document built in code (tests, tools).
    Status LoadGameDataFromBytes(std::span<const std::uint8_t> bytes);
    Status LoadGameDataFromDocument(MsgGameData document);
    // True only after a load that succeeded; a load that failed part-way (a duplicate uid, say)
    // leaves the manager unloaded, so nothing builds the player on half-indexed tables.
    bool IsLoaded() const { return mLoaded; }
    // Back to the state before loading (tests).
    void Reset();

    // Table accessors, in table order after pruning.
    const std::vector<MsgFood>& foods() const { return Doc().foods; }
    const std::vector<MsgChefStat>& chef_stats() const { return Doc().chefStats; }
    const std::vector<MsgChefGrade>& chefs_grades() const { return Doc().chefGrades; }
    const std::vector<MsgChefSales>& chefs_sales() const { return Doc().chefSales; }
    const std::vector<MsgStore>& stores() const { return Doc().stores; }
    const std::vector<MsgGuest>& guests() const { return Doc().guests; }
    const std::vector<MsgTip>& tips() const { return Doc().tips; }
    const std::vector<MsgFloor>& floors() const { return Doc().floors; }
    const std::vector<MsgSkill>& skills() const { return Doc().skills; }
    const std::vector<MsgQuest>& quests() const { return Doc().quests; }
    const std::vector<MsgShopItem>& shopItems() const { return Doc().shopItems; }
    const std::vector<MsgAchievement>& achievements() const { return Doc().achievements; }
    const std::vector<MsgNickName>& nicknames() const { return Doc().nicknames; }
    const std::vector<MsgResearch>& researches() const { return Doc().researches; }
    const std::vector<MsgResource>& resources() const { return Doc().resources; }
    const std::vector<MsgRegion>& regions() const { return Doc().regions; }

    // Lookups by uid: a single map probe each; null when absent.
    const MsgFood* GetFood(std::uint32_t uid) const { return Find(mFoodMap, uid); }
    const MsgChef* GetChef(std::uint32_t uid) const { return Find(mChefMap, uid); }
    const MsgChef* GetChef(std::string_view strUid) const {
        return GetChef(GetUidByString(strUid));
    }
    const MsgChefStat* GetChefStat(std::uint32_t uid) const { return Find(mChefStatMap, uid); }
    const MsgChefGrade* GetChefGrade(std::uint32_t uid) const { return Find(mChefGradeMap, uid); }
    const MsgStore* GetStore(std::uint32_t uid) const { return Find(mStoreMap, uid); }
    const MsgGuest* GetGuest(std::uint32_t uid) const { return Find(mGuestMap, uid); }
    const MsgTip* GetTip(std::uint32_t uid) const { return Find(mTipMap, uid); }
    const MsgFloor* GetFloor(std::uint32_t uid) const { return Find(mFloorMap, uid); }
    const MsgSkill* GetSkill(std::uint32_t uid) const { return Find(mSkillMap, uid); }
    const MsgShopItem* GetShopItem(std::uint32_t uid) const { return Find(mShopItemMap, uid); }
    const MsgQuest* GetQuest(std::uint32_t uid) const { return Find(mQuestMap, uid); }
    const MsgNickName* GetNickname(std::uint32_t uid) const { return Find(mNicknameMap, uid); }
    const MsgResearch* GetResearch(std::uint32_t uid) const { return Find(mResearchMap, uid); }
    const MsgResource* GetResource(std::uint32_t uid) const { return Find(mResourceMap, uid); }
    const MsgRegion* GetRegion(std::uint32_t uid) const { return Find(mRegionMap, uid); }

    // The uid of a readable string id, 0 when unknown; the string id of a uid, "" when unknown.
    std::uint32_t GetUidByString(std::string_view strUid) const;
    std::string GetStrByUid(std::uint32_t uid) const;

    // The settings record of a uid; logs "GetSetting. uid not exist({0})" and gives null when
    // there is none.
    const MsgSetting* GetSetting(std::uint32_t uid) const;
    // The usual entry: by key. A missing key logs the line twice (uid first, then the key).
    static const MsgSetting* GetSetting(std::string_view strUid);

    std::vector<const MsgChef*> GetChefList(bool includeHidden) const;
    const MsgChefGrade* GetChefGradeByStar(std::uint32_t star) const;
    // A uniformly random chef of the whole chef table (hidden ones included) whose grade row's
    // `grade` equals `grade` and whose uid is not among `hired` (the player's chefs); null when
    // none qualifies.
    const MsgChef* GetRandomChefByGrade(std::uint32_t grade, std::span<const MsgUserChef> hired,
                                        engine::Random& random) const;
    // The star count of a chef template's grade (0, with a diagnostic, when the grade row is
    // missing).
    std::uint32_t GetGrade(const MsgChef& chef) const;
    std::uint32_t GetGrade(const MsgUserChef& userChef) const;
    std::uint64_t GetRequiredSalesAmount(std::uint32_t lev) const;
    const MsgStore* GetStoreByType(FoodType type) const;
    const MsgFloor* GetFloorInfo(std::uint32_t floor) const;
    // Every food of that cuisine in table order; hidden foods are included whatever
    // `showHidden` says.
    std::vector<const MsgFood*> GetFoodListByType(FoodType type, bool showHidden) const;
    std::vector<const MsgResearch*> GetResearchListByType(FoodType type) const;
    std::vector<FoodType> GetFoodTypeList() const;
    std::vector<const MsgSkill*> GetActiveSkills() const;
    std::vector<const MsgSkill*> GetPassiveSkills() const;

  private:
    template <class T>
    using Map = std::unordered_map<std::uint32_t, const T*>;
    template <class T>
    static const T* Find(const Map<T>& map, std::uint32_t uid) {
        auto it = map.find(uid);
        return it == map.end() ? nullptr : it->second;
    }
    const MsgGameData& Doc() const;
    Status Index();

    std::optional<MsgGameData> mGameData;
    bool mLoaded = false;
    Map<MsgUid> mUidMap;
    std::unordered_map<std::string, std::uint32_t> mStrToUidMap;
    std::unordered_map<std::uint32_t, std::string> mUidToStrMap;
    Map<MsgSetting> mSettingMap;
    Map<MsgFood> mFoodMap;
    Map<MsgChef> mChefMap;
    Map<MsgChefStat> mChefStatMap;
    Map<MsgChefGrade> mChefGradeMap;
    Map<MsgChefSales> mChefSalesMap;
    Map<MsgStore> mStoreMap;
    Map<MsgGuest> mGuestMap;
    Map<MsgTip> mTipMap;
    Map<MsgFloor> mFloorMap;
    Map<MsgSkill> mSkillMap;
    Map<MsgQuest> mQuestMap;
    Map<MsgAchievement> mAchievementtMap;
    Map<MsgShopItem> mShopItemMap;
    Map<MsgNickName> mNicknameMap;
    Map<MsgResearch> mResearchMap;
    Map<MsgResource> mResourceMap;
    Map<MsgRegion> mRegionMap;
};

// Typed readers of settings. Each reads its one value field; a missing key gives the zero value
// after the "GetSetting" diagnostics instead of failing its caller.
std::int32_t SettingInt(std::string_view key);
float SettingFloat(std::string_view key);
std::string SettingString(std::string_view key);

}  // namespace pallamore
