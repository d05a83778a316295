#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace pallamore {

using HttpBytes = std::vector<std::uint8_t>;

// Whether `url` is reached over TLS (its scheme is "https", in any case).
bool IsHttpsUrl(std::string_view url);

// One HTTP request as the transport sends it.
struct HttpRequest {
    enum class Kind {
        Get,        // download of `url`
        PostBytes,  // upload of `body` with method POST; no header of its own (no Content-Type)
        PostForm,   // upload of `form` as application/x-www-form-urlencoded with method POST
    };
    Kind kind = Kind::Get;
    std::string url;
    HttpBytes body;
    std::vector<std::pair<std::string, std::string>> form;
    // Whole-transfer time-out; 0 means none.
    long timeoutMs = 5000;
    // Stall time-out: the transfer fails when no byte has gone either way for this long (the
    // wait for the connection and the first answer included); 0 means none. A slow transfer
    // that keeps moving is never cut by it.
    long stallTimeoutMs = 0;
    // Largest response body taken; 0: the transport's own bound (Options::maxBodyBytes), which
    // a request can only lower.
    std::size_t maxBodyBytes = 0;
    // Also accepts "file://" URLs (read by libcurl from the local disk). Only for URLs of a
    // content host that is itself a local folder; redirects never lead to a file.
    bool allowFileScheme = false;
};

// The outcome of one transfer, as the platform client reports it.
//  - `transportError` false: an HTTP response with a 2xx status arrived; `body` holds it.
//  - `transportError` true and `httpStatus` > 0: the server answered with a status that is not
//    2xx (a "web error carrying a response"); `body` holds whatever the server sent.
//  - `transportError` true and `httpStatus` == 0: no response (time-out, stall, connection
//    refused, unsupported scheme, body too large...); `error` says why.
struct HttpResult {
    bool canceled = false;
    bool transportError = false;
    long httpStatus = 0;
    std::string error;
    HttpBytes body;
};

class HttpTransport;

// A transfer in flight. The worker thread fills the result and then publishes completion with
// release ordering; readers check IsDone() (acquire) before touching Result().
class HttpTransfer {
  public:
    // True once the result is complete and visible to the calling thread.
    bool IsDone() const { return mDone.load(std::memory_order_acquire); }
    // Blocks until the transfer is done (tests and the rare blocking fetch).
    void Wait() const;
    // Asks the worker to abort the transfer; it completes with `canceled` = true unless it had
    // already finished. Safe from any thread.
    void Cancel() { mCancel.store(true, std::memory_order_release); }
    bool CancelRequested() const { return mCancel.load(std::memory_order_acquire); }
    // Valid only after IsDone() returned true.
    const HttpResult& Result() const { return mResult; }

  private:
    friend class HttpTransport;
    void Publish();

    HttpRequest mRequest;
    HttpResult mResult;
    std::function<void(const HttpResult&)> mOnComplete;
    std::atomic<bool> mDone{false};
    std::atomic<bool> mCancel{false};
    mutable std::mutex mWaitMutex;
    mutable std::condition_variable mWaitCv;
};

// The asynchronous HTTP(S) client: one worker thread drives every transfer through libcurl's multi
// interface. Only the "http" and "https" schemes are accepted (and "file" for a request that
// allows it), redirects go to "http" and "https" only, and a request made over "https" stays on
// it (a redirect to plain "http" fails). Every "https" server's certificate is verified, and so is
// the host name it is for. Response bodies are capped (`maxBodyBytes`) so a broken server cannot
// exhaust memory.
class HttpTransport {
  public:
    struct Options {
        // Extra host mappings for the resolver, in libcurl's "host:port:address" form. Tests use it
        // to point a named host at 127.0.0.1; empty in the game.
        std::vector<std::string> resolve;
        std::size_t maxBodyBytes = 64u * 1024u * 1024u;
        // A PEM file of the certificate authorities trusted in place of the system's store (tests
        // use their own authority); empty in the game.
        std::string caFile;
    };

    HttpTransport();
    explicit HttpTransport(Options options);
    // Aborts every transfer still running (each completes as canceled) and joins the worker.
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Starts a transfer. `onComplete`, when given, runs on the worker thread after the result is
    // filled and before completion is published; it must only store data (no scene calls).
    std::shared_ptr<HttpTransfer> Start(HttpRequest request,
                                        std::function<void(const HttpResult&)> onComplete = {});

    // The transport the game uses. Replaceable for tests (nullptr restores a fresh default one).
    static std::shared_ptr<HttpTransport> Shared();
    static void SetShared(std::shared_ptr<HttpTransport> transport);
    // Ends the shared transport on the way out of the game: every transfer still running completes
    // as canceled and the worker thread is joined here, not among the process's exit handlers.
    // (A later Shared() would make a new one.)
    static void ShutdownShared();

  private:
    struct Worker;
    std::unique_ptr<Worker> mWorker;
};

}  // namespace pallamore
