/*
 * Runs HTTP requests in the background and brings their results back to the main thread. GET and
 * both POST forms wrap their input in a RequestInfo and hand it to Begin, which starts the
 * transfer and a WaitTask for it. The transport's completion sorts the result into bytes, a retry
 * or a cancellation and raises downloadCompleted, which WaitTask polls once a frame. WaitTask then
 * either waits and retries, or takes the request off mReqInfoList and calls the callback.
 */
#include "platform/network/kobal_web_client.hpp"

#include <algorithm>

#include "engine/scene/time.hpp"
#include "platform/native/small_facades.hpp"
#include "platform/network/content_files.hpp"
#include "platform/properties/platform_settings.hpp"

namespace pallamore {

KobalWebClient::RequestInfo::RequestInfo(std::string url_, std::optional<HttpBytes> body_,
                                         std::optional<FormValues> values_)
    : url(std::move(url_)), body(std::move(body_)), values(std::move(values_)) {}

// The completion holds the request weakly, so the last owner can go while a transfer is still
// held; it is cancelled here. After Cancel() there is none left to cancel.
KobalWebClient::RequestInfo::~RequestInfo() {
    if (client) {
        client->Cancel();
    }
}

// Builds the request afresh from the stored fields, since Retry comes through here too. That is
// why body and values are copied, not moved. With neither set, the request is a GET.
void KobalWebClient::RequestInfo::StartAttempt() {
    HttpRequest request;
    request.url = url;
    request.timeoutMs = PlatformSettings::Get().httpTimeoutMs;
    if (body) {
        request.kind = HttpRequest::Kind::PostBytes;
        request.body = *body;
    } else if (values) {
        request.kind = HttpRequest::Kind::PostForm;
        request.form = *values;
    } else {
        request.kind = HttpRequest::Kind::Get;
    }
    reqTime = engine::Time::GameTime();
    // The completion runs on the transport's thread: it only writes this request's fields and
    // publishes downloadCompleted last. It holds the request weakly so a dropped request is
    // simply not written.
    std::weak_ptr<RequestInfo> weak = mSelf;
    client = HttpTransport::Shared()->Start(std::move(request), [weak](const HttpResult& result) {
        std::shared_ptr<RequestInfo> self = weak.lock();
        if (!self) {
            return;
        }
        if (result.canceled) {
            self->canceled.store(true, std::memory_order_relaxed);
        } else {
            // The status rule: no error is 200; an error with a response takes its status; an
            // error without one keeps the status of an earlier attempt (0 at first).
            if (!result.transportError) {
                self->statusCode = 200;
            } else {
                if (result.httpStatus > 0) {
                    self->statusCode = static_cast<std::int32_t>(result.httpStatus);
                }
                self->error = result.error;
            }
            const std::int32_t code = self->statusCode;
            // The stored status decides, not the error: a transport error that came with status
            // 200 gives no bytes, yet is not retried. A 404, or 0 when no response ever came,
            // reaches the last branch.
            if (code >= 200 && code <= 206) {
                self->bytes =
                    result.transportError ? std::nullopt : std::optional<HttpBytes>(result.body);
            } else if (code == 500) {
                self->bytes =
                    result.transportError ? std::nullopt : std::optional<HttpBytes>(result.body);
                self->needRetry = false;
            } else {
                self->needRetry = true;
                self->bytes.reset();
            }
        }
        self->downloadCompleted.store(true, std::memory_order_release);
    });
}

void KobalWebClient::RequestInfo::Cancel() {
    if (canceled.exchange(true)) {
        return;
    }
    if (client) {
        client->Cancel();
        client.reset();
    }
}

void KobalWebClient::RequestInfo::Retry() {
    ++retryCount;
    // Must be cleared before StartAttempt, or WaitTask would take the old completion for the new
    // attempt's.
    downloadCompleted.store(false, std::memory_order_relaxed);
    canceled.store(false, std::memory_order_relaxed);
    needRetry = false;
    // A leftover error would make WaitTask report a later success as a failure. statusCode is
    // kept: 503, then an attempt without a response, still reports 503.
    error.reset();
    StartAttempt();
}

void KobalWebClient::GET(const std::string& url, Callback callback) {
    Begin(std::make_shared<RequestInfo>(url, std::nullopt, std::nullopt), std::move(callback));
}

void KobalWebClient::POST(const std::string& url, HttpBytes body, Callback callback) {
    Begin(std::make_shared<RequestInfo>(url, std::move(body), std::nullopt), std::move(callback));
}

void KobalWebClient::POST(const std::string& url, FormValues values, Callback callback) {
    Begin(std::make_shared<RequestInfo>(url, std::nullopt, std::move(values)), std::move(callback));
}

void KobalWebClient::Begin(std::shared_ptr<RequestInfo> info, Callback callback) {
    // Set before StartAttempt, which copies it for the completion. Were it empty, the lock there
    // would fail and downloadCompleted would never be raised.
    info->mSelf = info;
    info->StartAttempt();
    mReqInfoList.push_back(info);
    const engine::TaskHandle task = StartTask(WaitTask(info, std::move(callback)));
    if (!task.IsRunning() && !info->downloadCompleted.load(std::memory_order_acquire)) {
        // Refused (inactive object): the request cannot be waited for; do not leave it dangling.
        info->Cancel();
        mReqInfoList.erase(std::remove(mReqInfoList.begin(), mReqInfoList.end(), info),
                           mReqInfoList.end());
    }
}

engine::Task KobalWebClient::WaitTask(std::shared_ptr<RequestInfo> info, Callback callback) {
    // With kRetryCount 2, i runs over 0, 1 and 2: a failed first attempt waits 1 s, a failed
    // second 2 s, and a failed third leaves the loop with needRetry still set.
    for (int i = 0; i <= kRetryCount; ++i) {
        while (!info->downloadCompleted.load(std::memory_order_acquire)) {
            co_await engine::EndOfFrame{};
        }
        if (info->needRetry && i != kRetryCount) {
            co_await engine::WaitSeconds{static_cast<double>(i + 1)};
            info->Retry();
        } else {
            break;
        }
    }
    // Removed before the callback runs, so PendingCount no longer includes this request when the
    // caller is told.
    mReqInfoList.erase(std::remove(mReqInfoList.begin(), mReqInfoList.end(), info),
                       mReqInfoList.end());
    if (info->canceled.load(std::memory_order_relaxed)) {
        callback(info->statusCode, std::nullopt);
    } else if (info->error) {
        VardinLog::LogError("WWW Error: " + EscapeForLog(*info->error) + " " +
                            UrlForLog(info->url));
        callback(info->statusCode, std::nullopt);
    } else {
        callback(info->statusCode, info->bytes);
    }
}

void KobalWebClient::OnDestroy() {
    for (const auto& info : mReqInfoList) {
        info->Cancel();
    }
    mReqInfoList.clear();
}

}  // namespace pallamore
