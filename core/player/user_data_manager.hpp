#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/status.hpp"
#include "core/player/save_cipher.hpp"
#include "core/player/save_file.hpp"
#include "core/player/user_enc_data.hpp"
#include "core/ports/player_ports.hpp"
#include "data/records/records.hpp"
#include "engine/system/background_work.hpp"

namespace engine {
class PreferenceStore;
class Random;
}  // namespace engine

namespace pallamore {

class GameDataManager;

// Where the player manager keeps its things; an empty field takes the engine's own. Its hooks
// into the platform, the HUD, the cloud and the chat are the ports of core/ports/player_ports.hpp
// in the engine's service slots.
struct PlayerSettings {
    // The preference store that holds "__userv2", the migration flag and the properties
    // ("ignore_list", "updated_chef_salary"); null = the engine's default store.
    engine::PreferenceStore* preferences = nullptr;
    // The persistent data folder of the save files; empty = the engine's data folder.
    std::filesystem::path dataFolder;
    // The random source of the chef rolls; null = the engine's default generator.
    engine::Random* random = nullptr;
    // A save whose files cannot be put in place is tried again after each of these pauses
    // before it counts as failed.
    std::vector<std::chrono::milliseconds> saveRetryPauses{std::chrono::milliseconds(100),
                                                           std::chrono::milliseconds(400)};
    // Called after each stage of every file replacement (tests; empty = none).
    SaveReplaceHook replaceHook;
};

// A message for the player about their save, shown once by the HUD: a string-table key and the
// texts of its placeholders {0}, {1}...
struct PlayerNotice {
    std::string key;
    std::vector<std::string> args;
    bool operator==(const PlayerNotice&) const = default;
};

// The one owner of the live player record and its wallet: start-up (migration, password, ignore
// list, load chain), saving (snapshot on the main thread, cipher and files on a worker), the new
// player and the repairs, and every economy operation. Main thread only, except the save
// workers, which touch only their snapshot (the bytes, the password, the file paths, the cloud
// port, all taken on the main thread), the save files, this object's key ring, its hand-over to
// the main thread and its atomic flags: nothing process-wide. Every worker is joined by this
// object (WaitForPendingSaves, the destructor), and counts as background work until then.
//
// Nothing readable is ever written over: save files that did not open are kept aside before a
// new player is saved (KeptSaves), and files this user may not read because of their rights
// stop all saving for the run. What the player must know about it comes out of TakeNotice().
//
// Record pointers handed out (stores, chefs...) point into the live record's lists and stay
// valid until that list changes or the record is replaced.
class UserDataManager {
  public:
    static UserDataManager& instance();

    // The preference keys of the save's copy and of the older save's copy.
    static constexpr std::string_view kPreferenceCopyKey = "__userv2";
    static constexpr std::string_view kOldPreferenceCopyKey = "__user";

    UserDataManager();
    explicit UserDataManager(PlayerSettings settings);
    ~UserDataManager();  // waits for every pending save
    UserDataManager(const UserDataManager&) = delete;
    UserDataManager& operator=(const UserDataManager&) = delete;

    PlayerSettings& Settings() { return mSettings; }

    // ---- Start-up, load and save -----------------------------------------------------------
    // Fails, with nothing held and nothing saved, when the game data is not loaded or does not
    // hold the player's places (its regions and restaurants, the new player's records): the game
    // data is then unloaded, as after a failed load.
    Status Init();
    Status LoadUser();
    void SetGameUI() {}
    void SaveUser();
    // The main thread's side of the saves, once per frame: stores the newest pending preference
    // copy, sends the workers' analytics events, notes a failed save, and quits when a quit was
    // asked for and the last pending save has ended.
    void CheckUserPrefSave();
    // Blocks until every save worker started so far has ended and is joined (tests).
    void WaitForPendingSaves();
    // The way out of every run: waits for the pending saves, hands their results over as
    // CheckUserPrefSave does, and writes the preferences changed since the last save.
    void FinishSaves();
    // The number of the newest save snapshot taken (main thread; 0: none yet), and of the newest
    // one whose save file was written without error (any thread). A change made before snapshot
    // n was taken is on disk once SavedSnapshot() >= n.
    std::uint64_t LastSnapshot() const { return mNextSnapshotSeq; }
    std::uint64_t SavedSnapshot() const { return mSavedSeq.load(); }
    // The HUD's quit confirmation: quits at once when no save is pending, else once the last
    // pending save has ended. Never both, never neither.
    void RequestQuit();
    // Whether saves are written this run: false while a file of the player's cannot be read
    // because of its rights, or when files that did not open could not be kept aside.
    bool SavingAllowed() const { return mSavingBlockedBy.empty(); }
    // The next message for the player about their save (the oldest first), or none.
    std::optional<PlayerNotice> TakeNotice();

    // The save cipher with the current password. Decrypt throws SaveCipherError.
    std::vector<std::uint8_t> Decrypt(std::span<const std::uint8_t> cipherBytes) const;
    std::vector<std::uint8_t> Encrypt(std::span<const std::uint8_t> clearBytes) const;

    std::filesystem::path UserDataFullPath() const;
    std::filesystem::path OldUserDataFullPath() const;

    MsgUser* user() { return mUser.get(); }
    const MsgUser* user() const { return mUser.get(); }
    UserEncData* userEnc() { return mUserEnc.get(); }
    const std::vector<std::string>& IgnoreList() const { return mIgnoreList; }
    bool IsSaving() const { return mPendingSaves.load() > 0; }
    bool CloudEnabled() const { return mIsCloudEnabled.load(); }
    void SetCloudEnabled(bool enabled) { mIsCloudEnabled.store(enabled); }
    bool SaveToCloud() const { return mSaveToCloud.load(); }
    void SetSaveToCloud(bool value) { mSaveToCloud.store(value); }
    // Whether this run's quit confirmation was given (the application ends once the last
    // pending save has ended). A run begins at Init(), with no quit asked for.
    bool IsScheduledToQuit() const { return mScheduledToQuit.load(); }

    // ---- New player, migration, replacement --------------------------------------------------
    void CreateUser();
    // True when nothing was found, or when what was found is written anew.
    bool MigrateUserDataV2();
    void ReplaceUserData(MsgUser newUserData);
    // Installs a record as the live one with a new wallet (tests, tools); no repairs, no save.
    void AdoptUser(MsgUser record);

    // ---- Money -------------------------------------------------------------------------------
    void CalculateUserGold();
    bool CanPay(const MsgPrice& price) const;
    bool Pay(const MsgPrice& price);

    // ---- Restaurants and regions -----------------------------------------------------------
    MsgUserStore* BuildNewStore(const MsgStore& store, const MsgRegion& region);
    void DestroyStore(const MsgUserStore& userStore);
    MsgPrice GetStoreLevelUpCost(const MsgUserStore& userStore) const;
    MsgUserStore& LevelupStore(MsgUserStore& userStore);
    bool BuyRegion(const MsgRegion& region, bool quick);
    std::int32_t GetStoreCountAtRegion(const MsgRegion& region) const;
    std::vector<MsgUserStore*> GetStoreListByRegion(const MsgRegion& region);
    std::uint32_t GetStoreMaxLevelByUid(std::uint32_t uid) const;
    std::string GetLastFooUid(FoodType type) const;
    MsgPrice GetStoreRefundPrice(const MsgUserStore& userStore) const;

    // ---- Chefs and applicants ---------------------------------------------------------------
    bool IsSearchingChefs() const;
    bool IsWaitingForNegotiate() const;
    void StartSearching();
    float GetRemainingTimeToSearch() const;
    void SearchFinished();
    std::vector<MsgUserChef>& GetAppliedChefList();
    void SkipNegotiate();
    void GenerateAppliedChefList();
    MsgUserChef GenerateRandomChefStat(const MsgChef& chef, const MsgUserChef* userChef);
    void SetChefSalary(MsgUserChef& userChef, std::uint32_t floor) const;
    MsgUserChef& HireChef(MsgUserChef& userChef, bool succ, bool byGem);
    void FireChef(const MsgUserChef& userChef);
    MsgUserChef& GradeUpChef(MsgUserChef& userChef);
    MsgUserChef& LevelupChef(MsgUserChef& userChef);
    // The sales the chef needs for its next level: the table's amount for lev + 1, less the
    // chef's own Exp skill and the research bonus, each product in single precision rounded to
    // the nearest whole number (halves to even). The restaurant levels the chef up at this
    // count; the chef screens show their bars against it.
    std::uint64_t GetChefRequiredSales(const MsgUserChef& userChef) const;
    std::vector<MsgUserChef*> GetChefListByRegion(const MsgRegion& region);
    MsgUserChef* GetUserChefAtFloor(std::uint32_t floor, const MsgRegion& region);
    bool ExistChefAtFloor(std::uint32_t floor) const;
    void MoveChefToFloor(MsgUserChef& userChef, std::uint32_t floor, const MsgRegion& region);
    void RemoveChefFromStore(MsgUserChef& userChef);
    const MsgFacebookFriend* GetRandomFacebookFriend();
    const MsgFacebookFriend* GetFacebookFriend(std::string_view fbId) const;

    // ---- Foods, skills, researches, resources ----------------------------------------------
    bool UpgradeFood(const MsgFood& food);
    bool UpgradeSkill(const MsgSkill& skill);
    bool IsFoodUnlocked(const MsgFood& food) const;
    bool CanLearnFood(const MsgFood& food) const;
    void GainResouce(const MsgResource& resource);
    void UseResource(std::uint32_t uid);
    void UseResource(const MsgResource& resource);
    std::int32_t GetResourceCount(const MsgResource& resource) const;
    void ResearchComplete(const MsgResearch& research);
    float GetCookSpeedBonusByPassiveSkill() const;
    float GetGuestVisitBonusByPassiveSkill() const;
    float GetSellBonusByPassiveSkill() const;
    float GetHireProbBonusByPassiveSkill() const;
    float GetSearchTimeBonusByPassiveSkill() const;
    float GetSellBonusByChef(const MsgUserChef& userChef) const;
    float GetCookSpeedBonusByChef(const MsgUserChef& userChef) const;
    float GetGuestVisitBonusByChef(const MsgUserChef& userChef, const MsgStore& store) const;
    float GetSellPriceBonusByResearch() const;
    float GetCriticalProbBonusByResearch() const;
    float GetBuildCostReduceByResearch() const;
    float GetChefExpReduceByResearch() const;

    // ---- Lookups, chat identity, ignore list, ad timing --------------------------------------
    MsgUserFood* GetUserFoodByUid(std::uint32_t uid);
    MsgUserFood* GetUserFoodByUid(std::string_view uidStr);
    MsgUserChef* GetUserChefByUid(std::uint32_t uid);
    MsgUserResearch* GetUserResearchByUid(std::uint32_t uid);
    MsgUserStore* GetUserStoreByUid(std::uint32_t uid);
    MsgUserStore* GetUserStore(std::uint32_t floor, std::uint32_t region);
    MsgUserSkill* GetUserSkillByUid(std::uint32_t uid);
    const MsgUserSkill* GetUserSkillByUid(std::uint32_t uid) const;
    MsgUserRegion* GetUserRegionByUid(std::uint32_t uid);
    MsgUserQuest* GetUserQuestByUid(std::uint32_t uid);
    std::uint64_t GetProgressAmount(const MsgQuest& quest) const;
    bool HasNickName(std::uint32_t uid) const;
    bool GetUserNameToChat(std::string& userName, std::int32_t& userId) const;
    std::int32_t GetUserChatGrade() const;
    void UpdateChatUserInfo();
    void AddIgnoreList(const std::string& name);
    void RemoveIgnoreList(const std::string& name);
    bool IsWaitingForVideoAdInterval() const;
    std::int32_t GetRemainingSecondToVideoAdReady() const;

    // The fixed 32-bit hash of a chat name (FNV-1a over its UTF-8 bytes, as a signed value).
    static std::int32_t ChatNameHash(std::string_view name);
    // The "playtime" every analytics event carries: the seconds played as Utils::FloatText.
    std::string PlaytimeText() const;

  private:
    // What a save worker needs, all taken on the main thread: it reaches nothing else but this
    // object's lock, key ring, hand-over and flags.
    struct Snapshot {
        std::vector<std::uint8_t> clearBytes;
        std::uint64_t seq = 0;
        std::string password;
        SaveFileSet files;
        SaveReplaceHook hook;
        std::vector<std::chrono::milliseconds> retryPauses;
        // The cloud saved game, on a device that keeps one (null elsewhere).
        std::shared_ptr<PlayerCloudPort> cloud;
    };
    // What a save worker hands back to the main thread.
    struct SaveReport {
        std::uint64_t seq = 0;
        std::vector<std::pair<std::string, EventPairs>> events;
        // Set when every attempt to put the files in place failed: the last error.
        std::optional<std::string> writeFailure;
    };
    struct ChainRead;
    // Clears the state of the run before: Init() begins a run.
    void BeginRun();
    Snapshot MakeSnapshot(std::vector<std::uint8_t> clearBytes, std::uint64_t seq);
    void SaveUserTask(const Snapshot& snapshot);
    void LoadIgnoreList();
    void ApplyLoadRepairs();
    Status CheckPlaces(const MsgUser* record) const;
    void SendEvent(const std::string& eventId, const EventPairs& pairs) const;
    // `record`, decoded from `clear` by the load chain's `step`, or none when it does not encode
    // back to `clear` (kept in `chain` for the chain's end).
    std::optional<MsgUser> Checked(MsgUser record, std::span<const std::uint8_t> clear, int step,
                                   ChainRead* chain);
    std::optional<MsgUser> ReadSource(const std::filesystem::path& path, int step,
                                      ChainRead* chain = nullptr);
    std::optional<MsgUser> ReadPreferenceCopy(std::string_view key, int step,
                                              ChainRead* chain = nullptr);
    std::optional<MsgUser> ReadKeptSaves(const SaveFileSet& files);
    std::optional<std::filesystem::path> KeepUnopenedFilesAside(
        std::span<const std::filesystem::path> files, const std::string& preferenceCopy);
    void BlockSaving(std::string reason);
    void Notify(std::string key, std::vector<std::string> args);
    void DeliverSaveReport(SaveReport report);
    bool LastSaveWritten();
    std::string DeviceId() const;
    void SetPassword(std::string password);
    std::string Password() const;
    engine::PreferenceStore& Prefs() const;
    engine::Random& Rng() const;
    GameDataManager& Data() const;
    std::string StoreCountText() const;
    void ReapFinishedWorkers();
    float PassiveSkillValue(std::string_view strId, const MsgUser& user) const;

    PlayerSettings mSettings;
    std::unique_ptr<MsgUser> mUser;
    std::unique_ptr<UserEncData> mUserEnc;
    std::vector<std::string> mIgnoreList;

    std::atomic<bool> mIsCloudEnabled{false};
    std::atomic<bool> mSaveToCloud{false};
    std::atomic<int> mPendingSaves{0};
    std::atomic<bool> mScheduledToQuit{false};
    std::atomic<bool> mQuitIssued{false};

    // The keys of the save cipher (the load chain's and the workers').
    mutable SaveKeyRing mKeys;

    // Serializes the worker bodies; guards mLastWrittenSeq.
    std::mutex mLock;
    std::uint64_t mLastWrittenSeq = 0;
    // Guards the hand-over from the workers: the pending preference copy and its sequence
    // number, and the reports not yet delivered.
    std::mutex mLockPrefSave;
    std::optional<std::string> mUserDataString;
    std::uint64_t mUserDataStringSeq = 0;
    std::vector<SaveReport> mReports;
    std::uint64_t mNextSnapshotSeq = 0;       // main thread only
    std::atomic<std::uint64_t> mSavedSeq{0};  // written under mLock

    // Main thread only.
    std::string mSavingBlockedBy;  // why nothing is saved this run; empty = saves go on
    int mFailedSavesInARow = 0;
    std::vector<PlayerNotice> mNotices;

    mutable std::mutex mPasswordMutex;
    std::string mEncryptionKey;

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        engine::BackgroundWork::Token work;  // until joined
    };
    std::mutex mWorkersMutex;
    std::vector<Worker> mWorkers;
};

}  // namespace pallamore
