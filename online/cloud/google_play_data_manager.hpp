#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"
#include "online/cloud/cloud_record.hpp"
#include "online/cloud/game_services.hpp"

namespace pallamore {

// The cloud slot itself: one saved game "userinfo" on the game-services SDK holding the clear
// player record. Thread-safe: reads start on the main thread or a backend worker, writes come
// from the save worker and the SDK's handlers run wherever the SDK delivers them.
//
// The slot holds the clear record, friends' names included, because that is what every copy of
// the game on other devices reads; the SDK's own account protection is all that guards it.
class CloudSaveSlot : public std::enable_shared_from_this<CloudSaveSlot> {
  public:
    static constexpr const char* kSlotName = "userinfo";

    // What one read request came to. The slot's data is read once per process, by the first
    // request whose open and data read both succeed; every request after that finds the record
    // that first read gave (none when its bytes held no record).
    struct ReadResult {
        enum class Outcome {
            Read,         // this request read the data
            AlreadyRead,  // an earlier request had read it
            Failed,       // the open or the data read failed; the next request tries again
        };
        Outcome outcome = Outcome::Failed;
        std::optional<MsgUser> record;
    };
    // Called once per request, on the thread the SDK answers on.
    using ReadDone = std::function<void(ReadResult)>;

    CloudSaveSlot(std::shared_ptr<GameServicesSdk> services, CloudDecrypt decrypt);

    // Opens the slot; the first successful open also reads its data. `done` hears of this
    // request's outcome and of nothing else. Without a saved-game client nothing happens (false,
    // and `done` is not called).
    bool ReadSavedGame(const std::string& name, ReadDone done = {});
    // Commits the clear record bytes to the open slot with the record's played time and "Saved
    // at: <local date and time>"; with no open slot the bytes are dropped and the slot opened.
    void WriteSavedGame(std::span<const std::uint8_t> bytes);

    bool HasOpenSlot() const;
    bool IsFirstRead() const;

  private:
    void OnOpened(SavedGameRequestStatus status, std::optional<SavedGameMetadata> game,
                  ReadDone done);
    void OnRead(SavedGameRequestStatus status, std::vector<std::uint8_t> bytes, ReadDone done);
    void OnWritten(SavedGameRequestStatus status);

    std::shared_ptr<GameServicesSdk> mServices;
    CloudDecrypt mDecrypt;
    mutable std::mutex mMutex;
    std::optional<SavedGameMetadata> mCurrentGameMetaData;
    std::string mFilename;
    bool mIsFirstRead = true;
    std::optional<MsgUser> mFirstRecord;  // what the first read gave
};

// The scene component that owns the cloud slot; the first instance is kept across scene loads,
// later ones destroy their own object. It must exist from the intro scene on.
class GooglePlayDataManager : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.GooglePlayDataManager";
    static void Describe(engine::TypeBuilder<GooglePlayDataManager>& type);

    // The surviving instance, or null.
    static GooglePlayDataManager* instance();
    // The instance, made on a new surviving object when there is none.
    static GooglePlayDataManager& EnsureInstance();

    // The slot (shared with the save hook, which must not reach the component from its thread).
    const std::shared_ptr<CloudSaveSlot>& Slot();

    bool ReadSavedGame(const std::string& name, CloudSaveSlot::ReadDone done = {}) {
        return Slot()->ReadSavedGame(name, std::move(done));
    }

  protected:
    void OnCreate() override;
    void OnDestroy() override;

  private:
    std::shared_ptr<CloudSaveSlot> mSlot;
    bool mIsInstance = false;
};

// The other platform's cloud manager. Its game center stores nothing in this system: reads and
// writes do nothing; a Base64 record handed to OnReadGameComplete is read as the slot's data is.
// The first instance is kept, later ones destroy their own object.
class GameCenterDataManager : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.GameCenterDataManager";
    static void Describe(engine::TypeBuilder<GameCenterDataManager>& type);

    static GameCenterDataManager* instance();

    std::function<void(std::optional<MsgUser>)> OnReadComplete;

    void ReadSavedGame() {}
    void WriteSavedGame(const std::string& /*text*/) {}
    // Decodes the Base64 text and reads the record (none for text that is not Base64 or holds
    // no record), then calls OnReadComplete when it is set.
    void OnReadGameComplete(const std::string& text);

  protected:
    void OnCreate() override;
    void OnDestroy() override;

  private:
    bool mIsInstance = false;
};

// Registers the cloud component types. Idempotent.
void RegisterCloudComponents();

}  // namespace pallamore
