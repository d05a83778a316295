#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pallamore {

// The narrow face of the social network's SDK that FacebookManager drives. The SDK may answer on
// a thread of its own; FacebookManager takes every answer over to the main thread. Access tokens
// stay inside the SDK: none of these answers carries one.

struct SocialLoginResult {
    std::string error;  // "" when the SDK reported no error
    bool cancelled = false;
};

// A graph answer: the raw JSON text, or an error.
struct SocialGraphResult {
    std::string error;
    std::string rawResult;
};

// The file part of a graph POST form.
struct SocialGraphForm {
    std::string fileField;
    std::string fileName;
    std::string mimeType;
    std::vector<std::uint8_t> bytes;
};

struct SocialFeedRequest {
    std::string toId;
    std::string link;
    std::string linkName;
    std::string linkCaption;
    std::string linkDescription;
    std::string picture;
    std::string mediaSource;
};

struct SocialShareResult {
    std::string error;
    std::string rawResult;
    bool cancelled = false;
};

class SocialNetworkSdk {
  public:
    enum class HttpMethod { GET, POST };
    virtual ~SocialNetworkSdk() = default;

    // Starts the SDK: `onInitComplete` once it is ready, `onHideGame(isGameShown)` whenever the
    // network's own screens cover or uncover the game.
    virtual void Init(std::function<void()> onInitComplete,
                      std::function<void(bool isGameShown)> onHideGame) = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual void LogInWithReadPermissions(
        std::vector<std::string> permissions,
        std::function<void(const SocialLoginResult&)> onResult) = 0;
    virtual void Api(const std::string& query, HttpMethod method,
                     std::function<void(const SocialGraphResult&)> onResult,
                     std::optional<SocialGraphForm> form = std::nullopt) = 0;
    virtual void FeedShare(const SocialFeedRequest& request,
                           std::function<void(const SocialShareResult&)> onResult) = 0;
};

// The desktop: there is no social network; the login and every share end with
// kSocialUnavailable, and graph queries answer the same error.
std::shared_ptr<SocialNetworkSdk> MakeDesktopSocialNetwork();
inline constexpr const char* kSocialUnavailable =
    "The social network is not available on this device.";

}  // namespace pallamore
