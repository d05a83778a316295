#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "core/gamedata/data_files.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/task.hpp"
#include "engine/scene/type_registry.hpp"

namespace engine {
class GameObject;
class Label;
class Sprite;
}  // namespace engine

namespace pallamore {

class LoginManager;

// The notice shown when the content cannot be stored (the data folder is full or cannot be
// written), in the device's language (Korean or English).
NoticeText StorageNotice();

// The progress label's text for a patch progress in percent: rounded up to a whole number,
// "{0} %" (12.3 -> "13 %", 0 -> "0 %").
std::string PatchProgressText(float percent);

// The back key on the intro: a second press within 2 s of game time quits; a later one starts
// the count again.
class BackKeyQuitRule {
  public:
    static constexpr double kQuitWindowSeconds = 2.0;
    // True when this press quits.
    bool Press(double gameTime);
    double LastPressTime() const { return mLastBackBtnTime; }

  private:
    double mLastBackBtnTime = 0.0;  // 0: no press yet
};

// The intro scene's controller: from launch to the scene "Game". It switches data loading to
// the patched files, waits for the backend's dependency check (at most 10 s), the tracking
// status and the permission dialog, then has the login manager configure sign-in and run the
// content patch with the data-file check; a player who signed in on an earlier run signs in
// again (with the cloud check, at most 20 s of game time) before the game scene loads. A failed
// patch or check shows the network notice (the storage notice when the data folder could not
// take the content) with "Retry" and "Quit" instead of leaving the progress screen up for ever.
class IntroScene : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.IntroScene";
    static void Describe(engine::TypeBuilder<IntroScene>& type);

    // The flags written off the main thread (the backend's continuation, the cloud check's
    // completion); shared so that a late answer after the scene went away touches nothing freed.
    struct Flags {
        std::atomic<bool> bDone{false};
        std::atomic<bool> bInitFB{false};
        std::atomic<bool> bInitAtt{false};
        std::atomic<bool> bSignInOver{false};
    };

    void InitPatcher();
    void ConfirmPermission();
    void InitBackend();

    std::shared_ptr<const Flags> State() const { return mFlags; }
    double LastBackBtnTime() const { return mBackKey.LastPressTime(); }
    // The notice on screen (network or storage), or null.
    engine::GameObject* NetworkDialog() const { return mNetworkDialog.Get(); }

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

  private:
    engine::Task StartupTask();
    engine::Task PermissionStep();
    engine::Task SignInTimeLimit();
    void OnPatchProgress(float percent);
    void OnPatchCompleted(bool ok);
    // The network notice, or with `storage` the storage notice, with "Retry" and "Quit".
    void ShowNoticeWithRetry(bool storage);

    std::shared_ptr<Flags> mFlags = std::make_shared<Flags>();
    BackKeyQuitRule mBackKey;
    engine::Handle<engine::Label> mLabel;
    engine::Handle<engine::Sprite> mProgress;
    engine::Handle<engine::GameObject> mNetworkDialog;
    bool mGameRequested = false;
};

// Registers the start-up component types (and the cloud manager's). Idempotent.
void RegisterStartupComponents();

}  // namespace pallamore
