#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/records/user_records.hpp"
#include "online/content/file_list.hpp"
#include "online/startup/sign_in_state.hpp"
#include "platform/network/kobal_game_patcher.hpp"
#include "platform/support/kobal_singleton.hpp"

namespace engine {
class PreferenceStore;
}

namespace pallamore {

// The process-wide login manager: drives the content patch, checks the MD5 of every listed
// ".pb" file, then loads the game data and the player; answers the data files' local paths; and
// runs the sign-in chain with the one-time cloud read.
//
// Notifications are single-slot delegates (a setter replaces the one before). The patch side
// runs on the main thread. The sign-in chain goes on on the backend's worker thread after the
// credential sign-in, so SetOnCheckCloudDataCompleted's handler may run there; the fields it
// leaves (CloudLoggedIn, UserCloudData) are safe to read once that handler ran. What the chain
// shares with those threads is the SignInState, never the component.
class LoginManager : public ComponentSingleton<LoginManager> {
  public:
    static constexpr std::string_view kTypeName = "LoginManager";
    static void Describe(engine::TypeBuilder<LoginManager>& type);

    using deleLoginCompleted = std::function<void(bool ok)>;
    using delePatchProgress = std::function<void(float percent)>;
    // A patch run or the data-file check ended without completion (the reason is for the log,
    // not for the player).
    using delePatchFailed = std::function<void(const PatchFailure& failure)>;
    using deleCheckCloudDataComplete = std::function<void()>;

    void SetOnPatchCompleted(deleLoginCompleted d) { mOnPatchCompleted = std::move(d); }
    void SetOnPatchProgress(delePatchProgress d) { mOnPatchProgress = std::move(d); }
    void SetOnPatchFailed(delePatchFailed d) { mOnPatchFailed = std::move(d); }
    void SetOnCheckCloudDataCompleted(deleCheckCloudDataComplete d) {
        mSignIn->SetCompletion(std::move(d));
    }

    // ---- Content patch and data-file check ----------------------------------------------------
    // Reports completion at once when the data files were verified and loaded in this process;
    // else starts a patch run (again after a failed one).
    void StartPatch();
    // The local path of a listed data file ("" for a name not in the list).
    std::string GetFileFullPath(std::string_view name) const;
    // The listed URL of a file ("" for a name not in the list).
    std::string GetUrl(std::string_view name) const;
    // MD5 of the file's bytes, 32 lower-case hex digits; "" for an empty path or no file.
    static std::string Md5Sum(const std::string& path);
    // The list filter: the patcher's file list in, the download list out (an empty one when the
    // list is not fit for use; the run then fails when it completes).
    std::string FilterFileList(const std::string& list);
    // The list handler: takes the list, then runs the data-file check.
    void OnPatchComplete();
    // Verifies every listed ".pb" file; only then are the list's names mapped (GetFileFullPath
    // answers nothing before), the patch folder cleared of what the list does not name, the
    // string tables dropped for the verified ones, and the game data and the player loaded.
    void _CheckDataFiles();
    static bool IsPatched() { return mPatched; }
    // The names of the verified list, in list order (none before a check passed).
    static const std::vector<std::string>& ListedNames() { return mNames; }

    // ---- Sign-in and the cloud check ----------------------------------------------------------
    void InitGPGs();
    // The sign-in chain: game services, the backend, the one-time cloud read. It ends in the
    // completion set when it began (SetOnCheckCloudDataCompleted), once, unless a newer chain
    // began or the cloud was given up before it ended.
    void LoginGameCenter();

    bool CloudLoggedIn() const { return mSignIn->CloudLoggedIn(); }
    // The record the cloud read delivered; none until one was read.
    std::optional<MsgUser> UserCloudData() const { return mSignIn->CloudRecord(); }
    void SetFBApp(std::shared_ptr<void> app) { mSignIn->SetFBApp(std::move(app)); }
    std::shared_ptr<void> FBApp() const { return mSignIn->FBApp(); }
    bool HasFAuth() const { return mSignIn->HasFAuth(); }
    // The caller stopped waiting for the chain under way: the cloud is unavailable for the rest
    // of the run (see SignInState::GiveUpCloud). False when no chain was under way.
    bool GiveUpCloud() { return mSignIn->GiveUpCloud(); }
    // The state the chain's worker-thread steps share, taken on the main thread by whoever hands
    // a continuation to another thread.
    const std::shared_ptr<SignInState>& SharedSignInState() const { return mSignIn; }

    // Back to the state of a new process (tests).
    static void ResetForTesting();

  protected:
    void OnCreate() override;

  private:
    void Fail(const std::string& reason);
    static void UnpublishDataFiles();
    void OnLoginResult(const SignInState::Chain& chain, bool isSucc);
    void ProceedBackendAuth(const SignInState::Chain& chain);
    static engine::PreferenceStore& Preferences();

    deleLoginCompleted mOnPatchCompleted = [](bool) {};
    delePatchProgress mOnPatchProgress = [](float) {};
    delePatchFailed mOnPatchFailed;

    static inline std::vector<std::string> mNames;
    static inline std::vector<std::pair<std::string, std::string>> mNameToUrl;
    static inline std::vector<std::pair<std::string, std::string>> mNameToMD5;
    static inline bool mPatched = false;
    std::vector<ListedFile> mCheckedFiles;  // the list under the data-file check

    std::shared_ptr<SignInState> mSignIn = std::make_shared<SignInState>();
};

// The world's start of the patch (its online port's StartPatch): progress to nothing, completion
// to `onCompleted`, then StartPatch, which after the intro's run reports completion at once.
void StartWorldPatch(std::function<void(bool ok)> onCompleted);

}  // namespace pallamore
