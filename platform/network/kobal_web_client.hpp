#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/component.hpp"
#include "engine/scene/task.hpp"
#include "platform/network/http_transport.hpp"

namespace pallamore {

// The library's HTTP client component: GET and POST requests on the asynchronous transport, each
// retried twice (after 1 s and 2 s of game clock) while it fails with a status other than 500,
// and reported once to its callback on the main thread with (status, response bytes or none).
// Every attempt has a time-out (PlatformSettings::httpTimeoutMs, 5000 ms).
class KobalWebClient : public engine::Component {
  public:
    static constexpr const char* kTypeName = "KobalGameLib.KobalWebClient";
    static constexpr int kRetryCount = 2;

    // (status, data): data is none for a failure (no response, a non-2xx status, cancelled).
    using Callback = std::function<void(std::int32_t status, std::optional<HttpBytes> data)>;
    using FormValues = std::vector<std::pair<std::string, std::string>>;

    // One request; the transport's completion writes its fields from the worker thread and
    // publishes `downloadCompleted` last (release); the main thread reads them after seeing it
    // (acquire).
    struct RequestInfo {
        RequestInfo(std::string url_, std::optional<HttpBytes> body_,
                    std::optional<FormValues> values_);
        ~RequestInfo();
        RequestInfo(const RequestInfo&) = delete;
        RequestInfo& operator=(const RequestInfo&) = delete;

        std::shared_ptr<HttpTransfer> client;  // the transfer of the current attempt
        float reqTime = 0.0f;
        std::string url;
        std::optional<HttpBytes> body;
        std::optional<FormValues> values;
        std::atomic<bool> canceled{false};
        bool needRetry = false;
        std::atomic<bool> downloadCompleted{false};
        std::int32_t statusCode = 0;
        std::int32_t retryCount = 0;
        std::optional<std::string> error;
        std::optional<HttpBytes> bytes;

        // Cancels the current transfer once and releases it.
        void Cancel();
        // Starts the next attempt (main thread, after the previous one completed).
        void Retry();

      private:
        friend class KobalWebClient;
        void StartAttempt();
        std::weak_ptr<RequestInfo> mSelf;
    };

    void GET(const std::string& url, Callback callback);
    void POST(const std::string& url, HttpBytes body, Callback callback);
    void POST(const std::string& url, FormValues values, Callback callback);
    void Init() {}

    // Requests in flight.
    std::size_t PendingCount() const { return mReqInfoList.size(); }

    void OnDestroy() override;

  private:
    void Begin(std::shared_ptr<RequestInfo> info, Callback callback);
    engine::Task WaitTask(std::shared_ptr<RequestInfo> info, Callback callback);

    std::vector<std::shared_ptr<RequestInfo>> mReqInfoList;
};

}  // namespace pallamore
