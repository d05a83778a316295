/*
 * Keeps the sign-in chain's state under one mutex and runs the steps after the credential sign-in.
 * BeginChain numbers a chain and stores its completion; OnBackendSignIn goes on to CheckCloudData,
 * and each path, failed or not, leads to Complete. The chain number and mChainEnded decide whether
 * an ending still counts, so late answers from an older or abandoned chain change nothing but a
 * record that may still be stored.
 */
#include "online/startup/sign_in_state.hpp"

#include <utility>

#include "engine/system/log.hpp"
#include "engine/system/preferences.hpp"
#include "online/cloud/game_services.hpp"
#include "online/cloud/google_play_data_manager.hpp"
#include "platform/network/content_files.hpp"

namespace pallamore {

void SignInState::SetCompletion(Completion completion) {
    std::lock_guard lock(mMutex);
    mCompletion = std::move(completion);
}

SignInState::Chain SignInState::BeginChain(std::shared_ptr<CloudSaveSlot> slot,
                                           engine::PreferenceStore& preferences, bool onAndroid) {
    std::lock_guard lock(mMutex);
    // The new number makes the earlier chain stale: with chain 1 under way, this gives 2, and a
    // later Complete(1) returns without calling anything.
    ++mChain;
    mChainCompletion = mCompletion;
    mChainEnded = false;
    return Chain{mChain, std::move(slot), &preferences, onAndroid};
}

void SignInState::Complete(std::uint64_t chain) {
    Completion done;
    {
        std::lock_guard lock(mMutex);
        if (chain != mChain || mChainEnded) {
            return;
        }
        mChainEnded = true;
        // Moved out under the lock but called after it is released: the completion may call back
        // into this object, and the mutex is not recursive.
        done = std::move(mChainCompletion);
        mChainCompletion = nullptr;
    }
    if (done) {
        done();
    }
}

void SignInState::SetCloudLoggedIn(std::uint64_t chain, bool loggedIn) {
    std::lock_guard lock(mMutex);
    if (chain == mChain) {
        mCloudLoggedIn = loggedIn;
    }
}

bool SignInState::CloudLoggedIn() const {
    std::lock_guard lock(mMutex);
    return mCloudLoggedIn && !mCloudGivenUp;
}

void SignInState::StoreCloudRecord(std::optional<MsgUser> record) {
    std::lock_guard lock(mMutex);
    if (!mCloudGivenUp) {
        mCloudRecord = std::move(record);
    }
}

std::optional<MsgUser> SignInState::CloudRecord() const {
    std::lock_guard lock(mMutex);
    return mCloudRecord;
}

bool SignInState::GiveUpCloud() {
    std::lock_guard lock(mMutex);
    // Complete and GiveUpCloud both test and set mChainEnded under the lock, so whichever comes
    // first decides whether the completion runs.
    if (mChainEnded) {
        return false;
    }
    mCloudGivenUp = true;
    mCloudRecord.reset();
    mChainEnded = true;
    mChainCompletion = nullptr;
    return true;
}

bool SignInState::CloudGivenUp() const {
    std::lock_guard lock(mMutex);
    return mCloudGivenUp;
}

void SignInState::SetFBApp(std::shared_ptr<void> app) {
    std::lock_guard lock(mMutex);
    mFBApp = std::move(app);
}

std::shared_ptr<void> SignInState::FBApp() const {
    std::lock_guard lock(mMutex);
    return mFBApp;
}

void SignInState::SetFAuth() {
    std::lock_guard lock(mMutex);
    mFAuth = true;
}

bool SignInState::HasFAuth() const {
    std::lock_guard lock(mMutex);
    return mFAuth;
}

void SignInState::OnBackendSignIn(const Chain& chain, const BackendSignInResult& result) {
    if (result.canceled) {
        engine::LogError("SignInWithCredentialAsync was canceled.");
        Complete(chain.id);
        return;
    }
    if (result.faulted) {
        engine::LogError("SignInWithCredentialAsync encountered an error: " +
                         EscapeForLog(result.error));
        Complete(chain.id);
        return;
    }
    // The player's display name and id are personal data and stay out of the log.
    engine::LogInfo("backend sign-in succeeded");
    // Set before the cloud check, so the flag records the sign-in whatever the cloud read gives.
    chain.preferences->SetInt("did_gamecenter_login", 1);
    CheckCloudData(chain);
}

void SignInState::CheckCloudData(const Chain& chain) {
    if (chain.preferences->GetInt("did_check_cloud_data", 0) != 0) {
        Complete(chain.id);
        return;
    }
    // Off the phone, without a cloud manager or without a saved-game client there is no cloud
    // copy to read: the check completes as on a device that has none. Neither is there one to
    // read once the cloud was given up.
    if (!chain.onAndroid || !chain.slot || CloudGivenUp()) {
        Complete(chain.id);
        return;
    }
    // The callback owns a reference, so the state outlives the login manager if the answer comes
    // late. This needs the object to be held by a shared_ptr.
    std::shared_ptr<SignInState> self = shared_from_this();
    const std::uint64_t id = chain.id;
    const bool started = chain.slot->ReadSavedGame(
        CloudSaveSlot::kSlotName, [self, id](CloudSaveSlot::ReadResult result) {
            // A read that did not fail but brought no record still overwrites the stored one with
            // none; a failed read leaves it as it was. Storing comes before Complete so that the
            // completion can already fetch the record.
            if (result.outcome != CloudSaveSlot::ReadResult::Outcome::Failed) {
                self->StoreCloudRecord(std::move(result.record));
            }
            self->Complete(id);
        });
    if (!started) {
        Complete(chain.id);
    }
}

}  // namespace pallamore
