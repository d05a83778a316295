/*
 * Fits the interface's social port onto the single FacebookManager. A login or a feed first stores
 * its callbacks on the manager and only then starts the request, so they are in place even if the
 * answer comes at once. Both calls create the manager when there is none.
 */
#include "online/social/social_port.hpp"

#include <string>
#include <utility>

#include "engine/scene/game_object.hpp"
#include "online/social/facebook_manager.hpp"

namespace pallamore {

namespace {

class FacebookSocialPort final : public SocialPort {
  public:
    // A query must not create the manager: without one the answer is false.
    bool IsLoggedIn() const override {
        return FacebookManager::instance != nullptr && FacebookManager::instance->IsLoggedIn();
    }
    void Login(std::function<void(bool success)> onLoginResult,
               std::function<void()> onPhotosLoaded) override {
        FacebookManager& manager = SocialNetworkManager();
        // Copied, not moved, because the photo-failure handler below needs the callback too.
        manager.OnLoginResult = onLoginResult;
        manager.OnLoadPhotoFinished = std::move(onPhotosLoaded);
        manager.OnLoadPhotoFailed = [onLoginResult] {
            if (onLoginResult)
                onLoginResult(false);
        };
        manager.Login();
    }
    void Feed(const std::string& title, const std::string& caption, const std::string& link,
              const std::string& picture, std::function<void(bool success)> onResult) override {
        FacebookManager& manager = SocialNetworkManager();
        manager.OnFeedResult = std::move(onResult);
        manager.Feed(title, caption, link, picture);
    }
};

}  // namespace

FacebookManager& SocialNetworkManager() {
    if (FacebookManager::instance == nullptr)
        engine::GameObject::Create("FacebookManager").AddComponent<FacebookManager>();
    return *FacebookManager::instance;
}

std::shared_ptr<SocialPort> MakeFacebookSocialPort() {
    return std::make_shared<FacebookSocialPort>();
}

}  // namespace pallamore
