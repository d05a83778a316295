#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/records/user_records.hpp"
#include "platform/support/kobal_singleton.hpp"

namespace engine {
class PreferenceStore;
}

namespace pallamore {

class CloudSaveSlot;

// The process-wide login manager: drives the content patch, checks the MD5 of every listed
// ".pb" file, then loads the game data and the player; answers the data files' local paths; and
// runs the sign-in chain with the one-time cloud read.
//
// Notifications are single-slot delegates (a setter replaces the one before). The patch side
// runs on the main thread. The sign-in chain goes on on the backend's worker thread after the
// credential sign-in, so SetOnCheckCloudDataCompleted's handler may run there; the fields it
// leaves (CloudLoggedIn, UserCloudData) are safe to read once that handler ran.
class LoginManager : public ComponentSingleton<LoginManager> {
  public:
    static constexpr std::string_view kTypeName = "LoginManager";
    static void Describe(engine::TypeBuilder<LoginManager>& type);

    using deleLoginCompleted = std::function<void(bool ok)>;
    using delePatchProgress = std::function<void(float percent)>;
    // The download's progress in files (done, of all) with a text for the player. The callers
    // set it as they set the patch progress; the patchers of this platform report percents only
    // (SetOnPatchProgress), so nothing raises it here.
    using deleDownloadProgress =
        std::function<void(std::int64_t current, std::int64_t total, const std::string& message)>;
    // A patch run or the data-file check ended without completion; the text says why (for the
    // log, not for the player).
    using delePatchFailed = std::function<void(const std::string& reason)>;
    using deleCheckCloudDataComplete = std::function<void()>;

    void SetOnPatchCompleted(deleLoginCompleted d) { mOnPatchCompleted = std::move(d); }
    void SetOnPatchProgress(delePatchProgress d) { mOnPatchProgress = std::move(d); }
    void SetOnDownloadProgress(deleDownloadProgress d) { mOnDownloadProgress = std::move(d); }
    void SetOnPatchFailed(delePatchFailed d) { mOnPatchFailed = std::move(d); }
    void SetOnCheckCloudDataCompleted(deleCheckCloudDataComplete d);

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
    // The list handler: maps the list, then runs the data-file check.
    void OnPatchComplete();
    // Verifies every listed ".pb" file, then loads the game data and the player and reports.
    void _CheckDataFiles();
    static bool IsPatched() { return mPatched; }
    // Names in list order.
    static const std::vector<std::string>& ListedNames() { return mNames; }

    // ---- Sign-in and the cloud check ----------------------------------------------------------
    void InitGPGs();
    // The sign-in chain; ends in SetOnCheckCloudDataCompleted's handler on every path.
    void LoginGameCenter();
    void ProceedBackendAuth();
    void CheckCloudData();

    bool CloudLoggedIn() const { return mCloudLoggedIn.load(); }
    // The record the cloud read delivered; none until one was read.
    std::optional<MsgUser> UserCloudData() const;
    void SetFBApp(std::shared_ptr<void> app);
    std::shared_ptr<void> FBApp() const;
    bool HasFAuth() const { return mFAuth.load(); }

    // Back to the state of a new process (tests).
    static void ResetForTesting();

  protected:
    void OnCreate() override;

  private:
    void Fail(const std::string& reason);
    void OnLoginResult(bool isSucc);
    void CompleteCloudCheck();
    static engine::PreferenceStore& Preferences();

    deleLoginCompleted mOnPatchCompleted = [](bool) {};
    delePatchProgress mOnPatchProgress = [](float) {};
    deleDownloadProgress mOnDownloadProgress = [](std::int64_t, std::int64_t, const std::string&) {
    };
    delePatchFailed mOnPatchFailed;

    static inline std::vector<std::string> mNames;
    static inline std::vector<std::pair<std::string, std::string>> mNameToUrl;
    static inline std::vector<std::pair<std::string, std::string>> mNameToMD5;
    static inline bool mPatched = false;

    mutable std::mutex mMutex;  // the fields below that the backend's worker writes
    deleCheckCloudDataComplete mOnCheckCloudDataCompleted;
    std::optional<MsgUser> mUserCloudData;
    std::shared_ptr<void> mFBApp;
    std::shared_ptr<CloudSaveSlot> mCloudSlot;  // taken on the main thread for the worker
    std::atomic<bool> mCloudLoggedIn{false};
    std::atomic<bool> mFAuth{false};
};

// The world's start of the patch (its online port's StartPatch): both progresses to nothing,
// completion to `onCompleted`, then StartPatch, which after the intro's run reports completion at
// once.
void StartWorldPatch(std::function<void(bool ok)> onCompleted);

}  // namespace pallamore
