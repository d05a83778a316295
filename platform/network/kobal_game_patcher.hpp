#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native/native_bridge.hpp"
#include "platform/network/http_transport.hpp"
#include "platform/support/kobal_singleton.hpp"

namespace pallamore {

// The content patcher's facade: on Android it drives the native plugin's patcher; elsewhere the
// library's own fallback (KobalGamePatcherDummyImpl), which fetches the version document, the list
// document and every listed file over HTTP(S), stores the files in the data folder and answers
// their local paths and MD5s. Both report through the facade's replies, which forward to the
// delegates set by the caller.
class KobalGamePatcher : public KobalSingleton<KobalGamePatcher>, public NativeReplyReceiver {
  public:
    static constexpr const char* kTypeName = "KobalGameLib.KobalGamePatcher";

    using deleCheckToBeUpdatedFileEngine = std::function<std::string(const std::string& list)>;
    using deleEventPopupClosed = std::function<void(bool willBeLaunchOtherApp)>;
    using delePatchComplete = std::function<void()>;
    using deleDownloadStatus = std::function<void(float percent)>;
    using deleFirstTimeAppInstall = std::function<void()>;
    // Called instead of completion when the fallback's run fails (a fetch failed, a document was
    // malformed, a file did not match its checksum or had an unsafe name).
    using delePatchFailed = std::function<void(const std::string& reason)>;

    void SetOnCheckToBeUpdatedFileEngine(deleCheckToBeUpdatedFileEngine d) {
        mOnCheck = std::move(d);
    }
    void SetOnEventPopupClosed(deleEventPopupClosed d) { mOnEventPopupClosed = std::move(d); }
    void SetOnPatchComplete(delePatchComplete d) { mOnPatchComplete = std::move(d); }
    void SetOnDownloadStatus(deleDownloadStatus d) { mOnDownloadStatus = std::move(d); }
    void SetOnFirstTimeAppInstall(deleFirstTimeAppInstall d) {
        mOnFirstTimeAppInstall = std::move(d);
    }
    void SetOnPatchFailed(delePatchFailed d) { mOnPatchFailed = std::move(d); }

    static const std::string& AppId() { return mAppId; }
    static const std::string& CmsId() { return mCmsId; }

    // Stores the ids; with no `dnsPrefix` nothing more; else starts a patch run.
    void InitPatcher(const std::string& cmsId, const std::string& appId,
                     const std::optional<std::string>& dnsPrefix);
    void SetEngineMode(bool b);
    void ResumeCheckToBeUpdatedFile(const std::string& json);
    std::string GetListConfig();
    // The local path of the downloaded file of `url`; off the device "" when that URL was not
    // stored by the last run.
    std::string GetPatchFilePath(const std::string& url);
    bool IsPatchFileExist(const std::string& url);
    // MD5 (lower-case hex) of the file at `path`; "" when there is no file.
    std::string CalcMD5(const std::string& path);
    void ShowEvents();
    // Blocking fetch of a URL's text ("" on failure, with a diagnostic).
    std::string GetTextDataFromUrl(const std::string& url);
    // Available memory in bytes (the plugin's answer on the phones, the system's on the desktop).
    std::int64_t GetVirtualMemory();
    // Whether `needSpace` bytes are free at `dataPath`.
    bool CheckFreeSpace(const std::string& dataPath, std::int64_t needSpace);

    // Replies.
    void onVyPatcherCheckToBeUpdatedFileEngine(const std::string& list);
    void onVyPatcherDownloadStatus(const std::string& percent);
    void onVyPatcherPatchComplete();
    void onVyPatcherFirstTimeAppInstall();
    void onVyPatcherEventPopupClosed(const std::string& text);
    void onVyPatcherPatchFailed(const std::string& reason);

    bool OnNativeReply(std::string_view method, const NativeText& argument) override;
    void OnCreate() override;

  private:
    deleCheckToBeUpdatedFileEngine mOnCheck;
    deleEventPopupClosed mOnEventPopupClosed;
    delePatchComplete mOnPatchComplete;
    deleDownloadStatus mOnDownloadStatus;
    deleFirstTimeAppInstall mOnFirstTimeAppInstall;
    delePatchFailed mOnPatchFailed;

    static inline std::string mAppId;
    static inline std::string mCmsId;
};

// The off-device fallback patcher. Steps run one after the other, each 0.01 s of game clock after
// the previous one: Begin (status "0"), DownloadVersion, DownloadList, DiffList (hands the list to
// the facade's filter and waits for its answer), CheckFileAndDownload (each file fetched, checked
// against its checksum and stored atomically in the patch folder; a status after each), End
// (status "100", then first-install and completion). Any failure ends the run with the facade's
// failure reply instead, and no completion.
class KobalGamePatcherDummyImpl : public KobalSingleton<KobalGamePatcherDummyImpl> {
  public:
    static constexpr const char* kTypeName = "KobalGameLib.KobalGamePatcherDummyImpl";

    enum class SimplePatcherState {
        Begin = 0,
        DownloadVersion = 1,
        DownloadList = 2,
        DiffList = 3,
        CheckFileAndDownload = 4,
        End = 5,
    };

    struct WebFile {
        std::string url;
        std::optional<std::string> checksum;  // none: not verified
        std::string name;                     // the stored file name (the list's "localpath")
    };

    void initPatcher(const std::string& cmsId, const std::string& appId,
                     const std::string& dnsPrefix);
    void resumeCheckToBeUpdatedFile(const std::string& json);
    void setUsePhoneConfiguration(bool b) { mUsePhoneConfig = b; }
    std::string getTextDataFromUrl(const std::string& url);

    const std::string& ListData() const { return mListData; }
    const std::string& VersionUrl() const { return mVersionUrl; }
    const std::string& Version() const { return mVersion; }
    SimplePatcherState State() const { return mState; }
    const std::vector<WebFile>& DownloadList() const { return mDownloadList; }
    // True while a run is in progress (between initPatcher and its completion or failure).
    bool IsRunning() const { return mRunning; }

    // The local path a URL was stored at by the last run, or "".
    std::string LocalPathOf(const std::string& url) const;

    // The folder downloaded files are kept in: <data folder>/<PlatformSettings::patchFolder>.
    static std::filesystem::path PatchFolder();

    // The step scheduled by moveNextState (a delayed call by method name).
    void commandDispatcher();

    void OnUpdate() override;

    static void Describe(engine::TypeBuilder<KobalGamePatcherDummyImpl>& type);

  private:
    void moveNextState(SimplePatcherState s);
    void Fail(const std::string& reason);
    KobalGamePatcher* Facade();
    void StartFetch(const std::string& url);
    void OnVersionFetched(const HttpResult& result);
    void OnListFetched(const HttpResult& result);
    void OnFileFetched(const HttpResult& result);
    void ReportFileStatus();

    std::string mVersion;
    std::string mVersionUrl;
    std::string mListData;
    std::string mListDataUrl;
    std::vector<WebFile> mDownloadList;
    bool mUsePhoneConfig = true;
    SimplePatcherState mState = SimplePatcherState::Begin;

    bool mRunning = false;
    std::shared_ptr<HttpTransfer> mFetch;  // the fetch in flight
    void (KobalGamePatcherDummyImpl::*mOnFetched)(const HttpResult&) = nullptr;
    std::size_t mFileIndex = 0;
    std::map<std::string, std::string> mUrlToPath;
};

}  // namespace pallamore
