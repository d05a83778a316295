#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pallamore {

// The request statuses of the game-services SDK's saved games (Success is 1; the others are
// failures of one kind or another).
enum class SavedGameRequestStatus : std::int32_t {
    Success = 1,
    TimeoutError = -1,
    InternalError = -2,
    AuthenticationError = -3,
    BadInputError = -4,
};
const char* SavedGameRequestStatusName(SavedGameRequestStatus status);

// What the SDK tells about an open saved game.
struct SavedGameMetadata {
    std::string filename;
    std::int64_t totalTimePlayedSeconds = 0;
    std::string description;
};

// The game-services SDK (sign-in, server auth code, saved games). Only the phone builds have
// one; the desktop answers as a device without game services would: nothing to configure, no
// server auth code, no saved-game client. Handlers may run on any thread.
class GameServicesSdk {
  public:
    virtual ~GameServicesSdk() = default;

    // Builds the configuration (saved games on, a server auth code without forced refresh and an
    // id token requested), initializes the SDK with it and makes it the platform's social
    // service, so that the game center's sign-in signs in to game services.
    virtual void InitializeAndActivate() = 0;
    // The server auth code of the signed-in player ("" when there is none). A credential: never
    // logged.
    virtual std::string GetServerAuthCode() = 0;
    virtual void SignOut() = 0;
    // Shows the achievement screen; `onClosed` when it goes away.
    virtual void ShowAchievementsUI(std::function<void()> onClosed) = 0;

    virtual bool HasSavedGameClient() const = 0;
    using OpenHandler =
        std::function<void(SavedGameRequestStatus, std::optional<SavedGameMetadata>)>;
    // Opens a saved game by name, conflicts resolved automatically (cache or network; the longest
    // played time wins).
    virtual void OpenWithAutomaticConflictResolution(const std::string& filename,
                                                     OpenHandler handler) = 0;
    using ReadHandler =
        std::function<void(SavedGameRequestStatus, std::vector<std::uint8_t> bytes)>;
    virtual void ReadBinaryData(const SavedGameMetadata& game, ReadHandler handler) = 0;
    using CommitHandler = std::function<void(SavedGameRequestStatus, SavedGameMetadata)>;
    // Commits the bytes with the update's played time and description.
    virtual void CommitUpdate(const SavedGameMetadata& game, std::int64_t playedTimeSeconds,
                              const std::string& description, std::vector<std::uint8_t> bytes,
                              CommitHandler handler) = 0;
};

// The outcome of a backend credential sign-in.
struct BackendSignInResult {
    bool canceled = false;
    bool faulted = false;
    std::string error;  // the fault's text
    // The signed-in user (personal data: not for logs).
    std::string displayName;
    std::string userId;
};

// The mobile backend SDK: its dependency check and the sign-in with a game-services credential.
// Continuations run on a worker thread. The desktop has no backend: the check answers
// "unavailable" and a sign-in fails.
class MobileBackend {
  public:
    virtual ~MobileBackend() = default;
    static constexpr int kAvailable = 0;
    // Answers the dependency status (kAvailable, or another value naming what is missing).
    virtual void CheckAndFixDependencies(std::function<void(int status)> continuation) = 0;
    // The SDK's default app handle, valid once the check answered kAvailable.
    virtual std::shared_ptr<void> DefaultApp() = 0;
    virtual void SignInWithServerAuthCode(const std::string& serverAuthCode,
                                          std::function<void(BackendSignInResult)> done) = 0;
};

// The services in use: installed once at start (a phone build its SDKs, tests their doubles);
// without an installation the desktop answers above.
std::shared_ptr<GameServicesSdk> CurrentGameServices();
void SetGameServices(std::shared_ptr<GameServicesSdk> services);
std::shared_ptr<MobileBackend> CurrentMobileBackend();
void SetMobileBackend(std::shared_ptr<MobileBackend> backend);

}  // namespace pallamore
