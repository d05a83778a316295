/*
 * Holds the process's current game-services and mobile-backend objects, creating desktop versions
 * without real services when none has been set. One mutex guards both pointers. Callers receive
 * shared ownership, so replacing an object does not destroy one that is still in use elsewhere.
 */
#include "online/cloud/game_services.hpp"

#include <mutex>

namespace pallamore {

namespace {

// Drops the handlers it is given without calling them, so code that waits for one does not
// continue. HasSavedGameClient returns false, which lets a caller find out before opening a saved
// game.
class DesktopGameServices final : public GameServicesSdk {
  public:
    void InitializeAndActivate() override {}
    std::string GetServerAuthCode() override { return ""; }
    void SignOut() override {}
    void ShowAchievementsUI(std::function<void()> /*onClosed*/) override {}
    bool HasSavedGameClient() const override { return false; }
    void OpenWithAutomaticConflictResolution(const std::string& /*filename*/,
                                             OpenHandler /*handler*/) override {}
    void ReadBinaryData(const SavedGameMetadata& /*game*/, ReadHandler /*handler*/) override {}
    void CommitUpdate(const SavedGameMetadata& /*game*/, std::int64_t /*playedTimeSeconds*/,
                      const std::string& /*description*/, std::vector<std::uint8_t> /*bytes*/,
                      CommitHandler /*handler*/) override {}
};

// Unlike the game services above, this answers through its callbacks, and does so before the
// method returns. A caller must therefore not hold a non-recursive lock that its callback also
// takes.
class DesktopMobileBackend final : public MobileBackend {
  public:
    static constexpr int kUnavailableOnThisPlatform = 2;
    void CheckAndFixDependencies(std::function<void(int status)> continuation) override {
        continuation(kUnavailableOnThisPlatform);
    }
    std::shared_ptr<void> DefaultApp() override { return nullptr; }
    void SignInWithServerAuthCode(const std::string& /*serverAuthCode*/,
                                  std::function<void(BackendSignInResult)> done) override {
        BackendSignInResult result;
        result.faulted = true;
        result.error = "no mobile backend on this platform";
        done(std::move(result));
    }
};

std::mutex gMutex;
std::shared_ptr<GameServicesSdk> gServices;
std::shared_ptr<MobileBackend> gBackend;

}  // namespace

// The switch has no default, so compilers can warn when a new status lacks a name; the final
// return takes values cast from integers that match no enumerator.
const char* SavedGameRequestStatusName(SavedGameRequestStatus status) {
    switch (status) {
        case SavedGameRequestStatus::Success:
            return "Success";
        case SavedGameRequestStatus::TimeoutError:
            return "TimeoutError";
        case SavedGameRequestStatus::InternalError:
            return "InternalError";
        case SavedGameRequestStatus::AuthenticationError:
            return "AuthenticationError";
        case SavedGameRequestStatus::BadInputError:
            return "BadInputError";
    }
    return "Unknown";
}

std::shared_ptr<GameServicesSdk> CurrentGameServices() {
    std::lock_guard lock(gMutex);
    // Checked and filled under the lock, so simultaneous first callers share one instance.
    if (!gServices) {
        gServices = std::make_shared<DesktopGameServices>();
    }
    return gServices;
}

void SetGameServices(std::shared_ptr<GameServicesSdk> services) {
    std::lock_guard lock(gMutex);
    gServices = std::move(services);
}

std::shared_ptr<MobileBackend> CurrentMobileBackend() {
    std::lock_guard lock(gMutex);
    if (!gBackend) {
        gBackend = std::make_shared<DesktopMobileBackend>();
    }
    return gBackend;
}

// Null brings back the desktop backend at the next CurrentMobileBackend call.
void SetMobileBackend(std::shared_ptr<MobileBackend> backend) {
    std::lock_guard lock(gMutex);
    gBackend = std::move(backend);
}

}  // namespace pallamore
