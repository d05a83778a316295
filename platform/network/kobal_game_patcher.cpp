/*
 * Runs the content update, either by passing requests to the native patcher on Android or with a
 * built-in state machine elsewhere. In the fallback, moveNextState stores a step and schedules
 * commandDispatcher, which carries it out; a step that needs data starts a transfer, and OnUpdate
 * later hands the result to the method held in mOnFetched. A run reads the version document, then
 * the list it points to, and pauses while the facade's check callback chooses the files. The
 * chosen files are then fetched one at a time, compared with their checksums and stored in the
 * patch folder. A run ends in the End step or in Fail, and both report through the facade's
 * callbacks.
 */
#include "platform/network/kobal_game_patcher.hpp"

#include <sys/sysinfo.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"
#include "engine/system/platform_info.hpp"
#include "platform/network/content_files.hpp"
#include "platform/properties/platform_settings.hpp"

namespace pallamore {

namespace {

bool OnAndroid() {
    return engine::CurrentPlatform() == engine::Platform::Android;
}

NativeArg Text(const std::string& text) {
    return NativeText(text);
}

// Gives the shortest decimal text that reads back as the same float, with no locale involved:
// 12.5f becomes "12.5" and 50.0f becomes "50". onVyPatcherDownloadStatus parses this text again,
// so the two must agree on the format.
std::string FloatText(float value) {
    char buffer[32];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
}

// Cancellation wins over any error text. Without an error text the HTTP status is used, so a
// status of 404 reads "status 404".
std::string Explain(const HttpResult& result) {
    if (result.canceled) {
        return "canceled";
    }
    return result.error.empty() ? "status " + std::to_string(result.httpStatus) : result.error;
}

bool Succeeded(const HttpResult& result) {
    return !result.canceled && !result.transportError;
}

// The version and list documents are small; a host cannot make either take more.
constexpr std::size_t kMaxDocumentBytes = 4u * 1024u * 1024u;
// Room kept free beside the content (a file is written beside the one it replaces).
constexpr std::uint64_t kSpaceReserveBytes = 1024u * 1024u;
// Largest amount to which the reserve can be added and still fit the signed 64-bit argument of
// CheckFreeSpace.
constexpr std::uint64_t kMaxNeededBytes =
    static_cast<std::uint64_t>(INT64_MAX) - kSpaceReserveBytes;

std::string BodyText(const HttpResult& result) {
    return std::string(result.body.begin(), result.body.end());
}

// The last segment of a URL's path ("" when there is none).
std::string LastPathSegment(const std::string& url) {
    // The query and fragment go first, so a slash inside them is not taken for a path separator:
    // "pack/b.bin?v=1/2" gives "b.bin".
    std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t scheme = path.find("://");
    if (scheme != std::string::npos) {
        // The search starts after "://", so a URL with a host and no path gives "" and not the
        // host name.
        const std::size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    // A path without a slash is its own last segment; one that ends in a slash gives "".
    const std::size_t last = path.find_last_of('/');
    return last == std::string::npos ? path : path.substr(last + 1);
}

}  // namespace

// ---- Facade
// --------------------------------------------------------------------------------------

void KobalGamePatcher::OnCreate() {
    engine::LogInfo("VyPatcher INIT");
    if (OnAndroid()) {
        CallNativeInstance(native_class::kPatcher, "setEngineListener", {Text(ObjectName())});
    }
}

// Both ids are stored in every case, but a run starts only when a prefix is given. An empty prefix
// still counts as given; only nullopt stops here.
void KobalGamePatcher::InitPatcher(const std::string& cmsId, const std::string& appId,
                                   const std::optional<std::string>& dnsPrefix) {
    mCmsId = cmsId;
    mAppId = appId;
    if (!dnsPrefix) {
        return;
    }
    if (OnAndroid()) {
        // The ordered type keeps the members in the order they are added, so the text lists cmsId,
        // appId and dnsPrefix in that order.
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        json["cmsId"] = cmsId;
        json["appId"] = appId;
        json["dnsPrefix"] = *dnsPrefix;
        CallNativeInstance(native_class::kPatcher, "initPatcher", {Text(json.dump())});
        return;
    }
    KobalGamePatcherDummyImpl::Instance().initPatcher(cmsId, appId, *dnsPrefix);
}

void KobalGamePatcher::SetEngineMode(bool b) {
    if (OnAndroid()) {
        CallNativeInstance(native_class::kPatcher, "setEngineMode", {b});
    }
}

// Continues a run that waits for the list of files to download. The check callback's answer comes
// through here, and a caller may also call it directly with a JSON array.
void KobalGamePatcher::ResumeCheckToBeUpdatedFile(const std::string& json) {
    if (OnAndroid()) {
        CallNativeInstance(native_class::kPatcher, "resumeCheckToBeUpdatedFile", {Text(json)});
        return;
    }
    KobalGamePatcherDummyImpl::Instance().resumeCheckToBeUpdatedFile(json);
}

std::string KobalGamePatcher::GetListConfig() {
    if (OnAndroid()) {
        return NativeResultText(CallNativeInstance(native_class::kPatcher, "getListConfig"),
                                "getListConfig");
    }
    return KobalGamePatcherDummyImpl::Instance().ListData();
}

std::string KobalGamePatcher::GetPatchFilePath(const std::string& url) {
    if (OnAndroid()) {
        return NativeResultText(
            CallNativeInstance(native_class::kPatcher, "getPatchFilePath", {Text(url)}),
            "getPatchFilePath");
    }
    return KobalGamePatcherDummyImpl::Instance().LocalPathOf(url);
}

bool KobalGamePatcher::IsPatchFileExist(const std::string& url) {
    if (OnAndroid()) {
        return NativeResultBool(
            CallNativeInstance(native_class::kPatcher, "isPatchFileExist", {Text(url)}),
            "isPatchFileExist");
    }
    // Off Android the URL must have been stored by a run, which gives it a path, and the file must
    // still be on disk, since KeepOnlyPatchFiles may have removed it.
    const std::string path = KobalGamePatcherDummyImpl::Instance().LocalPathOf(url);
    return !path.empty() && engine::FileExists(path);
}

std::string KobalGamePatcher::CalcMD5(const std::string& path) {
    if (OnAndroid()) {
        return NativeResultText(CallNativeInstance(native_class::kPatcher, "calcMD5", {Text(path)}),
                                "calcMD5");
    }
    return Md5OfFile(path);
}

void KobalGamePatcher::ShowEvents() {
    if (OnAndroid()) {
        CallNativeInstance(native_class::kPatcher, "showEvents");
    }
}

std::string KobalGamePatcher::GetTextDataFromUrl(const std::string& url) {
    if (OnAndroid()) {
        return NativeResultText(
            CallNativeInstance(native_class::kPatcher, "getTextDataFromUrl", {Text(url)}),
            "getTextDataFromUrl");
    }
    return KobalGamePatcherDummyImpl::Instance().getTextDataFromUrl(url);
}

std::int64_t KobalGamePatcher::GetVirtualMemory() {
    // This test is wider than OnAndroid: an installed bridge is asked on the desktop as well. Only
    // a desktop without a bridge reads the system's own figures.
    if (CurrentNativeBridge() || engine::CurrentPlatform() != engine::Platform::Desktop) {
        return NativeResultLong(CallNativeInstance(native_class::kUtils, "HWUtilsGetAvailableMem"),
                                "HWUtilsGetAvailableMem");
    }
    struct sysinfo info {};
    if (sysinfo(&info) != 0) {
        return 0;
    }
    // freeram counts units of mem_unit bytes, so 500000 units of 4096 bytes are 2048000000 bytes.
    // Both factors are widened first so that the product is computed in 64 bits.
    return static_cast<std::int64_t>(info.freeram) * static_cast<std::int64_t>(info.mem_unit);
}

bool KobalGamePatcher::CheckFreeSpace(const std::string& dataPath, std::int64_t needSpace) {
    if (CurrentNativeBridge() || engine::CurrentPlatform() != engine::Platform::Desktop) {
        return NativeResultBool(CallNativeStatic(native_class::kContentProxy, "checkFreeSpace",
                                                 {Text(dataPath), needSpace}),
                                "checkFreeSpace");
    }
    // The error_code form does not throw. A failed query, for example on a path that does not
    // exist, counts as too little space, and a negative amount is refused before the cast to
    // unsigned.
    std::error_code ec;
    const auto space = std::filesystem::space(dataPath, ec);
    return !ec && needSpace >= 0 && space.available >= static_cast<std::uintmax_t>(needSpace);
}

// The callback answers synchronously, and its return value is the JSON list that resumes the run.
// Without a callback the fallback stays paused until ResumeCheckToBeUpdatedFile is called.
void KobalGamePatcher::onVyPatcherCheckToBeUpdatedFileEngine(const std::string& list) {
    if (mOnCheck) {
        ResumeCheckToBeUpdatedFile(mOnCheck(list));
    }
}

void KobalGamePatcher::onVyPatcherDownloadStatus(const std::string& percent) {
    if (!mOnDownloadStatus) {
        return;
    }
    float value = 0.0f;
    const char* begin = percent.data();
    const char* end = begin + percent.size();
    // The whole text has to be a number. "12.5%" stops the parser before the end and "" yields no
    // number, so both are logged and the callback is not called.
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end) {
        engine::LogError("onVyPatcherDownloadStatus: not a number (\"" + EscapeForLog(percent) +
                         "\"); ignored");
        return;
    }
    mOnDownloadStatus(value);
}

void KobalGamePatcher::onVyPatcherPatchComplete() {
    if (mOnPatchComplete) {
        mOnPatchComplete();
    }
}

void KobalGamePatcher::onVyPatcherFirstTimeAppInstall() {
    if (mOnFirstTimeAppInstall) {
        mOnFirstTimeAppInstall();
    }
}

void KobalGamePatcher::onVyPatcherEventPopupClosed(const std::string& text) {
    if (mOnEventPopupClosed) {
        // Only the exact text "1" means true. A missing argument arrives as "" from OnNativeReply
        // and so means false.
        mOnEventPopupClosed(text == "1");
    }
}

// Reached from the fallback's Fail; OnNativeReply has no branch that leads here. The reason is
// logged even when no callback is set.
void KobalGamePatcher::onVyPatcherPatchFailed(const PatchFailure& failure) {
    engine::LogError("content patch failed: " + EscapeForLog(failure.reason));
    if (mOnPatchFailed) {
        mOnPatchFailed(failure);
    }
}

// Deletes each entry of the patch folder that is neither named in the list nor a directory.
// PrepareDownloads uses it to gain room and then measures the space again, so a file that cannot
// be deleted costs only a warning here.
void KobalGamePatcher::KeepOnlyPatchFiles(const std::vector<std::string>& names) {
    if (OnAndroid()) {
        return;
    }
    const std::filesystem::path folder = KobalGamePatcherDummyImpl::PatchFolder();
    const std::set<std::string, std::less<>> keep(names.begin(), names.end());
    // If the folder cannot be opened, the iterator starts at its end and nothing is removed.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        std::error_code kind;
        if (keep.count(name) > 0 || entry.is_directory(kind)) {
            continue;
        }
        std::error_code removed;
        // remove returns false both for a file that is already gone and for an error, so the error
        // code decides whether to warn.
        if (!std::filesystem::remove(entry.path(), removed) && removed) {
            engine::LogWarning("cannot remove the old content file " + EscapeForLog(name) + ": " +
                               removed.message());
        }
    }
}

// Maps the method names sent by the native side to the handlers. The texts must match those names
// exactly; an unknown one returns false so that the caller can tell it was not handled.
bool KobalGamePatcher::OnNativeReply(std::string_view method, const NativeText& argument) {
    const std::string text = argument.value_or("");
    if (method == "onVyPatcherCheckToBeUpdatedFileEngine") {
        onVyPatcherCheckToBeUpdatedFileEngine(text);
    } else if (method == "onVyPatcherDownloadStatus") {
        onVyPatcherDownloadStatus(text);
    } else if (method == "onVyPatcherPatchComplete") {
        onVyPatcherPatchComplete();
    } else if (method == "onVyPatcherFirstTimeAppInstall") {
        onVyPatcherFirstTimeAppInstall();
    } else if (method == "onVyPatcherEventPopupClosed") {
        onVyPatcherEventPopupClosed(text);
    } else {
        return false;
    }
    return true;
}

// ---- Fallback
// ------------------------------------------------------------------------------------

void KobalGamePatcherDummyImpl::Describe(engine::TypeBuilder<KobalGamePatcherDummyImpl>& type) {
    // The same text is passed to CallLater in moveNextState and to CancelCall in initPatcher, so a
    // rename has to change all three.
    type.Method("commandDispatcher", &KobalGamePatcherDummyImpl::commandDispatcher,
                engine::MethodAccess::NonPublic);
}

std::filesystem::path KobalGamePatcherDummyImpl::PatchFolder() {
    return engine::DataFolder() / PlatformSettings::Get().patchFolder;
}

KobalGamePatcher* KobalGamePatcherDummyImpl::Facade() {
    return &KobalGamePatcher::Instance();
}

// Starts a run from the beginning, replacing one in progress. The host and the version URL must be
// set before the first step is scheduled, because the later steps only read them.
void KobalGamePatcherDummyImpl::initPatcher(const std::string& cmsId, const std::string& /*appId*/,
                                            const std::string& dnsPrefix) {
    // The word completes the version URL. With the phone setting, "game_android" leads to
    // "/app/version/game_android_gals", and without it to "/app/version/game_android_galtab".
    // "_ios" is tested first, so it wins in an id that holds both marks.
    std::string word;
    if (cmsId.find("_ios") != std::string::npos) {
        word = mUsePhoneConfig ? "iphone" : "ipad";
    } else if (cmsId.find("_android") != std::string::npos) {
        word = mUsePhoneConfig ? "gals" : "galtab";
    }
    const PlatformSettings& settings = PlatformSettings::Get();
    // A configured base URL replaces the one built from scheme, prefix and domain. Its trailing
    // slashes are cut because the version path and ResolveUrl add their own.
    const std::string host =
        settings.contentBaseUrl.empty()
            ? settings.contentScheme + "://" + dnsPrefix + "." + settings.contentDomain
            : settings.contentBaseUrl.substr(0, settings.contentBaseUrl.find_last_not_of('/') + 1);
    mHostUrl = host;
    mVersionUrl = host + "/app/version/" + cmsId + "_" + word;
    // Holds a value only when the host is a file URL. StartFetch takes that as the sign to read
    // from a local folder.
    mHostFolder = LocalPathOfFileUrl(mHostUrl);
    if (mFetch) {
        mFetch->Cancel();  // a new run replaces the one in progress
        mFetch.reset();
    }
    // A dispatcher call still pending from the old run would otherwise execute a step of the new
    // run a second time.
    CancelCall("commandDispatcher");
    mRunning = true;
    moveNextState(SimplePatcherState::Begin);
}

// Only records the step; the work happens in a later call of commandDispatcher, after the current
// caller has returned. The state is set first because the dispatcher reads it when it runs.
void KobalGamePatcherDummyImpl::moveNextState(SimplePatcherState s) {
    mState = s;
    CallLater("commandDispatcher", 0.01f);
}

// Ends the run: the transfer is dropped and no further step is scheduled. storage is true for
// trouble with the disk (folder, space or writing) and false for network or content errors. The
// callback comes last, so a new run started from inside it is not overwritten afterwards.
void KobalGamePatcherDummyImpl::Fail(const std::string& reason, bool storage) {
    mRunning = false;
    mFetch.reset();
    Facade()->onVyPatcherPatchFailed(PatchFailure{reason, storage});
}

// Begins the one transfer of the current step. The caller sets mOnFetched beforehand, because
// OnUpdate uses it when the transfer is done. On false, Fail has already reported the reason, so
// the caller must not report it again.
bool KobalGamePatcherDummyImpl::StartFetch(const std::string& url, std::size_t maxBody) {
    if (IsHttpsUrl(mHostUrl) && !IsHttpsUrl(url)) {
        // What a secure host names is fetched securely too: a list or a file asked for in the
        // clear could be answered by anyone on the way (and the list carries the checksums).
        Fail("\"" + UrlForLog(url) + "\" is not an https URL of the secure content host");
        return false;
    }
    HttpRequest request;
    request.url = url;
    if (mHostFolder && HasFileScheme(url)) {
        // A local host reads its own folder and nothing else: the path is resolved (links and
        // ".." included) and read from exactly where it was checked.
        const std::optional<std::filesystem::path> path = LocalPathOfFileUrl(url);
        if (!path || !IsInsideFolder(*mHostFolder, *path)) {
            Fail("\"" + url + "\" is not a file inside the content host's folder");
            return false;
        }
        std::error_code ec;
        request.url = LocalFileUrl(std::filesystem::weakly_canonical(*path, ec));
    }
    // No limit on the whole transfer: a slow link still gets the content, a stalled one fails.
    request.timeoutMs = 0;
    request.stallTimeoutMs = PlatformSettings::Get().contentStallTimeoutMs;
    // The limit differs by step: 4 MiB for the version and list documents, and what is left of the
    // content budget for a file.
    request.maxBodyBytes = maxBody;
    // File URLs are accepted only when the host itself is a local folder, so a list from a web
    // host cannot name files of this device.
    request.allowFileScheme = mHostFolder.has_value();
    mFetch = HttpTransport::Shared()->Start(std::move(request));
    if (mHostFolder) {
        // A local folder answers at once: waiting here makes a run over installed content take
        // the same frames every time (headless runs stay reproducible).
        mFetch->Wait();
    }
    return true;
}

// Delivers finished transfers, at most one per call. This holds for a local host too: StartFetch
// waits for the data, but the handler still runs from here.
void KobalGamePatcherDummyImpl::OnUpdate() {
    if (mFetch && mFetch->IsDone()) {
        // The transfer is taken out of mFetch before the handler runs, because the handler may
        // start the next one or call Fail, and both write mFetch. The local pointer keeps the
        // result alive while the handler reads it.
        const std::shared_ptr<HttpTransfer> done = std::move(mFetch);
        mFetch.reset();
        if (mOnFetched != nullptr) {
            (this->*mOnFetched)(done->Result());
        }
    }
}

// Carries out the step in mState. Each step either schedules the next one, starts a transfer whose
// handler goes on, waits for the caller, or ends the run.
void KobalGamePatcherDummyImpl::commandDispatcher() {
    switch (mState) {
        case SimplePatcherState::Begin:
            Facade()->onVyPatcherDownloadStatus("0");
            moveNextState(SimplePatcherState::DownloadVersion);
            break;
        case SimplePatcherState::DownloadVersion:
            mOnFetched = &KobalGamePatcherDummyImpl::OnVersionFetched;
            StartFetch(mVersionUrl, kMaxDocumentBytes);
            break;
        case SimplePatcherState::DownloadList:
            mOnFetched = &KobalGamePatcherDummyImpl::OnListFetched;
            StartFetch(mListDataUrl, kMaxDocumentBytes);
            break;
        case SimplePatcherState::DiffList:
            // Nothing is scheduled after this call. The run goes on only when
            // resumeCheckToBeUpdatedFile receives the chosen files.
            Facade()->onVyPatcherCheckToBeUpdatedFileEngine(mListData);
            break;
        case SimplePatcherState::CheckFileAndDownload:
            // Index and byte count restart together, so the size budget applies to one download
            // list at a time.
            mFileIndex = 0;
            mDownloadedBytes = 0;
            if (PrepareDownloads()) {
                ReportFileStatus();
            }
            break;
        case SimplePatcherState::End: {
            // The run is marked as over before the callbacks, and completion is reported last,
            // after the progress has reached 100.
            mRunning = false;
            KobalGamePatcher* facade = Facade();
            facade->onVyPatcherDownloadStatus("100");
            facade->onVyPatcherFirstTimeAppInstall();
            facade->onVyPatcherPatchComplete();
            break;
        }
    }
}

void KobalGamePatcherDummyImpl::OnVersionFetched(const HttpResult& result) {
    if (!Succeeded(result)) {
        engine::LogError("SimplePatcherState. DownloadVersion failed. error(" +
                         EscapeForLog(Explain(result)) + "). url(" + UrlForLog(mVersionUrl) + ")");
        Fail("version document: " + Explain(result));
        return;
    }
    mVersion = BodyText(result);
    auto listUrl = ParseVersionDocument(mVersion);
    if (!listUrl) {
        Fail(listUrl.Error());
        return;
    }
    // The list URL may be relative to the host or absolute; ResolveUrl handles both.
    mListDataUrl = ResolveUrl(listUrl.Value());
    moveNextState(SimplePatcherState::DownloadList);
}

void KobalGamePatcherDummyImpl::OnListFetched(const HttpResult& result) {
    if (!Succeeded(result)) {
        engine::LogError("SimplePatcherState. DownloadList failed. error(" +
                         EscapeForLog(Explain(result)) + "). url(" + UrlForLog(mListDataUrl) + ")");
        Fail("list document: " + Explain(result));
        return;
    }
    auto list = ParseListDocument(BodyText(result));
    if (!list) {
        Fail(list.Error());
        return;
    }
    // Kept beyond this step: DiffList passes it to the check callback, and PrepareDownloads works
    // out the needed space from it.
    mListData = std::move(list).Value();
    moveNextState(SimplePatcherState::DiffList);
}

// Takes a JSON array of objects, each with a text "url" and optionally "checksum" and "localpath".
// One bad entry fails the whole run. An empty array is valid and leads straight to the End step.
void KobalGamePatcherDummyImpl::resumeCheckToBeUpdatedFile(const std::string& json) {
    mDownloadList.clear();
    // With exceptions turned off, malformed JSON gives a discarded value. That is not an array, so
    // both cases end in the same failure below.
    const auto list = nlohmann::json::parse(json, nullptr, false);
    if (!list.is_array()) {
        Fail("download list is not a JSON array");
        return;
    }
    const std::size_t maxFiles = PlatformSettings::Get().contentMaxFiles;
    if (list.size() > maxFiles) {
        Fail("the download list names " + std::to_string(list.size()) + " files, more than " +
             std::to_string(maxFiles));
        return;
    }
    for (const auto& element : list) {
        if (!element.is_object() || !element.contains("url") || !element["url"].is_string()) {
            Fail("download list entry without a text \"url\"");
            return;
        }
        WebFile file;
        file.url = element["url"].get<std::string>();
        // A checksum that is absent or not text leaves the field unset, and OnFileFetched then
        // makes no comparison.
        if (element.contains("checksum") && element["checksum"].is_string()) {
            file.checksum = element["checksum"].get<std::string>();
        }
        // Without "localpath" the name comes from the URL: "pack/a.bin?v=2" is stored as "a.bin".
        // The name is not checked here but in ReportFileStatus, before it is used for a download.
        file.name = element.contains("localpath") && element["localpath"].is_string()
                        ? element["localpath"].get<std::string>()
                        : LastPathSegment(file.url);
        mDownloadList.push_back(std::move(file));
    }
    moveNextState(SimplePatcherState::CheckFileAndDownload);
}

// Makes sure that the folder exists and the disk has room before the first file is fetched. On
// false, Fail has already been called.
bool KobalGamePatcherDummyImpl::PrepareDownloads() {
    const std::filesystem::path folder = PatchFolder();
    std::error_code ec;
    // An existing folder is not an error. The folder has to exist before the space check, which
    // fails on a missing path.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        Fail("the patch folder cannot be made: " + ec.message(), true);
        return false;
    }
    std::vector<std::string> names;
    names.reserve(mDownloadList.size());
    for (const WebFile& file : mDownloadList) {
        names.push_back(file.name);
    }
    // Files of this list that are there already are replaced, so their room counts as free.
    const auto needed = [&] {
        std::uint64_t present = 0;
        for (const std::string& name : names) {
            // Names that are not plain are left out of the sum, so no path outside the folder is
            // measured.
            if (!IsSafeStoredName(name)) {
                continue;
            }
            std::error_code sizeError;
            const std::uintmax_t size = std::filesystem::file_size(folder / name, sizeError);
            present += sizeError ? 0 : static_cast<std::uint64_t>(size);
        }
        const std::uint64_t listed = ListedBytes(mListData);
        // With 50 MiB listed and 20 MiB already present, 30 MiB are extra and 31 MiB are asked for
        // with the reserve. When more is present than listed, the guard avoids an unsigned wrap
        // and only the reserve of 1 MiB is asked for.
        const std::uint64_t extra = listed > present ? listed - present : 0;
        return extra > kMaxNeededBytes ? kMaxNeededBytes : extra + kSpaceReserveBytes;
    };
    KobalGamePatcher* facade = Facade();
    if (!facade->CheckFreeSpace(folder.string(), static_cast<std::int64_t>(needed()))) {
        // Content of earlier lists is never read again: it makes way for this one.
        facade->KeepOnlyPatchFiles(names);
        const std::uint64_t need = needed();
        if (!facade->CheckFreeSpace(folder.string(), static_cast<std::int64_t>(need))) {
            Fail("not enough free space in the data folder for the content (" +
                     std::to_string(need) + " bytes needed)",
                 true);
            return false;
        }
    }
    return true;
}

// Starts the download of the file at mFileIndex, or moves to End when none is left, which also
// covers an empty list. OnFileFetched calls it again after each stored file.
void KobalGamePatcherDummyImpl::ReportFileStatus() {
    if (mFileIndex >= mDownloadList.size()) {
        moveNextState(SimplePatcherState::End);
        return;
    }
    const WebFile& file = mDownloadList[mFileIndex];
    // The name is joined to the patch folder later, so it is checked before anything is fetched
    // for it.
    if (!IsSafeStoredName(file.name)) {
        Fail("listed file name is not a plain file name: \"" + file.name + "\"");
        return;
    }
    const std::uint64_t maxBytes = PlatformSettings::Get().contentMaxBytes;
    // Reaching the limit exactly also fails when a file is still to come, as there would be no
    // bytes left for it.
    if (mDownloadedBytes >= maxBytes) {
        Fail("the content is larger than " + std::to_string(maxBytes) + " bytes");
        return;
    }
    mOnFetched = &KobalGamePatcherDummyImpl::OnFileFetched;
    // The remaining budget becomes the body limit of this transfer: with a limit of 100 bytes and
    // 70 used, the next file may have 30. The clamp matters where size_t is narrower than 64 bits.
    const std::uint64_t left = maxBytes - mDownloadedBytes;
    StartFetch(ResolveUrl(file.url),
               static_cast<std::size_t>(std::min<std::uint64_t>(left, SIZE_MAX)));
}

void KobalGamePatcherDummyImpl::OnFileFetched(const HttpResult& result) {
    const WebFile& file = mDownloadList[mFileIndex];
    if (!Succeeded(result)) {
        Fail("file " + file.name + ": " + Explain(result));
        return;
    }
    mDownloadedBytes += result.body.size();
    // The checksum is compared before anything is written, so a mismatch leaves the file already
    // on disk untouched. The comparison is of plain text, so the letter case has to match what
    // Md5Hex returns.
    const std::string sum = Md5Hex(result.body);
    if (file.checksum && *file.checksum != sum) {
        Fail("file " + file.name + " does not match its checksum (got " + sum + ")");
        return;
    }
    const std::filesystem::path folder = PatchFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path path = folder / file.name;
    // The index advances and the path is recorded only after the store has succeeded, so
    // LocalPathOf does not name a file whose write failed.
    const pallamore::Status stored = engine::AtomicReplaceFile(path, result.body);
    if (!stored) {
        Fail("file " + file.name + " could not be stored: " + stored.Error(), true);
        return;
    }
    // The key is the resolved URL, so a later lookup finds the file by its relative or its
    // absolute form.
    mUrlToPath[ResolveUrl(file.url)] = path.string();
    ++mFileIndex;
    // The extra one keeps the progress below 100 until the End step reports it: three files give
    // 25, 50 and 75.
    const float total = static_cast<float>(mDownloadList.size() + 1);
    Facade()->onVyPatcherDownloadStatus(FloatText(static_cast<float>(mFileIndex) / total * 100.0f));
    if (mFileIndex >= mDownloadList.size()) {
        moveNextState(SimplePatcherState::End);
        return;
    }
    ReportFileStatus();
}

// A URL with a scheme is returned unchanged. Otherwise leading slashes are dropped, so
// "pack/a.bin" and "//pack/a.bin" both become the host followed by "/pack/a.bin".
std::string KobalGamePatcherDummyImpl::ResolveUrl(const std::string& url) const {
    if (url.find("://") != std::string::npos) {
        return url;
    }
    const std::size_t start = url.find_first_not_of('/');
    return mHostUrl + "/" + (start == std::string::npos ? std::string() : url.substr(start));
}

// Knows only the files recorded by OnFileFetched and returns "" for others, even if such a file
// lies in the folder. Relative URLs are resolved against the current host, so they must refer to
// the host the file came from.
std::string KobalGamePatcherDummyImpl::LocalPathOf(const std::string& url) const {
    auto it = mUrlToPath.find(ResolveUrl(url));
    return it == mUrlToPath.end() ? std::string() : it->second;
}

// Blocks the calling thread until the transfer ends, with the configured HTTP timeout. The URL is
// used as given and not resolved against the content host. A failure returns "", which the caller
// cannot tell from an empty document.
std::string KobalGamePatcherDummyImpl::getTextDataFromUrl(const std::string& url) {
    HttpRequest request;
    request.url = url;
    request.timeoutMs = PlatformSettings::Get().httpTimeoutMs;
    auto transfer = HttpTransport::Shared()->Start(std::move(request));
    transfer->Wait();
    if (!Succeeded(transfer->Result())) {
        engine::LogWarning(
            "getTextDataFromUrl failed: " + EscapeForLog(Explain(transfer->Result())) + ". url(" +
            UrlForLog(url) + ")");
        return "";
    }
    return BodyText(transfer->Result());
}

}  // namespace pallamore
