#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "online/cloud/credential_storage.hpp"
#include "online/cloud/game_services.hpp"
#include "platform/native/device_facades.hpp"

namespace pallamore::test {

// Answers a double holds back until the test sends them, oldest first. Thread-safe.
class HeldAnswers {
  public:
    void Hold(std::function<void()> answer) {
        std::lock_guard lock(mMutex);
        mHeld.push_back(std::move(answer));
    }
    // The oldest held answer, taken; empty when none is held.
    std::function<void()> TakeNext() {
        std::lock_guard lock(mMutex);
        if (mHeld.empty()) {
            return {};
        }
        std::function<void()> answer = std::move(mHeld.front());
        mHeld.pop_front();
        return answer;
    }

  private:
    std::mutex mMutex;
    std::deque<std::function<void()>> mHeld;
};

// The mobile backend of a phone: every answer (the dependency check, the credential sign-in)
// comes on a worker thread of its own, at once or, when held, once the test sends it.
class FakeBackend final : public MobileBackend {
  public:
    ~FakeBackend() override { Join(); }

    void CheckAndFixDependencies(std::function<void(int)> continuation) override {
        const int status = dependencyStatus;
        Post([continuation, status] { continuation(status); }, holdDependencyCheck);
    }
    std::shared_ptr<void> DefaultApp() override { return app; }
    void SignInWithServerAuthCode(const std::string& code,
                                  std::function<void(BackendSignInResult)> done) override {
        const BackendSignInResult answer = result;
        {
            std::lock_guard lock(mMutex);
            mCodes.push_back(code);
        }
        Post([done, answer] { done(answer); }, holdSignIns);
    }

    // Sends the oldest held answer (on a worker thread); false when none is held.
    bool SendNextAnswer() {
        std::function<void()> answer = mHeld.TakeNext();
        if (!answer) {
            return false;
        }
        Start(std::move(answer));
        return true;
    }
    // Waits until every answer sent so far has run.
    void Join() {
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mMutex);
            workers.swap(mWorkers);
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
    }
    std::vector<std::string> Codes() const {
        std::lock_guard lock(mMutex);
        return mCodes;
    }

    // Set before the call they answer.
    bool holdDependencyCheck = false;
    bool holdSignIns = false;
    int dependencyStatus = kAvailable;
    BackendSignInResult result{false, false, "", "Jane Player", "user-1234"};
    std::shared_ptr<void> app = std::make_shared<int>(1);

  private:
    void Post(std::function<void()> answer, bool hold) {
        if (hold) {
            mHeld.Hold(std::move(answer));
            return;
        }
        Start(std::move(answer));
    }
    void Start(std::function<void()> answer) {
        std::lock_guard lock(mMutex);
        mWorkers.emplace_back(std::move(answer));
    }

    mutable std::mutex mMutex;
    std::vector<std::thread> mWorkers;
    HeldAnswers mHeld;
    std::vector<std::string> mCodes;
};

// The platform's social interface behind the game center's sign-in (main thread): answers at
// once or, with `holdAnswers`, when the test sends the answer.
class FakeSocial final : public SocialPlatform {
  public:
    void Authenticate(std::function<void(bool)> done) override {
        if (holdAnswers) {
            pending.push_back(std::move(done));
            return;
        }
        authenticated = succeeds;
        done(succeeds);
    }
    bool IsAuthenticated() const override { return authenticated; }
    void ReportScore(const std::string&, std::int64_t, std::function<void(bool)> done) override {
        done(false);
    }
    // Answers the oldest sign-in still waiting.
    void SendNextAnswer(bool isSucc) {
        std::function<void(bool)> done = std::move(pending.front());
        pending.erase(pending.begin());
        authenticated = isSucc;
        done(isSucc);
    }

    bool succeeds = true;
    bool holdAnswers = false;
    bool authenticated = false;
    std::vector<std::function<void(bool)>> pending;
};

// The protected credential storage, in memory.
class MemoryCredentials final : public CredentialStorage {
  public:
    std::optional<std::string> Read(std::string_view key) override {
        std::lock_guard lock(mMutex);
        auto it = values.find(std::string(key));
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    bool Write(std::string_view key, std::string_view value) override {
        std::lock_guard lock(mMutex);
        values[std::string(key)] = std::string(value);
        return true;
    }
    void Erase(std::string_view key) override {
        std::lock_guard lock(mMutex);
        values.erase(std::string(key));
    }
    std::map<std::string, std::string> values;

  private:
    std::mutex mMutex;
};

}  // namespace pallamore::test
