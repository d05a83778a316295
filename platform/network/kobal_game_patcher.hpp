#pragma once

#include <cstdint>
#include <filesystem>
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

// Why a patch run ended without completion. `reason` is for the log; `storage` tells that the
// data folder was the cause (full, or not writable), not the host or the network.
struct PatchFailure {
    std::string reason;
    bool storage = false;
};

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
    // Called instead of completion when the fallback's run fails (a fetch failed or stalled, a
    // document was malformed, a file did not match its checksum, had an unsafe name or lay
    // outside a local host's folder, the content was larger than its bound, or the data folder
    // had no room for it).
    using delePatchFailed = std::function<void(const PatchFailure& failure)>;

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
    // After a patch whose files were all verified: the downloaded files that `names` does not
    // list are removed, so the patch folder holds only the current content (the plugin keeps
    // its own folder on the phone).
    void KeepOnlyPatchFiles(const std::vector<std::string>& names);

    // Replies.
    void onVyPatcherCheckToBeUpdatedFileEngine(const std::string& list);
    void onVyPatcherDownloadStatus(const std::string& percent);
    void onVyPatcherPatchComplete();
    void onVyPatcherFirstTimeAppInstall();
    void onVyPatcherEventPopupClosed(const std::string& text);
    void onVyPatcherPatchFailed(const PatchFailure& failure);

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

// The off-device fallback patcher. The version document's list URL and the listed file URLs may
// be relative to the content host. Steps run one after the other, each 0.01 s of game clock after
// the previous one: Begin (status "0"), DownloadVersion, DownloadList, DiffList (hands the list to
// the facade's filter and waits for its answer), CheckFileAndDownload (room made and checked for
// the listed sizes, then each file fetched, checked against its checksum and stored atomically
// in the patch folder; a status after each), End (status "100", then first-install and
// completion). Any failure ends the run with the facade's failure reply instead, and no
// completion.
//
// What a host can make it do is bounded: at most PlatformSettings::contentMaxFiles files and
// contentMaxBytes bytes in all (a body beyond what is left is cut off and fails the run), each
// transfer failing only once it stalls (contentStallTimeoutMs without a byte), and, for a host
// that is a local folder ("file://"), no file outside that folder: every URL it reads resolves
// inside it (links and ".." included) or the run fails.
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
    // A URL without a scheme ("list.json", "files/a.pb") is relative to the content host of the
    // run; others stay as they are.
    std::string ResolveUrl(const std::string& url) const;

    // The folder downloaded files are kept in: <data folder>/<PlatformSettings::patchFolder>.
    static std::filesystem::path PatchFolder();

    // The step scheduled by moveNextState (a delayed call by method name).
    void commandDispatcher();

    void OnUpdate() override;

    static void Describe(engine::TypeBuilder<KobalGamePatcherDummyImpl>& type);

  private:
    void moveNextState(SimplePatcherState s);
    void Fail(const std::string& reason, bool storage = false);
    KobalGamePatcher* Facade();
    // Starts the fetch of a URL taking at most `maxBody` bytes; false (the run failed) when the
    // URL is not one this host may name.
    bool StartFetch(const std::string& url, std::size_t maxBody);
    // Makes room for the listed content and checks that it fits; false (the run failed) when not.
    bool PrepareDownloads();
    void OnVersionFetched(const HttpResult& result);
    void OnListFetched(const HttpResult& result);
    void OnFileFetched(const HttpResult& result);
    void ReportFileStatus();

    std::string mVersion;
    std::string mVersionUrl;
    std::string mListData;
    std::string mListDataUrl;
    std::string mHostUrl;
    std::vector<WebFile> mDownloadList;
    bool mUsePhoneConfig = true;
    SimplePatcherState mState = SimplePatcherState::Begin;

    bool mRunning = false;
    std::optional<std::filesystem::path> mHostFolder;  // a host that is a local folder
    std::shared_ptr<HttpTransfer> mFetch;              // the fetch in flight
    void (KobalGamePatcherDummyImpl::*mOnFetched)(const HttpResult&) = nullptr;
    std::size_t mFileIndex = 0;
    std::uint64_t mDownloadedBytes = 0;
    std::map<std::string, std::string> mUrlToPath;
};

}  // namespace pallamore
