#include "online/startup/login_manager.hpp"

#include <algorithm>

#include "core/gamedata/constants.hpp"
#include "core/gamedata/data_files.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/system/log.hpp"
#include "engine/system/platform_info.hpp"
#include "engine/system/preferences.hpp"
#include "online/cloud/credential_storage.hpp"
#include "online/cloud/game_services.hpp"
#include "online/cloud/google_play_data_manager.hpp"
#include "online/content/file_list.hpp"
#include "online/startup/content_host_setting.hpp"
#include "platform/native/device_facades.hpp"
#include "platform/network/content_files.hpp"
#include "platform/network/kobal_game_patcher.hpp"
#include "platform/properties/kobal_game_property.hpp"
#include "platform/properties/kobal_game_web_log.hpp"

namespace pallamore {

namespace {

const std::string* Find(const std::vector<std::pair<std::string, std::string>>& map,
                        std::string_view name) {
    const auto it = std::find_if(map.begin(), map.end(),
                                 [name](const auto& entry) { return entry.first == name; });
    return it == map.end() ? nullptr : &it->second;
}

bool OnAndroid() {
    return engine::CurrentPlatform() == engine::Platform::Android;
}

}  // namespace

void LoginManager::Describe(engine::TypeBuilder<LoginManager>& /*type*/) {}

void LoginManager::OnCreate() {
    ComponentSingleton<LoginManager>::OnCreate();
    // The patcher's replies reach the login manager's own object.
    Owner().AddComponent<KobalGamePatcher>();
    Owner().AddComponent<KobalGamePatcherDummyImpl>();
    SetDataFilePathResolver(
        [](std::string_view name) { return LoginManager::Instance().GetFileFullPath(name); });
}

void LoginManager::ResetForTesting() {
    mNames.clear();
    mNameToUrl.clear();
    mNameToMD5.clear();
    mPatched = false;
}

engine::PreferenceStore& LoginManager::Preferences() {
    return KobalGameProperty::Store();
}

// ---- Content patch
// --------------------------------------------------------------------------------

void LoginManager::StartPatch() {
    if (mPatched) {
        mOnPatchCompleted(true);
        return;
    }
    ApplyContentHostSetting();
    KobalGamePatcher& patcher = KobalGamePatcher::Instance();
    patcher.InitPatcher(Constants::CmsID(), Constants::AppID(), Constants::ResourceDomain);
    patcher.SetEngineMode(true);
    patcher.SetOnCheckToBeUpdatedFileEngine(
        [this](const std::string& list) { return FilterFileList(list); });
    patcher.SetOnDownloadStatus([this](float percent) { mOnPatchProgress(percent); });
    patcher.SetOnPatchComplete([this] { OnPatchComplete(); });
    patcher.SetOnPatchFailed([this](const std::string& reason) {
        if (mOnPatchFailed) {
            mOnPatchFailed(reason);  // the patcher has logged it
        }
    });
    KobalGameWebLog::Instance().SetEnabled(true);
}

void LoginManager::Fail(const std::string& reason) {
    engine::LogError("content patch failed: " + reason);
    if (mOnPatchFailed) {
        mOnPatchFailed(reason);
    }
}

std::string LoginManager::FilterFileList(const std::string& list) {
    auto files = ParseFileList(list);
    if (!files) {
        return "[]";
    }
    if (Status checked = CheckFileList(*files); !checked) {
        // Nothing is fetched; the run then completes and the list handler reports the fault.
        return "[]";
    }
    return MakeDownloadList(*files);
}

void LoginManager::OnPatchComplete() {
    mNames.clear();
    mNameToUrl.clear();
    mNameToMD5.clear();
    const std::string list = KobalGamePatcher::Instance().GetListConfig();
    if (list.empty()) {
        engine::LogError("ListConfig data is empty.");
        Fail("ListConfig data is empty.");
        return;
    }
    auto files = ParseFileList(list);
    if (!files) {
        Fail(files.Error());
        return;
    }
    if (Status checked = CheckFileList(*files); !checked) {
        Fail(checked.Error());
        return;
    }
    for (const ListedFile& file : *files) {
        mNames.push_back(*file.name);
        mNameToUrl.emplace_back(*file.name, *file.url);
        mNameToMD5.emplace_back(*file.name, file.md5.value_or(""));
    }
    _CheckDataFiles();
}

std::string LoginManager::GetFileFullPath(std::string_view name) const {
    const std::string* url = Find(mNameToUrl, name);
    if (url == nullptr) {
        return "";
    }
    return KobalGamePatcher::Instance().GetPatchFilePath(*url);
}

std::string LoginManager::GetUrl(std::string_view name) const {
    const std::string* url = Find(mNameToUrl, name);
    return url == nullptr ? std::string() : *url;
}

std::string LoginManager::Md5Sum(const std::string& path) {
    return Md5OfFile(path);
}

void LoginManager::_CheckDataFiles() {
    for (const std::string& name : mNames) {
        if (!name.ends_with(".pb")) {
            continue;
        }
        const std::string sum = Md5Sum(GetFileFullPath(name));
        const std::string* listed = Find(mNameToMD5, name);
        if (sum.empty()) {
            Fail("the data file " + name + " is missing");
            return;
        }
        if (listed == nullptr || sum != *listed) {
            Fail("the data file " + name + " does not match its listed MD5");
            return;
        }
    }
    if (Constants::useDownloadData) {
        if (Status loaded = GameDataManager::instance().LoadGameData(); !loaded) {
            Fail("the game data could not be loaded: " + loaded.Error());
            return;
        }
        UserDataManager::instance().Init();
    }
    // Set only once the loads succeeded: a retry after a failed load runs the patch again
    // instead of reporting a completion over data that was never loaded.
    mPatched = true;
    mOnPatchCompleted(true);
}

// ---- Sign-in and the cloud check
// ------------------------------------------------------------------

void LoginManager::SetOnCheckCloudDataCompleted(deleCheckCloudDataComplete d) {
    std::lock_guard lock(mMutex);
    mOnCheckCloudDataCompleted = std::move(d);
}

std::optional<MsgUser> LoginManager::UserCloudData() const {
    std::lock_guard lock(mMutex);
    return mUserCloudData;
}

void LoginManager::SetFBApp(std::shared_ptr<void> app) {
    std::lock_guard lock(mMutex);
    mFBApp = std::move(app);
}

std::shared_ptr<void> LoginManager::FBApp() const {
    std::lock_guard lock(mMutex);
    return mFBApp;
}

void LoginManager::CompleteCloudCheck() {
    deleCheckCloudDataComplete done;
    {
        std::lock_guard lock(mMutex);
        done = mOnCheckCloudDataCompleted;
    }
    if (done) {
        done();
    }
}

void LoginManager::InitGPGs() {
    if (!OnAndroid() || mFAuth.load()) {
        return;
    }
    CurrentGameServices()->InitializeAndActivate();
}

void LoginManager::LoginGameCenter() {
    // The cloud slot is taken here, on the main thread, for the worker that reads it later.
    GooglePlayDataManager* cloud = GooglePlayDataManager::instance();
    {
        std::lock_guard lock(mMutex);
        mCloudSlot = cloud != nullptr ? cloud->Slot() : nullptr;
    }
    const std::shared_ptr<GameServicesSdk> services = CurrentGameServices();
    const std::string current = services->GetServerAuthCode();
    const std::string remembered =
        ReadRememberedServerAuthCode(*CurrentCredentialStorage(), Preferences());
    if (current.empty() && remembered.empty()) {
        services->SignOut();
    }
    KobalGameCenter& center = KobalGameCenter::Instance();
    center.SetOnLoginResult([this](bool isSucc) { OnLoginResult(isSucc); });
    center.Login();
}

void LoginManager::OnLoginResult(bool isSucc) {
    mCloudLoggedIn.store(isSucc);
    engine::LogInfo(std::string("game-services sign-in: ") + (isSucc ? "succeeded" : "failed"));
    if (isSucc) {
        ProceedBackendAuth();
        return;
    }
    engine::LogInfo("User signed failed");
    CompleteCloudCheck();
}

void LoginManager::ProceedBackendAuth() {
    const std::shared_ptr<CredentialStorage> storage = CurrentCredentialStorage();
    std::string code = CurrentGameServices()->GetServerAuthCode();
    if (!code.empty()) {
        RememberServerAuthCode(*storage, code);
    } else {
        code = ReadRememberedServerAuthCode(*storage, Preferences());
    }
    if (code.empty()) {
        CompleteCloudCheck();
        return;
    }
    mFAuth.store(true);
    CurrentMobileBackend()->SignInWithServerAuthCode(code, [this](BackendSignInResult result) {
        if (result.canceled) {
            engine::LogError("SignInWithCredentialAsync was canceled.");
            CompleteCloudCheck();
            return;
        }
        if (result.faulted) {
            engine::LogError("SignInWithCredentialAsync encountered an error: " + result.error);
            CompleteCloudCheck();
            return;
        }
        // The player's display name and id are personal data and stay out of the log.
        engine::LogInfo("backend sign-in succeeded");
        Preferences().SetInt("did_gamecenter_login", 1);
        CheckCloudData();
    });
}

void LoginManager::CheckCloudData() {
    if (Preferences().GetInt("did_check_cloud_data", 0) != 0) {
        CompleteCloudCheck();
        return;
    }
    std::shared_ptr<CloudSaveSlot> slot;
    {
        std::lock_guard lock(mMutex);
        slot = mCloudSlot;
    }
    // Off the phone, without a cloud manager or without a saved-game client there is no cloud
    // copy to read: the check completes as on a device that has none.
    if (!OnAndroid() || !slot) {
        CompleteCloudCheck();
        return;
    }
    slot->SetOnReadFailed([this] { CompleteCloudCheck(); });
    slot->SetOnReadComplete([this](std::optional<MsgUser> record) {
        {
            std::lock_guard lock(mMutex);
            mUserCloudData = std::move(record);
        }
        CompleteCloudCheck();
    });
    if (!slot->ReadSavedGame(CloudSaveSlot::kSlotName)) {
        CompleteCloudCheck();
    }
}

void StartWorldPatch(std::function<void(bool ok)> onCompleted) {
    LoginManager& login = LoginManager::Instance();
    login.SetOnPatchProgress([](float) {});
    login.SetOnDownloadProgress([](std::int64_t, std::int64_t, const std::string&) {});
    login.SetOnPatchCompleted([done = std::move(onCompleted)](bool ok) {
        if (done) {
            done(ok);
        }
    });
    login.StartPatch();
}

}  // namespace pallamore
