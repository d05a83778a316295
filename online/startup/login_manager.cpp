/*
 * Runs the content patch and, separately, the sign-in chain. StartPatch gives the patcher its
 * callbacks; the file list goes through FilterFileList before the download and is checked again in
 * OnPatchComplete, then _CheckDataFiles compares sums, publishes the names and loads the game data
 * and the player. Names therefore resolve only between a passed check and the next
 * UnpublishDataFiles. LoginGameCenter begins a chain that passes through OnLoginResult and
 * ProceedBackendAuth, and the shared sign-in state is told when it ends.
 */
#include "online/startup/login_manager.hpp"

#include <algorithm>

#include "core/gamedata/constants.hpp"
#include "core/gamedata/data_files.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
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
#include "online/startup/sign_in_state.hpp"
#include "platform/native/device_facades.hpp"
#include "platform/network/content_files.hpp"
#include "platform/network/kobal_game_patcher.hpp"
#include "platform/properties/kobal_game_property.hpp"
#include "platform/properties/kobal_game_web_log.hpp"

namespace pallamore {

namespace {

// Returns the first match, or null. The pointer leads into the vector, so it must not outlive a
// change to the table.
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
    // The resolver captures nothing and looks the manager up at each call, so it holds no pointer
    // to this component.
    SetDataFilePathResolver(
        [](std::string_view name) { return LoginManager::Instance().GetFileFullPath(name); });
}

void LoginManager::ResetForTesting() {
    UnpublishDataFiles();
    mPatched = false;
}

engine::PreferenceStore& LoginManager::Preferences() {
    return KobalGameProperty::Store();
}

// ---- Content patch
// --------------------------------------------------------------------------------

void LoginManager::StartPatch() {
    // After a full success the published names stay, and completion is reported before this call
    // returns. Callers must have their handlers set by then.
    if (mPatched) {
        mOnPatchCompleted(true);
        return;
    }
    // Nothing of an earlier run stays readable while this one runs.
    UnpublishDataFiles();
    // The patcher uses the host chosen here, so this has to come before InitPatcher.
    ApplyContentHostSetting();
    KobalGamePatcher& patcher = KobalGamePatcher::Instance();
    patcher.InitPatcher(Constants::CmsID(), Constants::AppID(), Constants::ResourceDomain);
    patcher.SetEngineMode(true);
    patcher.SetOnCheckToBeUpdatedFileEngine(
        [this](const std::string& list) { return FilterFileList(list); });
    // The progress and completion handlers are called without a test, so whoever lets go of them
    // sets one that does nothing. Only the failure handler may be empty.
    patcher.SetOnDownloadStatus([this](float percent) { mOnPatchProgress(percent); });
    patcher.SetOnPatchComplete([this] { OnPatchComplete(); });
    patcher.SetOnPatchFailed([this](const PatchFailure& failure) {
        if (mOnPatchFailed) {
            mOnPatchFailed(failure);  // the patcher has logged it
        }
    });
    KobalGameWebLog::Instance().SetEnabled(true);
}

// The reason can quote names from the downloaded list, so it is escaped for the log; the handler
// gets it as it is.
void LoginManager::Fail(const std::string& reason) {
    engine::LogError("content patch failed: " + EscapeForLog(reason));
    if (mOnPatchFailed) {
        mOnPatchFailed(PatchFailure{reason, false});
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

// FilterFileList keeps no result, so the list is parsed and checked anew. Clearing mCheckedFiles
// first means that a run failing here leaves no entries of an earlier one.
void LoginManager::OnPatchComplete() {
    UnpublishDataFiles();
    mCheckedFiles.clear();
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
    mCheckedFiles = std::move(files).Value();
    _CheckDataFiles();
}

// The path is derived from the listed URL, not from the name. An unpublished name gives an empty
// string.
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
    // The files are checked where the patcher keeps them; their names become readable through
    // GetFileFullPath only once every one has passed.
    KobalGamePatcher& patcher = KobalGamePatcher::Instance();
    // Name and URL are read without a test here, because OnPatchComplete lets only a list that
    // passed CheckFileList get this far.
    for (const ListedFile& file : mCheckedFiles) {
        if (!file.name->ends_with(".pb")) {
            continue;
        }
        const std::string sum = Md5Sum(patcher.GetPatchFilePath(*file.url));
        if (sum.empty()) {
            Fail("the data file " + *file.name + " is missing");
            return;
        }
        // A data file listed without an MD5 fails too. Testing for that first keeps the empty
        // optional from being read.
        if (!file.md5 || sum != *file.md5) {
            Fail("the data file " + *file.name + " does not match its listed MD5");
            return;
        }
    }
    // A separate loop, so that a mismatch in the third file leaves the first two unpublished as
    // well.
    for (const ListedFile& file : mCheckedFiles) {
        mNames.push_back(*file.name);
        mNameToUrl.emplace_back(*file.name, *file.url);
        mNameToMD5.emplace_back(*file.name, file.md5.value_or(""));
    }
    mCheckedFiles.clear();
    // Needs the names filled in above; before that loop it would be handed an empty list.
    patcher.KeepOnlyPatchFiles(mNames);
    // Texts read before (the built-in ones, or none) give way to the verified tables.
    StringTable::ResetInstance();
    if (Constants::useDownloadData) {
        if (Status loaded = GameDataManager::instance().LoadGameData(); !loaded) {
            Fail("the game data could not be loaded: " + loaded.Error());
            return;
        }
        if (Status player = UserDataManager::instance().Init(); !player) {
            Fail("the player could not be loaded: " + player.Error());
            return;
        }
    }
    // Set only once the loads succeeded: a retry after a failed load runs the patch again
    // instead of reporting a completion over data that was never loaded.
    mPatched = true;
    mOnPatchCompleted(true);
}

// The three tables are filled side by side, one entry per file, so they are emptied together.
void LoginManager::UnpublishDataFiles() {
    mNames.clear();
    mNameToUrl.clear();
    mNameToMD5.clear();
}

// ---- Sign-in and the cloud check
// ------------------------------------------------------------------

void LoginManager::InitGPGs() {
    if (!OnAndroid() || mSignIn->HasFAuth()) {
        return;
    }
    CurrentGameServices()->InitializeAndActivate();
}

void LoginManager::LoginGameCenter() {
    // Everything the chain needs off the main thread is taken here: the cloud slot, the
    // preference store and the platform.
    GooglePlayDataManager* cloud = GooglePlayDataManager::instance();
    // The intro clears its completion handler as soon as LoginGameCenter returns, so the chain has
    // to begin within this call. Without a cloud manager it gets a null slot.
    const SignInState::Chain chain =
        mSignIn->BeginChain(cloud != nullptr ? cloud->Slot() : nullptr, Preferences(), OnAndroid());
    const std::shared_ptr<GameServicesSdk> services = CurrentGameServices();
    const std::string current = services->GetServerAuthCode();
    const std::string remembered =
        ReadRememberedServerAuthCode(*CurrentCredentialStorage(), Preferences());
    // One code, current or remembered, is enough to skip the sign-out.
    if (current.empty() && remembered.empty()) {
        services->SignOut();
    }
    // The game center hands its answer to whatever handler is set then: this chain takes the
    // first answer after it began and no other.
    engine::Handle<LoginManager> self = SelfHandle();
    // On the heap because copies of the handler must share one flag.
    auto answered = std::make_shared<bool>(false);
    KobalGameCenter& center = KobalGameCenter::Instance();
    center.SetOnLoginResult([self, chain, answered](bool isSucc) {
        if (*answered) {
            return;
        }
        *answered = true;
        if (LoginManager* manager = self.Get()) {
            manager->OnLoginResult(chain, isSucc);
        }
    });
    center.Login();
}

// A failure completes the chain here; a success leaves that to ProceedBackendAuth. A path that did
// neither would hold the intro until its sign-in time limit.
void LoginManager::OnLoginResult(const SignInState::Chain& chain, bool isSucc) {
    mSignIn->SetCloudLoggedIn(chain.id, isSucc);
    engine::LogInfo(std::string("game-services sign-in: ") + (isSucc ? "succeeded" : "failed"));
    if (isSucc) {
        ProceedBackendAuth(chain);
        return;
    }
    engine::LogInfo("User signed failed");
    mSignIn->Complete(chain.id);
}

void LoginManager::ProceedBackendAuth(const SignInState::Chain& chain) {
    const std::shared_ptr<CredentialStorage> storage = CurrentCredentialStorage();
    // A fresh code wins and is remembered; the stored one serves only when there is none. With
    // neither, the chain ends without asking the backend.
    std::string code = CurrentGameServices()->GetServerAuthCode();
    if (!code.empty()) {
        RememberServerAuthCode(*storage, code);
    } else {
        code = ReadRememberedServerAuthCode(*storage, Preferences());
    }
    if (code.empty()) {
        mSignIn->Complete(chain.id);
        return;
    }
    mSignIn->SetFAuth();
    // The callback holds the shared state, not `this`, so a late answer does not touch the
    // component.
    std::shared_ptr<SignInState> state = mSignIn;
    CurrentMobileBackend()->SignInWithServerAuthCode(
        code,
        [state, chain](BackendSignInResult result) { state->OnBackendSignIn(chain, result); });
}

// Takes over the progress and completion handlers but leaves the failure handler as it was, so a
// failed run does not call onCompleted. If the patch has already succeeded, onCompleted(true) runs
// before this returns.
void StartWorldPatch(std::function<void(bool ok)> onCompleted) {
    LoginManager& login = LoginManager::Instance();
    login.SetOnPatchProgress([](float) {});
    login.SetOnPatchCompleted([done = std::move(onCompleted)](bool ok) {
        if (done) {
            done(ok);
        }
    });
    login.StartPatch();
}

}  // namespace pallamore
