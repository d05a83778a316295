#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "data/records/user_records.hpp"

namespace engine {
class PreferenceStore;
}

namespace pallamore {

class CloudSaveSlot;
struct BackendSignInResult;

// The sign-in chain's state, shared between the main thread and the threads the mobile backend
// and the game-services SDK answer on. Every member is safe from any thread; the steps that run
// off the main thread reach nothing but this object and what their chain took along when it
// began (the cloud slot, the preference store, the platform), never the scene.
//
// A chain ends in the completion that was set when it began, exactly once. Only the newest
// chain ends in anything: when another chain begins, or the cloud is given up, an earlier chain
// that is still under way ends in nothing.
class SignInState : public std::enable_shared_from_this<SignInState> {
  public:
    using Completion = std::function<void()>;

    // What a chain takes along from the main thread.
    struct Chain {
        std::uint64_t id = 0;
        std::shared_ptr<CloudSaveSlot> slot;  // none: no cloud manager
        engine::PreferenceStore* preferences = nullptr;
        bool onAndroid = false;
    };

    // The completion slot: whoever sets it replaces the one before. A chain keeps the completion
    // it began with, so clearing the slot afterwards changes nothing for it.
    void SetCompletion(Completion completion);

    // Begins a chain (main thread).
    Chain BeginChain(std::shared_ptr<CloudSaveSlot> slot, engine::PreferenceStore& preferences,
                     bool onAndroid);
    // Ends the chain in its completion, when it is still the newest one and has not ended.
    void Complete(std::uint64_t chain);

    // The game-services sign-in's result of the newest chain.
    void SetCloudLoggedIn(std::uint64_t chain, bool loggedIn);
    // The last sign-in's result; false for the rest of the run once the cloud is given up.
    bool CloudLoggedIn() const;

    // The record the cloud read delivered; none until a read delivered one, and none for good
    // once the cloud is given up.
    std::optional<MsgUser> CloudRecord() const;

    // Gives the cloud up for the rest of the run when the newest chain is still under way (its
    // caller stopped waiting): that chain ends in nothing, no record is kept from now on and the
    // sign-in reads as not signed in, so no save commits over a cloud copy the player never saw.
    // False when the chain had ended already (nothing changes then).
    bool GiveUpCloud();
    bool CloudGivenUp() const;

    // The mobile backend's app handle (the intro's dependency check) and its sign-in object.
    void SetFBApp(std::shared_ptr<void> app);
    std::shared_ptr<void> FBApp() const;
    void SetFAuth();
    bool HasFAuth() const;

    // The steps after the credential sign-in, on the backend's worker thread: the sign-in flag,
    // then the one-time cloud read, then the chain's end.
    void OnBackendSignIn(const Chain& chain, const BackendSignInResult& result);
    void CheckCloudData(const Chain& chain);

  private:
    void StoreCloudRecord(std::optional<MsgUser> record);

    mutable std::mutex mMutex;
    Completion mCompletion;
    std::uint64_t mChain = 0;
    Completion mChainCompletion;  // the newest chain's, until it ends
    bool mChainEnded = true;
    bool mCloudLoggedIn = false;
    bool mCloudGivenUp = false;
    std::optional<MsgUser> mCloudRecord;
    std::shared_ptr<void> mFBApp;
    bool mFAuth = false;
};

}  // namespace pallamore
