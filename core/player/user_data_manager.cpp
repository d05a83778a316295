/*
 * Prepares the player record for a run and keeps it consistent with the game data: it migrates an
 * older save, builds a new player, repairs loaded or replacement records, and handles payments.
 * Init checks the game data first, then migrates, then sets the password to the device id and
 * hands over to the load. The record and its wallet are installed as a pair, and the money
 * operations work on the wallet, not on the record. The password is shared state behind a mutex,
 * and it must be set before a save is read or a snapshot is taken.
 */
#include "core/player/user_data_manager.hpp"

#include <algorithm>

#include "core/format/number_format.hpp"
#include "core/gamedata/constants.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/player/money.hpp"
#include "core/player/save_cipher.hpp"
#include "data/codec/serializer.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"
#include "engine/system/platform_info.hpp"
#include "engine/system/preferences.hpp"
#include "engine/system/random.hpp"

namespace pallamore {

namespace {
constexpr const char* kMigrationFlag = "migrate_userv2";
}  // namespace

UserDataManager& UserDataManager::instance() {
    static UserDataManager manager;
    return manager;
}

UserDataManager::UserDataManager() = default;

UserDataManager::UserDataManager(PlayerSettings settings) : mSettings(std::move(settings)) {}

// Save workers use this object's key ring, mutexes and flags, so they must be joined before the
// members are destroyed.
UserDataManager::~UserDataManager() {
    WaitForPendingSaves();
}

// ---- Services ---------------------------------------------------------------------------------

engine::PreferenceStore& UserDataManager::Prefs() const {
    // Resolved at each call, so a store set through Settings() is used from the next access on.
    return mSettings.preferences != nullptr ? *mSettings.preferences : engine::DefaultPreferences();
}

engine::Random& UserDataManager::Rng() const {
    return mSettings.random != nullptr ? *mSettings.random : engine::DefaultRandom();
}

GameDataManager& UserDataManager::Data() const {
    return GameDataManager::instance();
}

void UserDataManager::SendEvent(const std::string& eventId, const EventPairs& pairs) const {
    engine::Services().Get<PlayerPlatformPort>().LogEvent(eventId, pairs);
}

std::string UserDataManager::DeviceId() const {
    return engine::Services().Get<PlayerPlatformPort>().DeviceId();
}

void UserDataManager::SetPassword(std::string password) {
    std::lock_guard lock(mPasswordMutex);
    mEncryptionKey = std::move(password);
}

std::string UserDataManager::Password() const {
    // Returns a copy made under the lock, so the caller holds no reference that a later
    // SetPassword could change.
    std::lock_guard lock(mPasswordMutex);
    return mEncryptionKey;
}

std::string UserDataManager::PlaytimeText() const {
    return Utils::FloatText(mUser ? mUser->playtime : 0.0f);
}

std::string UserDataManager::StoreCountText() const {
    return std::to_string(mUser ? mUser->stores.size() : 0);
}

std::filesystem::path UserDataManager::UserDataFullPath() const {
    const auto folder = mSettings.dataFolder.empty() ? engine::DataFolder() : mSettings.dataFolder;
    return folder.string() + "/.userv2.dat";
}

std::filesystem::path UserDataManager::OldUserDataFullPath() const {
    const auto folder = mSettings.dataFolder.empty() ? engine::DataFolder() : mSettings.dataFolder;
    return folder.string() + "/.user.dat";
}

// ---- Start-up and load chain -----------------------------------------------------------------

Status UserDataManager::Init() {
    BeginRun();
    if (!GameDataManager::instance().IsLoaded()) {
        // The player is only ever built on loaded game data; loading it on half-built tables
        // would move or drop its records, and the next save would keep that.
        engine::LogError(
            "UserDataManager.Init: the game data is not loaded; the player is left as it is");
        return Status::Failure("the game data is not loaded");
    }
    // Both go before the check, so a failure leaves nothing held. A leftover record would also
    // make CreateUser return at once, and a leftover wallet would be kept for the new player.
    mUser.reset();
    mUserEnc.reset();
    if (Status places = CheckPlaces(nullptr); !places) {
        // Content without the records every player stands on (empty tables, say) is not played
        // on, exactly as content that failed to load.
        engine::LogError("UserDataManager.Init: " + places.Error() + "; the game data is not used");
        GameDataManager::instance().Reset();
        return places;
    }
    auto& prefs = Prefs();
    if (prefs.GetInt(kMigrationFlag, 0) == 0) {
        const auto oldPath = OldUserDataFullPath();
        const auto oldBackup = std::filesystem::path(oldPath.string() + ".bak");
        bool migrated = true;
        // The backup and the preference copy count as well, since either can hold the player when
        // the old save file is gone.
        if (engine::FileExists(oldPath) || engine::FileExists(oldBackup) ||
            !prefs.GetString(kOldPreferenceCopyKey, "").empty()) {
            // MigrateUserDataV2 reads with the password in force, so the platform identifier must
            // be set before the call. The migration itself switches to the device id before it
            // writes.
            SetPassword(engine::Services().Get<PlayerPlatformPort>().PlatformDeviceIdentifier());
            migrated = MigrateUserDataV2();
            if (migrated) {
                if (auto s = engine::DeleteFile(oldPath); !s) {
                    engine::LogWarning("cannot delete the old save file: " + s.Error());
                }
                if (auto s = engine::DeleteFile(oldBackup); !s) {
                    engine::LogWarning("cannot delete the old backup: " + s.Error());
                }
                prefs.DeleteKey(kOldPreferenceCopyKey);
            } else {
                // The old save was read but could not be written anew: it stays, and the next
                // start migrates it again.
                engine::LogError("the older save could not be rewritten; it is kept as it is");
            }
        }
        // The flag is also set when there was nothing to migrate, so later starts skip these
        // checks.
        if (migrated) {
            prefs.SetInt(kMigrationFlag, 1);
            if (auto s = prefs.Save(); !s) {
                engine::LogWarning("cannot flush the preference store: " + s.Error());
            }
        }
    }
    // Needed even after a migration: when no old source opened, MigrateUserDataV2 returns with the
    // last password it tried still in force.
    SetPassword(DeviceId());
    LoadIgnoreList();
    return LoadUser();
}

void UserDataManager::LoadIgnoreList() {
    mIgnoreList.clear();
    const std::string text = Prefs().GetString("ignore_list", "");
    std::size_t start = 0;
    // Splits at each comma and keeps empty fields: "a,b" gives two names, "a," gives "a" and an
    // empty one, and an empty text gives a single empty entry.
    while (true) {
        const auto comma = text.find(',', start);
        mIgnoreList.push_back(
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
}

// ---- New player, repairs, migration, replacement -----------------------------------------------

void UserDataManager::AdoptUser(MsgUser record) {
    mUser = std::make_unique<MsgUser>(std::move(record));
    // Built from *mUser because `record` has been moved from by now. Replacing the wallet along
    // with the record keeps the previous player's money from carrying over.
    mUserEnc = std::make_unique<UserEncData>(*mUser);
}

// Fills a local record first and installs it before the applicants are rolled, since those are
// appended to the live record. Does nothing when a record is already held, so a loaded player is
// never overwritten by this call.
void UserDataManager::CreateUser() {
    if (mUser) {
        return;
    }
    auto& data = Data();
    auto user = std::make_unique<MsgUser>();
    user->user_id = 1;
    user->private_key = "";
    user->public_key = "";
    user->name = "name";
    user->gem =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(SettingInt("amount_initial_dia")));
    user->gold =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(SettingInt("amount_initial_gold")));
    user->gold_upper = 0;
    user->chef_capacity = 5;
    user->tutorial_finished = false;
    user->playtime = 0.0f;

    MsgUserFood food;
    food.uid = data.GetUidByString("food.korean.1");
    food.lev = 1;
    user->foods.push_back(food);

    MsgUserStore store;
    store.uid = data.GetUidByString("store.korean.1");
    store.floor = 1;
    store.region = data.GetUidByString("region.1");
    store.lev = 1;
    user->stores.push_back(store);
    // Goes in together with the store, so both lists start with one entry.
    user->stored_gold.push_back(0);

    // These two lists get one entry for each skill in the game data, not for each skill owned:
    // with 6 skills in the tables both have 6 entries, while the player owns at most the two added
    // below.
    for (std::size_t i = 0; i < data.skills().size(); ++i) {
        user->skill_used_times.emplace_back();
        user->skill_cooltime_remains.push_back(0.0f);
    }
    if (user->skills.empty()) {
        for (const char* id : {"skill.2", "skill.3"}) {
            const MsgSkill* skill = data.GetSkill(data.GetUidByString(id));
            if (skill == nullptr) {
                engine::LogError(std::string("CreateUser: the game data has no skill ") + id);
                continue;
            }
            MsgUserSkill owned;
            owned.uid = skill->uid;
            owned.lev = 1;
            user->skills.push_back(owned);
        }
    }
    mUser = std::move(user);
    for (const char* key : {"chef.tutorial.1", "chef.tutorial.2", "chef.tutorial.3"}) {
        const std::string chefId = SettingString(key);
        const MsgChef* chef = data.GetChef(chefId);
        if (chef == nullptr) {
            engine::LogError(std::string("CreateUser: the game data has no chef for ") + key +
                             " (\"" + chefId + "\")");
            continue;
        }
        // The 1 matches the new player's single restaurant; ApplyLoadRepairs passes the number of
        // restaurants in the same place.
        MsgUserChef applicant = GenerateRandomChefStat(*chef, nullptr);
        SetChefSalary(applicant, 1);
        mUser->applied_chefs.push_back(std::move(applicant));
    }
    // Made from the finished record, so the wallet starts with the initial gems and gold set
    // above.
    if (!mUserEnc) {
        mUserEnc = std::make_unique<UserEncData>(*mUser);
    }
}

namespace {

// Only ever grows the list: 3 entries and a count of 5 add two zeros, while a list that is already
// longer stays as it is. Existing amounts keep their positions.
void PadResources(MsgUser& user, std::size_t count) {
    while (user.resources.size() < count) {
        user.resources.push_back(0);
    }
}

// Moves restaurants of a region the game data no longer knows to "region.1". The list of owned
// regions is seeded only when it is empty; otherwise it is left alone.
void RepairRegions(MsgUser& user, const GameDataManager& data) {
    const std::uint32_t region1 = data.GetUidByString("region.1");
    for (auto& store : user.stores) {
        if (data.GetRegion(store.region) == nullptr) {
            store.region = region1;
        }
    }
    if (user.regions.empty()) {
        MsgUserRegion region;
        region.uid = region1;
        user.regions.push_back(region);
    }
}

// Quests the player already has keep their progress. The search covers entries added during this
// loop too, so a uid that appears twice in the game data is added once. Quests missing from the
// game data are not removed here.
void AddMissingQuests(MsgUser& user, const GameDataManager& data) {
    for (const auto& quest : data.quests()) {
        const bool has = std::any_of(user.quests.begin(), user.quests.end(),
                                     [&](const MsgUserQuest& q) { return q.uid == quest.uid; });
        if (!has) {
            MsgUserQuest entry;
            entry.uid = quest.uid;
            entry.complete_amount = 0;
            user.quests.push_back(entry);
        }
    }
}

}  // namespace

// Works in place on the live record and needs one: mUser is dereferenced without a test. Apart
// from the salaries, which depend on a preference, each repair fills in or replaces only values
// that are missing or unknown to the game data.
void UserDataManager::ApplyLoadRepairs() {
    auto& data = Data();
    MsgUser& user = *mUser;
    AddMissingQuests(user, data);
    const std::uint32_t region1 = data.GetUidByString("region.1");
    for (auto& chef : user.chefs) {
        if (chef.star == 0) {
            chef.star = data.GetGrade(chef);
        }
        // A chef on floor 0 keeps its region, even one the game data does not know.
        if (chef.floor != 0 && data.GetRegion(chef.region) == nullptr) {
            chef.region = region1;
        }
    }
    auto& prefs = Prefs();
    // Read once before the loop and set after it, so all applicants get the same treatment. The
    // first pass sets every salary anew, with 3 restaurants passing 3 as the floor; later loads
    // leave salaries alone.
    const bool salaryUpdated = prefs.GetInt("updated_chef_salary", 0) == 1;
    for (auto& applicant : user.applied_chefs) {
        if (applicant.star == 0) {
            applicant.star = data.GetGrade(applicant);
        }
        if (!salaryUpdated) {
            SetChefSalary(applicant, static_cast<std::uint32_t>(user.stores.size()));
        }
    }
    prefs.SetInt("updated_chef_salary", 1);
    PadResources(user, data.resources().size());
    RepairRegions(user, data);
}

// Takes the first source that opens: the old file, its backup, the preference copy, then the old
// file again under another password. The numbers 1 to 4 passed along identify the attempt.
bool UserDataManager::MigrateUserDataV2() {
    const auto oldPath = OldUserDataFullPath();
    const auto oldBackup = std::filesystem::path(oldPath.string() + ".bak");
    std::optional<MsgUser> record;
    if (engine::FileExists(oldPath)) {
        record = ReadSource(oldPath, 1);
    }
    if (!record && engine::FileExists(oldBackup)) {
        record = ReadSource(oldBackup, 2);
    }
    if (!record) {
        record = ReadPreferenceCopy(kOldPreferenceCopyKey, 3);
    }
    if (!record && engine::FileExists(oldPath)) {
        SetPassword("");
        record = ReadSource(oldPath, 4);
    }
    if (!record) {
        return true;
    }
    AdoptUser(std::move(*record));
    auto encoded = EncodeRecord(*mUser);
    // Comes before the snapshot, which takes the password along for the cipher, and before the
    // failure return, so both outcomes leave the device id as the password.
    SetPassword(DeviceId());
    if (!encoded) {
        SendEvent("error_encrypt_userdata", {{"exception", encoded.Error()}});
        return false;
    }
    const Snapshot snapshot = MakeSnapshot(std::move(encoded).Value(), 0);
    mPendingSaves.fetch_add(1);
    // Called directly instead of on a worker, because the result is needed at once: Init deletes
    // the old files when this method returns true.
    SaveUserTask(snapshot);
    const bool written = LastSaveWritten();
    CheckUserPrefSave();
    return written;
}

// Repairs the incoming record while it is still a local value and installs it only afterwards, so
// the live player is never seen half repaired. Stars and salaries are taken as they come, unlike
// in ApplyLoadRepairs.
void UserDataManager::ReplaceUserData(MsgUser newUserData) {
    auto& data = Data();
    const std::uint32_t region1 = data.GetUidByString("region.1");
    for (auto& chef : newUserData.chefs) {
        // The friend list is emptied below, so the marks on chefs and applicants are cleared with
        // it; otherwise they would refer to friends the record no longer has.
        chef.is_facebook_friend = false;
        if (chef.floor != 0 && data.GetRegion(chef.region) == nullptr) {
            chef.region = region1;
        }
    }
    for (auto& applicant : newUserData.applied_chefs) {
        applicant.is_facebook_friend = false;
    }
    newUserData.facebook_friends.clear();
    newUserData.facebook_friends_saved = false;
    AddMissingQuests(newUserData, data);
    // Together with the call above, this leaves every quest of the game data present and no
    // unknown one.
    std::erase_if(newUserData.quests,
                  [&](const MsgUserQuest& q) { return data.GetQuest(q.uid) == nullptr; });
    PadResources(newUserData, data.resources().size());
    RepairRegions(newUserData, data);
    AdoptUser(std::move(newUserData));
    // Must follow AdoptUser, because it normalizes the new wallet, and precede SaveUser, so that
    // the carried amounts are what gets saved.
    CalculateUserGold();
    SaveUser();
}

// ---- Money --------------------------------------------------------------------------------------

void UserDataManager::CalculateUserGold() {
    if (!mUserEnc) {
        return;
    }
    constexpr std::uint64_t unit = Constants::GoldUnitConvertThreshold;
    auto& w = *mUserEnc;
    // An amount equal to the threshold is not carried, hence the minus one below. If the unit were
    // 1000, 2500 would become 500 with 2 carried, 2000 would become 1000 with 1 carried, and 1000
    // would stay.
    if (w.Gold > unit) {
        // Carries every whole unit above the threshold at once; the upper word saturates.
        const std::uint64_t carry = (w.Gold - 1) / unit;
        w.Gold -= carry * unit;
        const std::uint64_t upper = w.GoldUpper + carry;
        // Unsigned addition wraps, so a sum below the old value means overflow: UINT64_MAX - 1
        // plus 3 gives 1, and the maximum is stored instead.
        w.GoldUpper = upper < w.GoldUpper ? UINT64_MAX : upper;
    }
}

// A price equal to the balance can be paid. The upper word of the price counts for gold alone, and
// without a wallet or with another price type the answer is false.
bool UserDataManager::CanPay(const MsgPrice& price) const {
    if (!mUserEnc) {
        return false;
    }
    const auto& w = *mUserEnc;
    switch (price.type) {
        case PriceType::P_Gem:
            return price.price <= w.Gem;
        case PriceType::P_Star:
            return price.price <= w.Star;
        case PriceType::P_Gold:
            return Utils::SubtractGold(w.Gold, w.GoldUpper, price.price, price.price_upper)
                .has_value();
        default:
            return false;
    }
}

// Tests and deducts in one call, so CanPay need not come first. On false the wallet is unchanged;
// on true only the wallet in memory has changed, and saving is left to the caller.
bool UserDataManager::Pay(const MsgPrice& price) {
    if (!mUserEnc) {
        return false;
    }
    auto& w = *mUserEnc;
    switch (price.type) {
        case PriceType::P_Gem:
            // Tested before subtracting because the amounts are unsigned: 5 gems less a price of 7
            // would wrap to a huge balance.
            if (price.price > w.Gem)
                return false;
            w.Gem -= price.price;
            return true;
        case PriceType::P_Star:
            if (price.price > w.Star)
                return false;
            w.Star -= price.price;
            return true;
        case PriceType::P_Gold: {
            // The same rule as CanPay, so that the two always agree.
            const auto rest =
                Utils::SubtractGold(w.Gold, w.GoldUpper, price.price, price.price_upper);
            if (!rest)
                return false;
            // Both words are stored, since a price larger than the lower word has to draw on the
            // upper one.
            w.Gold = rest->lower;
            w.GoldUpper = rest->upper;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace pallamore
