// The player manager's load chain and saves: the sources in order, the files that did not open
// kept aside, the snapshot taken on the main thread, the worker that writes it, and the hand-over
// back to the main thread.
#include <algorithm>
#include <thread>

#include "core/gamedata/game_data_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "data/codec/serializer.hpp"
#include "data/records/text_keys.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"
#include "engine/system/platform_info.hpp"
#include "engine/system/preferences.hpp"

namespace pallamore {

namespace {
constexpr const char* kPrefStoreNullText = "The preference store is null.";
// The step of the analytics event of a failed ".new" (the sources 1 to 4 are the chain's own).
constexpr int kNewFileStep = 5;

std::string StampNow() {
    const engine::LocalDateTime now = engine::DefaultClock().Now();
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", now.Year(), now.Month(),
                  now.Day(), now.Hour(), now.Minute(), now.Second());
    return text;
}
}  // namespace

// What the load chain learnt about the sources it tried.
struct UserDataManager::ChainRead {
    bool unopened = false;  // a source was there and did not open
    // The save files among them (not the preference copy), in the order they were read.
    std::vector<std::filesystem::path> unopenedFiles;
    std::vector<std::string> noAccess;  // sources this user may not read, with their rights
    // The first source that opened but does not encode back to the bytes it was read from, with
    // its step: the game writes every save in one exact form, so such a record is a damaged file
    // that happened to decode (a flipped bit inside it) or one an older build wrote. It is used
    // only when no later source reads back exactly.
    std::optional<MsgUser> inexact;
    int inexactStep = 0;
};

// ---- The cipher with the current password ------------------------------------------------------

std::vector<std::uint8_t> UserDataManager::Decrypt(
    std::span<const std::uint8_t> cipherBytes) const {
    return mKeys.Decrypt(cipherBytes, Password());
}

std::vector<std::uint8_t> UserDataManager::Encrypt(std::span<const std::uint8_t> clearBytes) const {
    return mKeys.Encrypt(clearBytes, Password());
}

// ---- The load chain -----------------------------------------------------------------------------

std::optional<MsgUser> UserDataManager::Checked(MsgUser record, std::span<const std::uint8_t> clear,
                                                int step, ChainRead* chain) {
    if (chain == nullptr) {
        return record;
    }
    const Expected<std::vector<std::uint8_t>> again = EncodeRecord(record);
    if (again && std::equal(again->begin(), again->end(), clear.begin(), clear.end())) {
        return record;
    }
    if (!chain->inexact) {
        chain->inexact = std::move(record);
        chain->inexactStep = step;
    }
    return std::nullopt;
}

std::optional<MsgUser> UserDataManager::ReadSource(const std::filesystem::path& path, int step,
                                                   ChainRead* chain) {
    const engine::ReadResult read = engine::ReadFile(path, kMaxSaveFileBytes);
    try {
        if (!read.bytes) {
            throw std::runtime_error(read.error);
        }
        const auto clear = Decrypt(*read.bytes);
        auto decoded = DecodeRecord<MsgUser>(clear);
        if (!decoded) {
            throw std::runtime_error("cannot decode the player record: " + decoded.Error());
        }
        return Checked(std::move(decoded).Value(), clear, step, chain);
    } catch (const std::exception& e) {
        if (chain != nullptr && read.failure == engine::ReadFailure::NoAccess) {
            chain->noAccess.push_back("'" + path.string() +
                                      "' cannot be read: " + engine::DescribeOwnerAndRights(path));
        } else if (chain != nullptr) {
            chain->unopened = true;
            chain->unopenedFiles.push_back(path);
        }
        SendEvent("error_read_userdata", {{"exception", e.what()}, {"step", std::to_string(step)}});
        return std::nullopt;
    }
}

std::optional<MsgUser> UserDataManager::ReadPreferenceCopy(std::string_view key, int step,
                                                           ChainRead* chain) {
    const std::string text = Prefs().GetString(key, "");
    if (text.empty()) {
        return std::nullopt;
    }
    try {
        const auto cipher = Base64Decode(text);
        const auto clear = Decrypt(cipher);
        auto decoded = DecodeRecord<MsgUser>(clear);
        if (decoded) {
            return Checked(std::move(decoded).Value(), clear, step, chain);
        }
    } catch (const std::exception&) {
    }
    if (chain != nullptr) {
        chain->unopened = true;
    }
    SendEvent("error_read_userdata",
              {{"exception", kPrefStoreNullText}, {"step", std::to_string(step)}});
    return std::nullopt;
}

Status UserDataManager::CheckPlaces(const MsgUser* record) const {
    const GameDataManager& data = Data();
    auto missing = [](const std::string& what) {
        return Status::Failure("the game data has no record of " + what);
    };
    // The new player and the repairs build on these.
    if (data.GetRegion(data.GetUidByString("region.1")) == nullptr) {
        return missing("\"region.1\"");
    }
    if (data.GetStore(data.GetUidByString("store.korean.1")) == nullptr) {
        return missing("\"store.korean.1\"");
    }
    if (data.GetFood(data.GetUidByString("food.korean.1")) == nullptr) {
        return missing("\"food.korean.1\"");
    }
    if (record == nullptr) {
        return Status::Success();
    }
    for (const MsgUserRegion& region : record->regions) {
        if (data.GetRegion(region.uid) == nullptr) {
            return missing("the player's region " + std::to_string(region.uid));
        }
    }
    for (const MsgUserStore& store : record->stores) {
        if (data.GetStore(store.uid) == nullptr) {
            return missing("the player's restaurant " + std::to_string(store.uid));
        }
        if (data.GetRegion(store.region) == nullptr) {
            return missing("the region " + std::to_string(store.region) +
                           " of the player's restaurant " + std::to_string(store.uid));
        }
    }
    return Status::Success();
}

Status UserDataManager::LoadUser() {
    mUser.reset();
    mUserEnc.reset();
    const SaveFileSet files{UserDataFullPath()};
    ChainRead chain;
    std::optional<MsgUser> record;
    if (std::string idProblem = engine::Services().Get<PlayerPlatformPort>().DeviceIdProblem();
        !idProblem.empty()) {
        // Without the kept id nothing of the player's opens, and nothing may be written over.
        chain.noAccess.push_back(std::move(idProblem));
    } else {
        if (std::string prefs = Prefs().AccessProblem(); !prefs.empty()) {
            chain.noAccess.push_back(std::move(prefs));
        }
        // The save file; then ".new", complete whenever it is there after its rename to the save
        // file was cut short (it is only renamed once written and synced), and newer than the
        // backup; then the backup, the preference copy, and the save file under the empty
        // password.
        if (engine::FileExists(files.current)) {
            record = ReadSource(files.current, 1, &chain);
        }
        if (!record && engine::FileExists(files.NewPath())) {
            record = ReadSource(files.NewPath(), kNewFileStep, &chain);
        }
        if (!record && engine::FileExists(files.BackupPath())) {
            record = ReadSource(files.BackupPath(), 2, &chain);
        }
        if (!record) {
            record = ReadPreferenceCopy(kPreferenceCopyKey, 3, &chain);
        }
        if (record && chain.inexact) {
            // A damaged source that decoded is passed over for the exact one after it.
            engine::LogWarning("a save source (step " + std::to_string(chain.inexactStep) +
                               ") decodes but not as the game writes it: damaged, the next one "
                               "was used");
            SendEvent("error_read_userdata",
                      {{"exception", "the player record does not read back as it was written"},
                       {"step", std::to_string(chain.inexactStep)}});
        } else if (!record && chain.inexact) {
            engine::LogWarning("a save source (step " + std::to_string(chain.inexactStep) +
                               ") decodes but not as the game writes it; used, as no other opens");
            record = std::move(chain.inexact);
        }
        if (!record && engine::FileExists(files.current)) {
            SetPassword("");
            record = ReadSource(files.current, 4);
            SetPassword(DeviceId());
            if (record) {
                std::erase(chain.unopenedFiles, files.current);
            }
        }
    }
    if (record) {
        if (Status places = CheckPlaces(&*record); !places) {
            // Content that lacks the player's places is not played on: the record would be
            // rewritten to fit it, and the next save would keep that for ever.
            engine::LogError("the player's save does not fit the game data (" + places.Error() +
                             "); the game data is not used");
            GameDataManager::instance().Reset();
            return places;
        }
    }
    if (!chain.noAccess.empty()) {
        std::string problems;
        for (const std::string& problem : chain.noAccess) {
            problems += (problems.empty() ? "" : "; ") + problem;
        }
        BlockSaving("the data folder needs fixing: " + problems);
        Notify(std::string(text_keys::kStrMsgSaveNoAccess), {problems});
    }
    if (record) {
        // The next two saves rotate away every file of the chain: those that did not open (a
        // save of another device id beside a copy of this one's, a damaged file) are kept aside
        // first, as when nothing opens, and the source that did open stays where it is.
        if (SavingAllowed() && !chain.unopenedFiles.empty()) {
            KeepUnopenedFilesAside(chain.unopenedFiles, "");
        }
        mUser = std::make_unique<MsgUser>(std::move(*record));
    } else {
        // Nothing opened. What is there is kept aside before anything is saved in its place; an
        // earlier player kept aside may open with this id and comes back, else a new one starts.
        std::optional<std::filesystem::path> keptIn;
        if (SavingAllowed() && chain.unopened) {
            keptIn = KeepUnopenedFilesAside(chain.unopenedFiles,
                                            Prefs().GetString(kPreferenceCopyKey, ""));
            if (keptIn) {
                record = ReadKeptSaves(files);
            }
        }
        if (record) {
            mUser = std::make_unique<MsgUser>(std::move(*record));
            mUserEnc = std::make_unique<UserEncData>(*mUser);
        } else {
            CreateUser();
            if (keptIn) {
                Notify(std::string(text_keys::kStrMsgSaveKeptAside), {keptIn->string()});
            }
        }
        // Saved at once, before the repairs.
        SaveUser();
    }
    if (!mUserEnc) {
        mUserEnc = std::make_unique<UserEncData>(*mUser);
    }
    ApplyLoadRepairs();
    CalculateUserGold();
    return Status::Success();
}

std::optional<std::filesystem::path> UserDataManager::KeepUnopenedFilesAside(
    std::span<const std::filesystem::path> files, const std::string& preferenceCopy) {
    const std::filesystem::path folder = UserDataFullPath().parent_path();
    Expected<std::filesystem::path> kept =
        KeepSavesAside(folder, files, preferenceCopy, Password(), StampNow());
    if (!kept) {
        // What did not open stays where it is, so nothing may be saved over it.
        BlockSaving("the save files that did not open cannot be kept aside: " + kept.Error());
        Notify(std::string(text_keys::kStrMsgSaveFailed), {kept.Error(), folder.string()});
        return std::nullopt;
    }
    if (!preferenceCopy.empty()) {
        Prefs().DeleteKey(kPreferenceCopyKey);
    }
    engine::LogWarning(
        "the previous save could not be opened with this device id and was kept "
        "aside in '" +
        kept->string() + "'; it opens again once the data folder's device_id is restored");
    return std::move(kept).Value();
}

std::optional<MsgUser> UserDataManager::ReadKeptSaves(const SaveFileSet& files) {
    const std::string password = Password();
    for (const KeptSaves& kept : ListKeptSaves(files.current.parent_path())) {
        if (kept.triedId == password) {
            continue;  // they did not open with this id
        }
        const SaveFileSet keptFiles = kept.Files(files.current.filename());
        std::optional<MsgUser> record;
        for (const std::filesystem::path& path : keptFiles.All()) {
            std::optional<engine::Bytes> bytes =
                engine::ReadAllBytes(path, nullptr, kMaxSaveFileBytes);
            if (!bytes) {
                continue;
            }
            try {
                if (auto decoded = DecodeRecord<MsgUser>(Decrypt(*bytes))) {
                    record = std::move(decoded).Value();
                    break;
                }
            } catch (const std::exception&) {
            }
        }
        if (!record) {
            if (auto text = engine::ReadAllText(kept.PreferenceCopyPath(), nullptr,
                                                engine::kDefaultReadLimit)) {
                try {
                    if (auto decoded = DecodeRecord<MsgUser>(Decrypt(Base64Decode(*text)))) {
                        record = std::move(decoded).Value();
                    }
                } catch (const std::exception&) {
                }
            }
        }
        if (record && CheckPlaces(&*record)) {
            engine::LogInfo("the save kept aside in '" + kept.folder.string() +
                            "' opens with this device id: the player is back");
            return record;
        }
    }
    return std::nullopt;
}

void UserDataManager::BlockSaving(std::string reason) {
    if (mSavingBlockedBy.empty()) {
        engine::LogError("nothing is saved in this run: " + reason);
        mSavingBlockedBy = std::move(reason);
    }
}

void UserDataManager::Notify(std::string key, std::vector<std::string> args) {
    mNotices.push_back(PlayerNotice{std::move(key), std::move(args)});
}

void UserDataManager::BeginRun() {
    // What the run before asked for or went through (a quit, saving stopped, a streak of failed
    // saves, notices not yet shown) is not this run's.
    mScheduledToQuit.store(false);
    mQuitIssued.store(false);
    mSavingBlockedBy.clear();
    mFailedSavesInARow = 0;
    mNotices.clear();
}

std::optional<PlayerNotice> UserDataManager::TakeNotice() {
    if (mNotices.empty()) {
        return std::nullopt;
    }
    PlayerNotice notice = std::move(mNotices.front());
    mNotices.erase(mNotices.begin());
    return notice;
}

// ---- Saving -------------------------------------------------------------------------------------

UserDataManager::Snapshot UserDataManager::MakeSnapshot(std::vector<std::uint8_t> clearBytes,
                                                        std::uint64_t seq) {
    Snapshot snapshot;
    snapshot.clearBytes = std::move(clearBytes);
    snapshot.seq = seq;
    snapshot.password = Password();
    snapshot.files = SaveFileSet{UserDataFullPath()};
    snapshot.hook = mSettings.replaceHook;
    snapshot.retryPauses = mSettings.saveRetryPauses;
    if (engine::CurrentPlatform() == engine::Platform::Android) {
        snapshot.cloud = engine::Services().Share<PlayerCloudPort>();
    }
    return snapshot;
}

void UserDataManager::SaveUser() {
    if (engine::Services().Get<PlayerHudPort>().IsTutorialShowing()) {
        return;
    }
    if (!mUser || !mUserEnc) {
        engine::LogWarning("SaveUser: no player record to save");
        return;
    }
    if (!SavingAllowed()) {
        return;
    }
    mUser->gold = mUserEnc->Gold;
    mUser->gold_upper = mUserEnc->GoldUpper;
    mUser->gem = mUserEnc->Gem;
    mUser->chef_capacity = mUserEnc->ChefCap;

    auto encoded = EncodeRecord(*mUser);
    if (!encoded) {
        SendEvent("error_encrypt_userdata", {{"exception", encoded.Error()}});
        return;
    }
    auto snapshot = std::make_shared<const Snapshot>(
        MakeSnapshot(std::move(encoded).Value(), ++mNextSnapshotSeq));

    mPendingSaves.fetch_add(1);
    ReapFinishedWorkers();
    auto done = std::make_shared<std::atomic<bool>>(false);
    engine::BackgroundWork::Token work = engine::BackgroundWork::Begin("player save");
    std::lock_guard lock(mWorkersMutex);
    mWorkers.push_back(Worker{std::thread([this, snapshot, done] {
                                  SaveUserTask(*snapshot);
                                  done->store(true);
                              }),
                              done, std::move(work)});
}

void UserDataManager::SaveUserTask(const Snapshot& snapshot) {
    SaveReport report;
    report.seq = snapshot.seq;
    std::optional<std::string> base64;
    {
        std::lock_guard lock(mLock);
        // Saves may reach the lock out of start order: an older snapshot never replaces a
        // newer one that is already written.
        if (snapshot.seq == 0 || snapshot.seq > mLastWrittenSeq) {
            std::optional<std::vector<std::uint8_t>> cipher;
            try {
                cipher = mKeys.Encrypt(snapshot.clearBytes, snapshot.password);
                base64 = Base64Encode(*cipher);
            } catch (const std::exception& e) {
                report.events.push_back({"error_encrypt_userdata", {{"exception", e.what()}}});
            }
            if (cipher) {
                // A full disk or a file held by another program may pass: the same bytes are
                // tried again after each pause.
                std::optional<std::string> error =
                    ReplaceSaveFile(snapshot.files, *cipher, snapshot.hook);
                for (std::size_t i = 0; error && i < snapshot.retryPauses.size(); ++i) {
                    std::this_thread::sleep_for(snapshot.retryPauses[i]);
                    error = ReplaceSaveFile(snapshot.files, *cipher, snapshot.hook);
                }
                if (error) {
                    report.events.push_back({"error_write_userdata", {{"exception", *error}}});
                    report.writeFailure = std::move(error);
                } else if (snapshot.seq > mSavedSeq.load()) {
                    mSavedSeq.store(snapshot.seq);
                }
                if (snapshot.seq != 0) {
                    mLastWrittenSeq = snapshot.seq;
                }
                if (mIsCloudEnabled.load() && mSaveToCloud.load()) {
                    if (snapshot.cloud) {
                        snapshot.cloud->WriteCloudSave(snapshot.clearBytes);
                    }
                    mSaveToCloud.store(false);
                }
            }
        }
    }
    {
        std::lock_guard lock(mLockPrefSave);
        if (base64 && (snapshot.seq == 0 || snapshot.seq > mUserDataStringSeq)) {
            mUserDataString = std::move(*base64);
            mUserDataStringSeq = snapshot.seq;
        }
        mReports.push_back(std::move(report));
    }
    // Last: once no save is pending, the main thread may take every report and quit.
    mPendingSaves.fetch_sub(1);
}

bool UserDataManager::LastSaveWritten() {
    std::lock_guard lock(mLockPrefSave);
    return !mReports.empty() && !mReports.back().writeFailure;
}

void UserDataManager::CheckUserPrefSave() {
    std::optional<std::string> copy;
    std::vector<SaveReport> reports;
    {
        std::lock_guard lock(mLockPrefSave);
        copy = std::move(mUserDataString);
        mUserDataString.reset();
        reports.swap(mReports);
    }
    if (copy) {
        auto& prefs = Prefs();
        prefs.SetString(kPreferenceCopyKey, *copy);
        if (auto s = prefs.Save(); !s) {
            engine::LogWarning("cannot flush the preference store: " + s.Error());
        }
    }
    for (SaveReport& report : reports) {
        DeliverSaveReport(std::move(report));
    }
    if (mScheduledToQuit.load() && mPendingSaves.load() == 0 && !mQuitIssued.exchange(true)) {
        engine::Services().Get<PlayerHudPort>().QuitApplication();
    }
}

void UserDataManager::DeliverSaveReport(SaveReport report) {
    for (const auto& [id, pairs] : report.events) {
        SendEvent(id, pairs);
    }
    if (!report.writeFailure) {
        if (report.seq != 0 && mFailedSavesInARow > 0) {
            engine::LogInfo("the player's save is written again");
            mFailedSavesInARow = 0;
        }
        return;
    }
    engine::LogError("the player's save could not be written: " + *report.writeFailure);
    if (mFailedSavesInARow++ == 0) {
        // Once while the saves keep failing: a storage problem, in the player's words.
        Notify(std::string(text_keys::kStrMsgSaveFailed),
               {*report.writeFailure, UserDataFullPath().parent_path().string()});
    }
}

void UserDataManager::RequestQuit() {
    mScheduledToQuit.store(true);
    if (mPendingSaves.load() == 0 && !mQuitIssued.exchange(true)) {
        engine::Services().Get<PlayerHudPort>().QuitApplication();
    }
}

void UserDataManager::ReapFinishedWorkers() {
    std::lock_guard lock(mWorkersMutex);
    for (auto it = mWorkers.begin(); it != mWorkers.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = mWorkers.erase(it);
        } else {
            ++it;
        }
    }
}

void UserDataManager::WaitForPendingSaves() {
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mWorkersMutex);
        workers.swap(mWorkers);
    }
    for (auto& worker : workers) {
        worker.thread.join();
    }
}

void UserDataManager::FinishSaves() {
    WaitForPendingSaves();
    CheckUserPrefSave();
    // A preference set since the last save (a box ticked during the tutorial, whose saves are
    // skipped) would otherwise be gone at the next start. Nothing is written for a run that
    // never played (no player, as with content that does not fit the save).
    auto& prefs = Prefs();
    if (user() != nullptr && SavingAllowed() && prefs.IsDirty() && prefs.AccessProblem().empty()) {
        if (auto s = prefs.Save(); !s) {
            engine::LogWarning("cannot flush the preference store: " + s.Error());
        }
    }
}

}  // namespace pallamore
