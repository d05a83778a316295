/*
 * Records what the manager asks of the SDK and, apart from Init, answers nothing until the test
 * runs the stored callback. Login and share have one slot each, so a newer request replaces the
 * older, while queries, methods, forms and callbacks grow side by side under one index. There is
 * no lock, so a test that answers from another thread has to join it before it reads the fields.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "online/social/social_network.hpp"

namespace pallamore::testing {

// The SDK double: keeps every request; the test answers them (from any thread) as the network
// would.
class FakeSocialNetwork final : public SocialNetworkSdk {
  public:
    void Init(std::function<void()> onInitComplete,
              std::function<void(bool)> onHideGameCallback) override {
        ++initCount;
        onHideGame = std::move(onHideGameCallback);
        // Start-up completes inside Init, so tests need not wait for it.
        if (onInitComplete)
            onInitComplete();
    }
    bool IsLoggedIn() const override { return loggedIn; }
    void LogInWithReadPermissions(std::vector<std::string> perms,
                                  std::function<void(const SocialLoginResult&)> onResult) override {
        permissions = std::move(perms);
        login = std::move(onResult);
    }
    void Api(const std::string& query, HttpMethod method,
             std::function<void(const SocialGraphResult&)> onResult,
             std::optional<SocialGraphForm> form) override {
        queries.push_back(query);
        methods.push_back(method);
        forms.push_back(std::move(form));
        api.push_back(std::move(onResult));
    }
    void FeedShare(const SocialFeedRequest& request,
                   std::function<void(const SocialShareResult&)> onResult) override {
        feeds.push_back(request);
        feed = std::move(onResult);
    }

    // The login screen ends: `accepted` logs the player in.
    void AnswerLogin(bool accepted) {
        // Set before the callback runs, so that a handler asking IsLoggedIn sees the new state. A
        // login must have been requested first.
        loggedIn = accepted;
        login(SocialLoginResult{accepted ? "" : "cancelled", !accepted});
    }
    void AnswerQuery(std::string raw, std::string error = "") {
        // Answers the newest query, so at least one must have been sent.
        api.back()(SocialGraphResult{std::move(error), std::move(raw)});
    }

    bool loggedIn = false;
    int initCount = 0;
    std::function<void(bool)> onHideGame;
    std::vector<std::string> permissions;
    std::function<void(const SocialLoginResult&)> login;
    std::vector<std::string> queries;
    std::vector<HttpMethod> methods;
    std::vector<std::optional<SocialGraphForm>> forms;
    std::vector<std::function<void(const SocialGraphResult&)>> api;
    std::vector<SocialFeedRequest> feeds;
    std::function<void(const SocialShareResult&)> feed;
};

}  // namespace pallamore::testing
