// The desktop has no social network: nobody is ever logged in, and every request ends with the
// unavailable error.
#include <utility>

#include "engine/system/log.hpp"
#include "online/social/social_network.hpp"

namespace pallamore {

namespace {

// Keeps no state and starts no work: each callback runs inside the call itself, before the method
// returns, so a caller must have its own state ready beforehand. An empty callback is skipped.
class DesktopSocialNetwork final : public SocialNetworkSdk {
  public:
    // onHideGame is dropped: nothing here opens a dialog over the game.
    void Init(std::function<void()> onInitComplete,
              std::function<void(bool)> /*onHideGame*/) override {
        engine::LogInfo("Social network: none on the desktop");
        if (onInitComplete)
            onInitComplete();
    }
    bool IsLoggedIn() const override { return false; }
    void LogInWithReadPermissions(std::vector<std::string> /*permissions*/,
                                  std::function<void(const SocialLoginResult&)> onResult) override {
        // Answering with an error, not with silence, spares a waiting caller its time-out.
        if (onResult)
            onResult(SocialLoginResult{kSocialUnavailable, false});
    }
    void Api(const std::string& /*query*/, HttpMethod /*method*/,
             std::function<void(const SocialGraphResult&)> onResult,
             std::optional<SocialGraphForm> /*form*/) override {
        if (onResult)
            onResult(SocialGraphResult{kSocialUnavailable, ""});
    }
    void FeedShare(const SocialFeedRequest& /*request*/,
                   std::function<void(const SocialShareResult&)> onResult) override {
        if (onResult)
            onResult(SocialShareResult{kSocialUnavailable, "", false});
    }
};

}  // namespace

std::shared_ptr<SocialNetworkSdk> MakeDesktopSocialNetwork() {
    // Each call makes a new object, so two managers that fall back to it share nothing.
    return std::make_shared<DesktopSocialNetwork>();
}

}  // namespace pallamore
