/*
 * Keeps one cloud saved game in step with the player record, and holds the two scene components
 * through which the game reaches cloud data. A read goes from ReadSavedGame to OnOpened and, until
 * a data read has succeeded, on to OnRead. A write commits against the metadata of the last
 * successful open, and OnWritten then reopens the slot to refresh that metadata. The state these
 * steps share sits behind mMutex, which is released before the SDK or a caller's handler is
 * called, so a handler that runs at once on the same thread can take it again.
 */
#include "online/cloud/google_play_data_manager.hpp"

#include <stdexcept>

#include "core/player/save_cipher.hpp"
#include "core/player/user_data_manager.hpp"
#include "data/codec/serializer.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/log.hpp"

namespace pallamore {

namespace {

engine::Handle<GooglePlayDataManager> gInstance;
engine::Handle<GameCenterDataManager> gGameCenterInstance;

// The user data manager is looked up each time bytes are decrypted, not when the closure is made,
// so a slot can be built without touching it.
CloudDecrypt SaveCipherDecrypt() {
    return [](std::span<const std::uint8_t> bytes) {
        return UserDataManager::instance().Decrypt(bytes);
    };
}

}  // namespace

// ---- Slot
// ----------------------------------------------------------------------------------------

CloudSaveSlot::CloudSaveSlot(std::shared_ptr<GameServicesSdk> services, CloudDecrypt decrypt)
    : mServices(std::move(services)), mDecrypt(std::move(decrypt)) {}

bool CloudSaveSlot::HasOpenSlot() const {
    std::lock_guard lock(mMutex);
    return mCurrentGameMetaData.has_value();
}

bool CloudSaveSlot::IsFirstRead() const {
    std::lock_guard lock(mMutex);
    return mIsFirstRead;
}

bool CloudSaveSlot::ReadSavedGame(const std::string& name, ReadDone done) {
    {
        // The name is stored even when there is no saved-game client; OnWritten reopens whichever
        // name was requested last.
        std::lock_guard lock(mMutex);
        mFilename = name;
    }
    if (!mServices || !mServices->HasSavedGameClient()) {
        return false;
    }
    // The handler holds a weak pointer, so a pending request does not keep the slot alive. If the
    // slot is gone when the SDK answers, the answer is dropped and `done` is not called.
    // weak_from_this needs the slot to be owned by a shared_ptr, as Slot() arranges.
    std::weak_ptr<CloudSaveSlot> weak = weak_from_this();
    mServices->OpenWithAutomaticConflictResolution(
        name, [weak, done = std::move(done)](SavedGameRequestStatus status,
                                             std::optional<SavedGameMetadata> game) {
            if (auto self = weak.lock()) {
                self->OnOpened(status, std::move(game), done);
            }
        });
    return true;
}

void CloudSaveSlot::OnOpened(SavedGameRequestStatus status, std::optional<SavedGameMetadata> game,
                             ReadDone done) {
    engine::LogInfo(std::string("Saved Game Read: ") + SavedGameRequestStatusName(status));
    // A success that brings no metadata counts as a failure too. Metadata from an earlier open
    // stays in place, so writes can still use it.
    if (status != SavedGameRequestStatus::Success || !game) {
        if (done) {
            done({ReadResult::Outcome::Failed, std::nullopt});
        }
        return;
    }
    ReadResult already;
    bool read = false;
    {
        std::lock_guard lock(mMutex);
        mCurrentGameMetaData = *game;
        // The flag is sampled here but cleared in OnRead, so a data read that fails leaves the
        // next request free to try again. Two opens that overlap can both see it set; OnRead
        // settles which of them counts.
        read = mIsFirstRead;
        if (!read) {
            already = {ReadResult::Outcome::AlreadyRead, mFirstRecord};
        }
    }
    if (!read) {
        // The data was read before: this open refreshed the held metadata only.
        if (done) {
            done(std::move(already));
        }
        return;
    }
    std::weak_ptr<CloudSaveSlot> weak = weak_from_this();
    mServices->ReadBinaryData(
        *game,
        [weak, done = std::move(done)](SavedGameRequestStatus s, std::vector<std::uint8_t> bytes) {
            if (auto self = weak.lock()) {
                self->OnRead(s, std::move(bytes), done);
            }
        });
}

void CloudSaveSlot::OnRead(SavedGameRequestStatus status, std::vector<std::uint8_t> bytes,
                           ReadDone done) {
    engine::LogInfo(std::string("Saved Game Binary Read: ") + SavedGameRequestStatusName(status));
    if (status != SavedGameRequestStatus::Success) {
        if (done) {
            done({ReadResult::Outcome::Failed, std::nullopt});
        }
        return;
    }
    // Decoding comes before the lock, so the injected decrypt function does not run while mMutex
    // is held.
    std::optional<MsgUser> record = ReadCloudRecord(bytes, mDecrypt);
    ReadResult result;
    {
        std::lock_guard lock(mMutex);
        // The flag is cleared even when the bytes gave no record; later requests then get
        // AlreadyRead with none. Example: requests A and B both opened while the flag was set. If
        // A's bytes arrive first, A gets Read, and B gets AlreadyRead with A's record while its
        // own decoded copy is discarded.
        if (mIsFirstRead) {
            mIsFirstRead = false;
            mFirstRecord = record;
            result = {ReadResult::Outcome::Read, std::move(record)};
        } else {
            // Two requests read at once: the one that finished first gave the record.
            result = {ReadResult::Outcome::AlreadyRead, mFirstRecord};
        }
    }
    if (done) {
        done(std::move(result));
    }
}

void CloudSaveSlot::WriteSavedGame(std::span<const std::uint8_t> bytes) {
    std::optional<SavedGameMetadata> game;
    {
        std::lock_guard lock(mMutex);
        // A copy is taken so that the commit below can run without the lock, even if another open
        // replaces the metadata meanwhile.
        game = mCurrentGameMetaData;
    }
    if (!game) {
        ReadSavedGame(kSlotName);
        return;
    }
    // The played time comes from the bytes being written, not from the live record, which the
    // main thread keeps changing.
    float playtime = 0.0f;
    // Bytes that do not decode are committed all the same, with a playtime of 0.
    if (auto decoded = DecodeRecord<MsgUser>(bytes)) {
        playtime = decoded->playtime;
    }
    const std::string description = "Saved at: " + engine::DefaultClock().Now().ToText();
    std::weak_ptr<CloudSaveSlot> weak = weak_from_this();
    // mServices needs no null test here: metadata is held only after an open that went through it.
    // The bytes are copied because the span belongs to the caller and the commit may finish after
    // this call returns.
    mServices->CommitUpdate(*game, CloudPlayedSeconds(playtime), description,
                            std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                            [weak](SavedGameRequestStatus status, SavedGameMetadata) {
                                if (auto self = weak.lock()) {
                                    self->OnWritten(status);
                                }
                            });
}

// A failed commit is logged and not retried, and the held metadata stays as it was. The reopen
// after a success cannot start another write, so the two do not chase each other.
void CloudSaveSlot::OnWritten(SavedGameRequestStatus status) {
    if (status != SavedGameRequestStatus::Success) {
        engine::LogWarning(std::string("Saved Game Write: ") + SavedGameRequestStatusName(status));
        return;
    }
    std::string name;
    {
        std::lock_guard lock(mMutex);
        name = mFilename;
    }
    ReadSavedGame(name);
}

// ---- Component
// -----------------------------------------------------------------------------------

void GooglePlayDataManager::Describe(engine::TypeBuilder<GooglePlayDataManager>& /*type*/) {}

GooglePlayDataManager* GooglePlayDataManager::instance() {
    GooglePlayDataManager* current = gInstance.Get();
    // An instance already marked for destruction counts as none, so a new one can take its place
    // before the old one is gone.
    return current != nullptr && !current->IsDestroyPending() ? current : nullptr;
}

GooglePlayDataManager& GooglePlayDataManager::EnsureInstance() {
    if (GooglePlayDataManager* current = instance()) {
        return *current;
    }
    engine::GameObject& object = engine::GameObject::Create("GooglePlayDataManager");
    return object.AddComponent<GooglePlayDataManager>();
}

const std::shared_ptr<CloudSaveSlot>& GooglePlayDataManager::Slot() {
    if (!mSlot) {
        // The slot takes the services in use at this moment and keeps them; a later
        // SetGameServices does not reach a slot that already exists.
        mSlot = std::make_shared<CloudSaveSlot>(CurrentGameServices(), SaveCipherDecrypt());
    }
    return mSlot;
}

void GooglePlayDataManager::OnCreate() {
    // A second instance leaves before mIsInstance is set, so its own OnDestroy does not touch the
    // handle of the one that stays.
    if (instance() != nullptr) {
        Owner().Destroy();
        return;
    }
    gInstance = this;
    mIsInstance = true;
    Owner().SurviveSceneLoads();
    Slot();
}

void GooglePlayDataManager::OnDestroy() {
    // The handle is compared as well as the flag: a replacement may have claimed it while this
    // instance was waiting to be destroyed, and must not be cleared.
    if (mIsInstance && gInstance.Get() == this) {
        gInstance.Reset();
    }
}

// ---- The other platform
// ---------------------------------------------------------------------------

void GameCenterDataManager::Describe(engine::TypeBuilder<GameCenterDataManager>& /*type*/) {}

GameCenterDataManager* GameCenterDataManager::instance() {
    GameCenterDataManager* current = gGameCenterInstance.Get();
    return current != nullptr && !current->IsDestroyPending() ? current : nullptr;
}

void GameCenterDataManager::OnCreate() {
    if (instance() != nullptr) {
        Owner().Destroy();
        return;
    }
    gGameCenterInstance = this;
    mIsInstance = true;
    Owner().SurviveSceneLoads();
}

void GameCenterDataManager::OnDestroy() {
    // The same double test as in GooglePlayDataManager: a duplicate or an already replaced
    // instance leaves the handle alone.
    if (mIsInstance && gGameCenterInstance.Get() == this) {
        gGameCenterInstance.Reset();
    }
}

void GameCenterDataManager::OnReadGameComplete(const std::string& text) {
    std::optional<MsgUser> record;
    // Text that cannot be decoded leaves `record` empty and the callback still runs, so a listener
    // hears of failures too. The callback sits outside the try block, so an exception it throws is
    // not mistaken for bad Base64.
    try {
        record = ReadCloudRecord(Base64Decode(text), SaveCipherDecrypt());
    } catch (const std::invalid_argument&) {
        engine::LogInfo("Read iOS Game Binary failed");
    }
    if (OnReadComplete) {
        OnReadComplete(std::move(record));
    }
}

void RegisterCloudComponents() {
    engine::TypeRegistry::Instance().Register<GooglePlayDataManager>();
    engine::TypeRegistry::Instance().Register<GameCenterDataManager>();
}

}  // namespace pallamore
