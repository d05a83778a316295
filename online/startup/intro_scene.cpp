#include "online/startup/intro_scene.hpp"

#include <cmath>
#include <memory>
#include <span>
#include <utility>

#include "core/gamedata/constants.hpp"
#include "core/gamedata/data_files.hpp"
#include "core/player/user_data_manager.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/time.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/system/platform_info.hpp"
#include "engine/system/preferences.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "interface/ports/online_ports.hpp"
#include "online/cloud/game_services.hpp"
#include "online/cloud/google_play_data_manager.hpp"
#include "online/startup/login_manager.hpp"
#include "online/startup/sign_in_state.hpp"
#include "platform/native/device_facades.hpp"
#include "platform/native/small_facades.hpp"
#include "platform/properties/kobal_game_property.hpp"

namespace pallamore {

namespace {

constexpr double kBackendWaitSeconds = 10.0;
// The sign-in chain with its cloud check ends on every path the services report; a service
// that never answers at all must not keep the intro up either.
constexpr double kSignInWaitSeconds = 20.0;
// Game time is summed frame by frame, so a press meant to come exactly 2 s later may read a
// hair above 2 s.
constexpr double kTimeEpsilon = 1e-6;

const char* TrackingStatusName(IosAdHelper::TrackingAuthStatus status) {
    switch (status) {
        case IosAdHelper::TrackingAuthStatus::NotDetermined:
            return "NotDetermined";
        case IosAdHelper::TrackingAuthStatus::Restricted:
            return "Restricted";
        case IosAdHelper::TrackingAuthStatus::Denied:
            return "Denied";
        case IosAdHelper::TrackingAuthStatus::Authorized:
            return "Authorized";
        case IosAdHelper::TrackingAuthStatus::NotSupported:
            return "NotSupported";
    }
    return "Unknown";
}

// The player manager's cloud copy: the periodic save writes its clear bytes through the cloud
// slot (thread-safe), never through the scene component.
class CloudSaveWriter final : public PlayerCloudPort {
  public:
    explicit CloudSaveWriter(std::shared_ptr<CloudSaveSlot> slot) : mSlot(std::move(slot)) {}
    void WriteCloudSave(std::span<const std::uint8_t> clearBytes) override {
        mSlot->WriteSavedGame(clearBytes);
    }

  private:
    std::shared_ptr<CloudSaveSlot> mSlot;
};

}  // namespace

NoticeText StorageNotice() {
    if (engine::CurrentSystemLanguage() == engine::SystemLanguage::Korean) {
        return {"알림",
                "저장 공간이 부족하거나 데이터 폴더에 쓸 수 없습니다. 공간을 확보한 후 다시 "
                "시도해 주세요."};
    }
    return {"Notice",
            "There is not enough free storage, or the game's data folder cannot be written. Free "
            "some space and try again."};
}

std::string PatchProgressText(float percent) {
    const double rounded = std::ceil(static_cast<double>(percent));
    const long value = std::isfinite(rounded) ? static_cast<long>(rounded) : 0L;
    return std::to_string(value) + " %";
}

bool BackKeyQuitRule::Press(double gameTime) {
    if (mLastBackBtnTime == 0.0 ||
        gameTime - mLastBackBtnTime > kQuitWindowSeconds + kTimeEpsilon) {
        mLastBackBtnTime = gameTime;
        return false;
    }
    return true;
}

void IntroScene::Describe(engine::TypeBuilder<IntroScene>& /*type*/) {}

void IntroScene::OnCreate() {
    Constants::useDownloadData = true;
    if (engine::CurrentSystemLanguage() != engine::SystemLanguage::Korean) {
        return;
    }
    engine::GameObject* logo = GetWorld().FindPath("UI Root/Logo");
    auto* texture = logo != nullptr ? logo->GetComponent<engine::Texture>() : nullptr;
    if (texture == nullptr) {
        return;
    }
    std::shared_ptr<const engine::Image> image =
        engine::Resources::Default().LoadImage("BG/Src/logo_kr");
    texture->SetImage(image);
    if (image) {
        texture->MakePixelPerfect();
    }
}

void IntroScene::OnStart() {
    engine::World& world = GetWorld();
    if (engine::GameObject* label = world.FindPath("UI Root/RootProg/Txt")) {
        mLabel = label->GetComponent<engine::Label>();
    }
    if (engine::GameObject* prog = world.FindPath("UI Root/RootProg/Prog")) {
        mProgress = prog->GetComponent<engine::Sprite>();
    }
    mFlags->bDone = false;

    // The cloud manager must exist before any sign-in reads through it; the periodic save
    // writes its clear copy through the slot, never through the component.
    engine::Services().Install<PlayerCloudPort>(
        std::make_shared<CloudSaveWriter>(GooglePlayDataManager::EnsureInstance().Slot()));

    LoginManager& login = LoginManager::Instance();
    login.SetOnPatchProgress([this](float percent) { OnPatchProgress(percent); });
    login.SetOnPatchCompleted([this](bool ok) { OnPatchCompleted(ok); });
    login.SetOnPatchFailed(
        [this](const PatchFailure& failure) { ShowNoticeWithRetry(failure.storage); });
    SetMissingDataDialog([this](const std::string& /*title*/, const std::string& /*message*/) {
        ShowNoticeWithRetry(false);
    });
    InitPatcher();
}

void IntroScene::OnDestroy() {
    SetMissingDataDialog({});
    if (LoginManager* login = LoginManager::RegisteredInstance()) {
        login->SetOnPatchProgress([](float) {});
        login->SetOnPatchCompleted([](bool) {});
        login->SetOnPatchFailed({});
    }
}

void IntroScene::InitPatcher() {
    StartTask(StartupTask());
}

void IntroScene::ConfirmPermission() {
    StartTask(PermissionStep());
}

void IntroScene::InitBackend() {
    std::shared_ptr<Flags> flags = mFlags;
    // Taken here, on the main thread: the continuation runs on a worker thread and touches only
    // the flags and the login manager's shared sign-in state.
    std::shared_ptr<SignInState> signIn = LoginManager::Instance().SharedSignInState();
    CurrentMobileBackend()->CheckAndFixDependencies([flags, signIn](int status) {
        if (status == MobileBackend::kAvailable) {
            signIn->SetFBApp(CurrentMobileBackend()->DefaultApp());
            engine::LogInfo("mobile backend dependencies are available");
        } else {
            engine::LogError("Could not resolve all mobile backend dependencies: " +
                             std::to_string(status));
        }
        flags->bInitFB = true;
    });
}

engine::Task IntroScene::StartupTask() {
    std::shared_ptr<Flags> flags = mFlags;
    flags->bInitFB = false;
    InitBackend();

    const IosAdHelper::TrackingAuthStatus status = IosAdHelper::GetTrackingAuthStatus();
    flags->bInitAtt = status != IosAdHelper::TrackingAuthStatus::NotDetermined;
    if (status == IosAdHelper::TrackingAuthStatus::NotDetermined) {
        IosAdHelper::ShowTrackingPopup([flags](IosAdHelper::TrackingAuthStatus answer) {
            flags->bInitAtt = true;
            engine::LogInfo(std::string("AuthStatus updated : ") + TrackingStatusName(answer));
        });
    }

    const double start = engine::Time::GameTimeSeconds();
    if (!flags->bInitFB) {
        engine::WaitUntil backend{[flags, start] {
            return flags->bInitFB.load() ||
                   engine::Time::GameTimeSeconds() - start >= kBackendWaitSeconds;
        }};
        co_await backend;
    }
    if (!flags->bInitAtt) {
        engine::WaitUntil tracking{[flags] { return flags->bInitAtt.load(); }};
        co_await tracking;
    }
    co_await PermissionStep();

    LoginManager& login = LoginManager::Instance();
    login.InitGPGs();
    login.StartPatch();
}

engine::Task IntroScene::PermissionStep() {
    auto closed = std::make_shared<bool>(false);
    engine::Time::SetTimeScale(0.0f);
    KobalGamePermissions::Instance().ShowPermissionDialog([closed] {
        engine::Time::SetTimeScale(1.0f);
        engine::LogInfo("Dissmiss permission dialog");
        *closed = true;
    });
    if (!*closed) {
        engine::WaitUntil answered{[closed] { return *closed; }};
        co_await answered;
    }
    KobalGameProperty& property = KobalGameProperty::Instance();
    if (!property.GetBool("has_checked_socialwarn", false)) {
        // The first run on this device: chat starts switched off.
        OnlinePorts::Chat().EnableChat(false);
        property.SetBool("chat_activate", false, true);
        property.SetBool("has_checked_socialwarn", true, true);
    }
}

void IntroScene::OnPatchProgress(float percent) {
    if (engine::Label* label = mLabel.Get()) {
        label->SetText(PatchProgressText(percent));
    }
    if (engine::Sprite* sprite = mProgress.Get()) {
        sprite->SetFillAmount(percent / 100.0f);
    }
}

void IntroScene::OnPatchCompleted(bool /*ok*/) {
    KobalGamePush::RegisterPush();
    if (KobalGameProperty::Store().GetInt("did_gamecenter_login", 0) == 0) {
        mFlags->bDone = true;
        return;
    }
    LoginManager& login = LoginManager::Instance();
    std::shared_ptr<Flags> flags = mFlags;
    // The handler may run on the backend's worker thread: it only sets flags. The chain keeps
    // the handler it began with, so the slot is cleared again at once.
    login.SetOnCheckCloudDataCompleted([flags] {
        flags->bSignInOver = true;
        flags->bDone = true;
    });
    login.LoginGameCenter();
    login.SetOnCheckCloudDataCompleted(nullptr);
    StartTask(SignInTimeLimit());
}

engine::Task IntroScene::SignInTimeLimit() {
    co_await engine::WaitSeconds{kSignInWaitSeconds};
    if (mFlags->bSignInOver) {
        co_return;
    }
    // The game starts without the cloud: it stays unavailable for this run, so the world's
    // start check cannot take "no cloud copy" for an answer and save over one.
    // (A chain that ended just now keeps what it read: GiveUpCloud leaves an ended chain alone.)
    if (LoginManager* login = LoginManager::RegisteredInstance()) {
        login->GiveUpCloud();
    }
    engine::LogWarning("the sign-in did not finish in time; the game starts without the cloud");
    mFlags->bDone = true;
}

void IntroScene::ShowNoticeWithRetry(bool storage) {
    if (mNetworkDialog.Get() != nullptr && !mNetworkDialog->IsDestroyPending()) {
        return;
    }
    const bool korean = engine::CurrentSystemLanguage() == engine::SystemLanguage::Korean;
    const NoticeText notice = storage ? StorageNotice() : NetworkNotice();
    engine::GameObject* shown =
        Utils::ShowDialog("UI/Dialog", notice.title.c_str(), notice.message.c_str(),
                          korean ? "다시 시도" : "Retry", korean ? "종료" : "Quit", false, false);
    Dialog* dialog = shown != nullptr ? shown->GetComponent<Dialog>() : nullptr;
    if (dialog == nullptr) {
        engine::LogError("the network notice cannot be shown; quitting");
        engine::Application::Quit();
        return;
    }
    mNetworkDialog = shown;
    dialog->OnDissMiss = [this](bool retry) {
        if (!retry) {
            engine::Application::Quit();
            return;
        }
        OnPatchProgress(0.0f);
        LoginManager::Instance().StartPatch();
    };
}

void IntroScene::OnUpdate() {
    engine::World& world = GetWorld();
    if (world.Input().BackPressed() && mBackKey.Press(world.Clock().GameTime())) {
        engine::Application::Quit();
        return;
    }
    if (mFlags->bDone.exchange(false) && !mGameRequested) {
        mGameRequested = true;
        world.LoadScene("Game");
    }
}

void RegisterStartupComponents() {
    RegisterCloudComponents();
    auto& registry = engine::TypeRegistry::Instance();
    registry.Register<IntroScene>();
    registry.Register<LoginManager>();
}

}  // namespace pallamore
