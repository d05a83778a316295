#include "platform/network/kobal_game_patcher.hpp"

#include <sys/sysinfo.h>

#include <charconv>
#include <filesystem>
#include <nlohmann/json.hpp>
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

std::string FloatText(float value) {
    char buffer[32];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
}

std::string Explain(const HttpResult& result) {
    if (result.canceled) {
        return "canceled";
    }
    return result.error.empty() ? "status " + std::to_string(result.httpStatus) : result.error;
}

bool Succeeded(const HttpResult& result) {
    return !result.canceled && !result.transportError;
}

std::string BodyText(const HttpResult& result) {
    return std::string(result.body.begin(), result.body.end());
}

// The last segment of a URL's path ("" when there is none).
std::string LastPathSegment(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t scheme = path.find("://");
    if (scheme != std::string::npos) {
        const std::size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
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

void KobalGamePatcher::InitPatcher(const std::string& cmsId, const std::string& appId,
                                   const std::optional<std::string>& dnsPrefix) {
    mCmsId = cmsId;
    mAppId = appId;
    if (!dnsPrefix) {
        return;
    }
    if (OnAndroid()) {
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
    if (CurrentNativeBridge() || engine::CurrentPlatform() != engine::Platform::Desktop) {
        return NativeResultLong(CallNativeInstance(native_class::kUtils, "HWUtilsGetAvailableMem"),
                                "HWUtilsGetAvailableMem");
    }
    struct sysinfo info {};
    if (sysinfo(&info) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(info.freeram) * static_cast<std::int64_t>(info.mem_unit);
}

bool KobalGamePatcher::CheckFreeSpace(const std::string& dataPath, std::int64_t needSpace) {
    if (CurrentNativeBridge() || engine::CurrentPlatform() != engine::Platform::Desktop) {
        return NativeResultBool(CallNativeStatic(native_class::kContentProxy, "checkFreeSpace",
                                                 {Text(dataPath), needSpace}),
                                "checkFreeSpace");
    }
    std::error_code ec;
    const auto space = std::filesystem::space(dataPath, ec);
    return !ec && needSpace >= 0 && space.available >= static_cast<std::uintmax_t>(needSpace);
}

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
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end) {
        engine::LogError("onVyPatcherDownloadStatus: not a number (\"" + percent + "\"); ignored");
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
        mOnEventPopupClosed(text == "1");
    }
}

void KobalGamePatcher::onVyPatcherPatchFailed(const std::string& reason) {
    engine::LogError("content patch failed: " + reason);
    if (mOnPatchFailed) {
        mOnPatchFailed(reason);
    }
}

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
    type.Method("commandDispatcher", &KobalGamePatcherDummyImpl::commandDispatcher,
                engine::MethodAccess::NonPublic);
}

std::filesystem::path KobalGamePatcherDummyImpl::PatchFolder() {
    return engine::DataFolder() / PlatformSettings::Get().patchFolder;
}

KobalGamePatcher* KobalGamePatcherDummyImpl::Facade() {
    return &KobalGamePatcher::Instance();
}

void KobalGamePatcherDummyImpl::initPatcher(const std::string& cmsId, const std::string& /*appId*/,
                                            const std::string& dnsPrefix) {
    std::string word;
    if (cmsId.find("_ios") != std::string::npos) {
        word = mUsePhoneConfig ? "iphone" : "ipad";
    } else if (cmsId.find("_android") != std::string::npos) {
        word = mUsePhoneConfig ? "gals" : "galtab";
    }
    const PlatformSettings& settings = PlatformSettings::Get();
    const std::string host =
        settings.contentBaseUrl.empty()
            ? settings.contentScheme + "://" + dnsPrefix + "." + settings.contentDomain
            : settings.contentBaseUrl.substr(0, settings.contentBaseUrl.find_last_not_of('/') + 1);
    mHostUrl = host;
    mVersionUrl = host + "/app/version/" + cmsId + "_" + word;
    mLocalHost = mVersionUrl.starts_with("file://");
    if (mFetch) {
        mFetch->Cancel();  // a new run replaces the one in progress
        mFetch.reset();
    }
    CancelCall("commandDispatcher");
    mRunning = true;
    moveNextState(SimplePatcherState::Begin);
}

void KobalGamePatcherDummyImpl::moveNextState(SimplePatcherState s) {
    mState = s;
    CallLater("commandDispatcher", 0.01f);
}

void KobalGamePatcherDummyImpl::Fail(const std::string& reason) {
    mRunning = false;
    mFetch.reset();
    Facade()->onVyPatcherPatchFailed(reason);
}

void KobalGamePatcherDummyImpl::StartFetch(const std::string& url) {
    HttpRequest request;
    request.url = url;
    request.timeoutMs = PlatformSettings::Get().httpTimeoutMs;
    request.allowFileScheme = mLocalHost;
    mFetch = HttpTransport::Shared()->Start(std::move(request));
    if (mLocalHost) {
        // A local folder answers at once: waiting here makes a run over installed content take
        // the same frames every time (headless runs stay reproducible).
        mFetch->Wait();
    }
}

void KobalGamePatcherDummyImpl::OnUpdate() {
    if (mFetch && mFetch->IsDone()) {
        const std::shared_ptr<HttpTransfer> done = std::move(mFetch);
        mFetch.reset();
        if (mOnFetched != nullptr) {
            (this->*mOnFetched)(done->Result());
        }
    }
}

void KobalGamePatcherDummyImpl::commandDispatcher() {
    switch (mState) {
        case SimplePatcherState::Begin:
            Facade()->onVyPatcherDownloadStatus("0");
            moveNextState(SimplePatcherState::DownloadVersion);
            break;
        case SimplePatcherState::DownloadVersion:
            mOnFetched = &KobalGamePatcherDummyImpl::OnVersionFetched;
            StartFetch(mVersionUrl);
            break;
        case SimplePatcherState::DownloadList:
            mOnFetched = &KobalGamePatcherDummyImpl::OnListFetched;
            StartFetch(mListDataUrl);
            break;
        case SimplePatcherState::DiffList:
            Facade()->onVyPatcherCheckToBeUpdatedFileEngine(mListData);
            break;
        case SimplePatcherState::CheckFileAndDownload:
            mFileIndex = 0;
            ReportFileStatus();
            break;
        case SimplePatcherState::End: {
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
        engine::LogError("SimplePatcherState. DownloadVersion failed. error(" + Explain(result) +
                         "). url(" + mVersionUrl + ")");
        Fail("version document: " + Explain(result));
        return;
    }
    mVersion = BodyText(result);
    auto listUrl = ParseVersionDocument(mVersion);
    if (!listUrl) {
        Fail(listUrl.Error());
        return;
    }
    mListDataUrl = ResolveUrl(listUrl.Value());
    moveNextState(SimplePatcherState::DownloadList);
}

void KobalGamePatcherDummyImpl::OnListFetched(const HttpResult& result) {
    if (!Succeeded(result)) {
        engine::LogError("SimplePatcherState. DownloadList failed. error(" + Explain(result) +
                         "). url(" + mListDataUrl + ")");
        Fail("list document: " + Explain(result));
        return;
    }
    auto list = ParseListDocument(BodyText(result));
    if (!list) {
        Fail(list.Error());
        return;
    }
    mListData = std::move(list).Value();
    moveNextState(SimplePatcherState::DiffList);
}

void KobalGamePatcherDummyImpl::resumeCheckToBeUpdatedFile(const std::string& json) {
    mDownloadList.clear();
    const auto list = nlohmann::json::parse(json, nullptr, false);
    if (!list.is_array()) {
        Fail("download list is not a JSON array");
        return;
    }
    for (const auto& element : list) {
        if (!element.is_object() || !element.contains("url") || !element["url"].is_string()) {
            Fail("download list entry without a text \"url\"");
            return;
        }
        WebFile file;
        file.url = element["url"].get<std::string>();
        if (element.contains("checksum") && element["checksum"].is_string()) {
            file.checksum = element["checksum"].get<std::string>();
        }
        file.name = element.contains("localpath") && element["localpath"].is_string()
                        ? element["localpath"].get<std::string>()
                        : LastPathSegment(file.url);
        mDownloadList.push_back(std::move(file));
    }
    moveNextState(SimplePatcherState::CheckFileAndDownload);
}

void KobalGamePatcherDummyImpl::ReportFileStatus() {
    if (mFileIndex >= mDownloadList.size()) {
        moveNextState(SimplePatcherState::End);
        return;
    }
    const WebFile& file = mDownloadList[mFileIndex];
    if (!IsSafeStoredName(file.name)) {
        Fail("listed file name is not a plain file name: \"" + file.name + "\"");
        return;
    }
    mOnFetched = &KobalGamePatcherDummyImpl::OnFileFetched;
    StartFetch(ResolveUrl(file.url));
}

void KobalGamePatcherDummyImpl::OnFileFetched(const HttpResult& result) {
    const WebFile& file = mDownloadList[mFileIndex];
    if (!Succeeded(result)) {
        Fail("file " + file.name + ": " + Explain(result));
        return;
    }
    const std::string sum = Md5Hex(result.body);
    if (file.checksum && *file.checksum != sum) {
        Fail("file " + file.name + " does not match its checksum (got " + sum + ")");
        return;
    }
    const std::filesystem::path folder = PatchFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path path = folder / file.name;
    const pallamore::Status stored = engine::AtomicReplaceFile(path, result.body);
    if (!stored) {
        Fail("file " + file.name + " could not be stored: " + stored.Error());
        return;
    }
    mUrlToPath[ResolveUrl(file.url)] = path.string();
    ++mFileIndex;
    const float total = static_cast<float>(mDownloadList.size() + 1);
    Facade()->onVyPatcherDownloadStatus(FloatText(static_cast<float>(mFileIndex) / total * 100.0f));
    if (mFileIndex >= mDownloadList.size()) {
        moveNextState(SimplePatcherState::End);
        return;
    }
    ReportFileStatus();
}

std::string KobalGamePatcherDummyImpl::ResolveUrl(const std::string& url) const {
    if (url.find("://") != std::string::npos) {
        return url;
    }
    const std::size_t start = url.find_first_not_of('/');
    return mHostUrl + "/" + (start == std::string::npos ? std::string() : url.substr(start));
}

std::string KobalGamePatcherDummyImpl::LocalPathOf(const std::string& url) const {
    auto it = mUrlToPath.find(ResolveUrl(url));
    return it == mUrlToPath.end() ? std::string() : it->second;
}

std::string KobalGamePatcherDummyImpl::getTextDataFromUrl(const std::string& url) {
    HttpRequest request;
    request.url = url;
    request.timeoutMs = PlatformSettings::Get().httpTimeoutMs;
    auto transfer = HttpTransport::Shared()->Start(std::move(request));
    transfer->Wait();
    if (!Succeeded(transfer->Result())) {
        engine::LogWarning("getTextDataFromUrl failed: " + Explain(transfer->Result()) + ". url(" +
                           url + ")");
        return "";
    }
    return BodyText(transfer->Result());
}

}  // namespace pallamore
