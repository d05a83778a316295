#include "platform/network/http_transport.hpp"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>

namespace pallamore {

namespace {

void GlobalCurlInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Per-transfer data the worker keeps next to its easy handle.
struct Running {
    std::shared_ptr<HttpTransfer> transfer;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* resolve = nullptr;
    std::string postData;
    std::size_t maxBody = 0;
    bool tooLarge = false;
    // The stall watch: bytes moved so far and when that count last changed.
    long stallTimeoutMs = 0;
    curl_off_t moved = 0;
    std::chrono::steady_clock::time_point lastMove;
    bool stalled = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

}  // namespace

bool IsHttpsUrl(std::string_view url) {
    return url.size() >= 8 && strncasecmp(url.data(), "https://", 8) == 0;
}

void HttpTransfer::Wait() const {
    std::unique_lock lock(mWaitMutex);
    mWaitCv.wait(lock, [this] { return IsDone(); });
}

void HttpTransfer::Publish() {
    if (mOnComplete) {
        mOnComplete(mResult);
    }
    {
        std::lock_guard lock(mWaitMutex);
        mDone.store(true, std::memory_order_release);
    }
    mWaitCv.notify_all();
}

struct HttpTransport::Worker {
    explicit Worker(Options opts) : options(std::move(opts)) {
        GlobalCurlInit();
        multi = curl_multi_init();
        thread = std::thread([this] { Run(); });
    }

    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        thread.join();
        curl_multi_cleanup(multi);
    }

    void Submit(std::shared_ptr<HttpTransfer> transfer) {
        {
            std::lock_guard lock(mutex);
            if (!stopping) {
                pending.push_back(std::move(transfer));
                transfer = nullptr;
            }
        }
        if (transfer) {  // the transport is shutting down: complete at once as canceled
            transfer->mResult.canceled = true;
            transfer->Publish();
            return;
        }
        curl_multi_wakeup(multi);
    }

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* running = static_cast<Running*>(user);
        const std::size_t n = size * count;
        auto& body = running->transfer->mResult.body;
        if (body.size() + n > running->maxBody) {
            running->tooLarge = true;
            return 0;  // makes libcurl abort the transfer with a write error
        }
        body.insert(body.end(), reinterpret_cast<const std::uint8_t*>(data),
                    reinterpret_cast<const std::uint8_t*>(data) + n);
        return n;
    }

    // Progress of a transfer with a stall time-out: fails it once nothing moved for that long.
    static int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                          curl_off_t ulnow) {
        (void)dltotal;
        (void)ultotal;
        auto* running = static_cast<Running*>(user);
        const auto now = std::chrono::steady_clock::now();
        if (dlnow + ulnow != running->moved) {
            running->moved = dlnow + ulnow;
            running->lastMove = now;
            return 0;
        }
        if (now - running->lastMove > std::chrono::milliseconds(running->stallTimeoutMs)) {
            running->stalled = true;
            return 1;  // makes libcurl abort the transfer
        }
        return 0;
    }

    void Begin(std::shared_ptr<HttpTransfer> transfer) {
        auto running = std::make_unique<Running>();
        running->transfer = std::move(transfer);
        const HttpRequest& req = running->transfer->mRequest;
        running->maxBody = req.maxBodyBytes > 0 ? std::min(req.maxBodyBytes, options.maxBodyBytes)
                                                : options.maxBodyBytes;
        CURL* easy = curl_easy_init();
        running->easy = easy;
        curl_easy_setopt(easy, CURLOPT_URL, req.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR,
                         req.allowFileScheme ? "file,http,https" : "http,https");
        // A secure request never goes on in the clear, where anyone on the way could answer it.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                         IsHttpsUrl(req.url) ? "https" : "http,https");
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.caFile.empty()) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, options.caFile.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, running->errorBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Worker::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, running.get());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, running.get());
        if (req.timeoutMs > 0) {
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, req.timeoutMs);
        }
        if (req.stallTimeoutMs > 0) {
            running->stallTimeoutMs = req.stallTimeoutMs;
            running->lastMove = std::chrono::steady_clock::now();
            curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Worker::OnProgress);
            curl_easy_setopt(easy, CURLOPT_XFERINFODATA, running.get());
            curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        }
        // libcurl would otherwise add "Expect: 100-continue" to larger uploads.
        running->headers = curl_slist_append(running->headers, "Expect:");
        switch (req.kind) {
            case HttpRequest::Kind::Get:
                curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
                break;
            case HttpRequest::Kind::PostBytes:
                running->postData.assign(req.body.begin(), req.body.end());
                // A raw upload carries no content type of its own.
                running->headers = curl_slist_append(running->headers, "Content-Type:");
                break;
            case HttpRequest::Kind::PostForm: {
                std::string encoded;
                for (const auto& [name, value] : req.form) {
                    if (!encoded.empty()) {
                        encoded += '&';
                    }
                    encoded += Escape(easy, name);
                    encoded += '=';
                    encoded += Escape(easy, value);
                }
                running->postData = std::move(encoded);
                running->headers = curl_slist_append(
                    running->headers, "Content-Type: application/x-www-form-urlencoded");
                break;
            }
        }
        if (req.kind != HttpRequest::Kind::Get) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(running->postData.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, running->postData.data());
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, running->headers);
        for (const auto& entry : options.resolve) {
            running->resolve = curl_slist_append(running->resolve, entry.c_str());
        }
        if (running->resolve != nullptr) {
            curl_easy_setopt(easy, CURLOPT_RESOLVE, running->resolve);
        }
        curl_multi_add_handle(multi, easy);
        active.emplace(easy, std::move(running));
    }

    static std::string Escape(CURL* easy, const std::string& text) {
        char* escaped = curl_easy_escape(easy, text.data(), static_cast<int>(text.size()));
        std::string out = escaped != nullptr ? escaped : "";
        curl_free(escaped);
        return out;
    }

    void Finish(CURL* easy, CURLcode code, bool canceled) {
        auto it = active.find(easy);
        if (it == active.end()) {
            return;
        }
        std::unique_ptr<Running> running = std::move(it->second);
        active.erase(it);
        curl_multi_remove_handle(multi, easy);
        HttpResult& result = running->transfer->mResult;
        if (canceled) {
            result.canceled = true;
            result.body.clear();
        } else if (code != CURLE_OK) {
            result.transportError = true;
            result.httpStatus = 0;
            if (running->tooLarge) {
                result.error =
                    "response body larger than " + std::to_string(running->maxBody) + " bytes";
            } else if (running->stalled) {
                result.error = "no data for " + std::to_string(running->stallTimeoutMs) + " ms";
            } else {
                result.error = running->errorBuffer[0] != '\0' ? running->errorBuffer
                                                               : curl_easy_strerror(code);
            }
            result.body.clear();
        } else {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            char* scheme = nullptr;
            curl_easy_getinfo(easy, CURLINFO_SCHEME, &scheme);
            if (scheme != nullptr && strcasecmp(scheme, "file") == 0) {
                status = 200;  // a local file that could be read has no status of its own
            }
            result.httpStatus = status;
            if (status < 200 || status > 299) {
                result.transportError = true;
                result.error =
                    "The remote server returned an error: (" + std::to_string(status) + ")";
            }
        }
        curl_easy_cleanup(easy);
        curl_slist_free_all(running->headers);
        curl_slist_free_all(running->resolve);
        running->transfer->Publish();
    }

    void Run() {
        for (;;) {
            std::deque<std::shared_ptr<HttpTransfer>> incoming;
            bool stop = false;
            {
                std::lock_guard lock(mutex);
                incoming.swap(pending);
                stop = stopping;
            }
            for (auto& transfer : incoming) {
                if (stop || transfer->CancelRequested()) {
                    transfer->mResult.canceled = true;
                    transfer->Publish();
                } else {
                    Begin(std::move(transfer));
                }
            }
            // Aborted transfers: cancel requests and shutdown.
            std::vector<CURL*> aborted;
            for (auto& [easy, running] : active) {
                if (stop || running->transfer->CancelRequested()) {
                    aborted.push_back(easy);
                }
            }
            for (CURL* easy : aborted) {
                Finish(easy, CURLE_ABORTED_BY_CALLBACK, true);
            }
            if (stop) {
                std::lock_guard lock(mutex);
                for (auto& transfer : pending) {
                    transfer->mResult.canceled = true;
                    transfer->Publish();
                }
                pending.clear();
                return;
            }
            int still = 0;
            curl_multi_perform(multi, &still);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg == CURLMSG_DONE) {
                    Finish(msg->easy_handle, msg->data.result, false);
                }
            }
            // Wake at least every 50 ms to notice cancel requests.
            curl_multi_poll(multi, nullptr, 0, active.empty() ? 1000 : 50, nullptr);
        }
    }

    Options options;
    CURLM* multi = nullptr;
    std::thread thread;
    std::mutex mutex;
    bool stopping = false;
    std::deque<std::shared_ptr<HttpTransfer>> pending;
    std::map<CURL*, std::unique_ptr<Running>> active;
};

HttpTransport::HttpTransport() : HttpTransport(Options{}) {}

HttpTransport::HttpTransport(Options options)
    : mWorker(std::make_unique<Worker>(std::move(options))) {}

HttpTransport::~HttpTransport() = default;

std::shared_ptr<HttpTransfer> HttpTransport::Start(
    HttpRequest request, std::function<void(const HttpResult&)> onComplete) {
    auto transfer = std::shared_ptr<HttpTransfer>(new HttpTransfer());
    transfer->mRequest = std::move(request);
    transfer->mOnComplete = std::move(onComplete);
    mWorker->Submit(transfer);
    return transfer;
}

namespace {
std::mutex gSharedMutex;
std::shared_ptr<HttpTransport> gShared;
}  // namespace

std::shared_ptr<HttpTransport> HttpTransport::Shared() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) {
        gShared = std::make_shared<HttpTransport>();
    }
    return gShared;
}

void HttpTransport::SetShared(std::shared_ptr<HttpTransport> transport) {
    std::lock_guard lock(gSharedMutex);
    gShared = std::move(transport);
}

void HttpTransport::ShutdownShared() {
    std::shared_ptr<HttpTransport> ending;
    {
        std::lock_guard lock(gSharedMutex);
        ending.swap(gShared);
    }
    // Joined outside the lock: a completion that asks for the shared transport does not wait on
    // it. Whoever still holds the transport ends it when they let go.
    ending.reset();
}

}  // namespace pallamore
