#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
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

struct ssl_ctx_st;

namespace pallamore::test {

// One scripted answer of the local test server.
struct ScriptedResponse {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers{};
    // Wait this long before answering (a stop of the server cuts the wait short).
    std::chrono::milliseconds delay{0};
    // Close the connection without any answer (after the delay).
    bool dropConnection = false;
    // The body in pieces of this many bytes, each after a pause of `piecePause` (0: at once).
    std::size_t pieceBytes = 0;
    std::chrono::milliseconds piecePause{0};
    // After this many bytes of the body, wait `stall` before the rest (a stop cuts it short).
    std::optional<std::size_t> stallAfter{};
    std::chrono::milliseconds stall{0};
};

// One request as the server received it.
struct RecordedRequest {
    std::string method;
    std::string target;  // as sent: path and query
    std::string path;    // target without the query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The value of the first header with this name (case-insensitive), or "" when absent.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
};

// A small scripted HTTP/1.1 server for tests. It listens on 127.0.0.1 on an ephemeral port,
// answers each connection's single request from the script of the request's path and closes the
// connection. Every request is recorded. Unscripted paths get 404.
//
//   LocalHttpServer server;
//   server.Script("/v", {{.status = 503}, {.status = 503}, {.status = 200, .body = "ok"}});
//   ... GET server.Url("/v") three times: 503, 503, 200 (the last answer then repeats)
class LocalHttpServer {
  public:
    // The certificate (PEM, with its chain) and key a server answers with over TLS.
    struct TlsIdentity {
        std::filesystem::path cert;
        std::filesystem::path key;
    };

    LocalHttpServer();
    // Speaks HTTPS: every connection starts with a TLS handshake.
    explicit LocalHttpServer(const TlsIdentity& tls);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    std::uint16_t Port() const { return mPort; }
    // "http://127.0.0.1:<port>" ("https://" for a TLS server)
    std::string BaseUrl() const;
    // BaseUrl() + path; `path` starts with "/".
    std::string Url(std::string_view path) const;

    // Answers for `path`, used in order; the last one repeats for every later request.
    void Script(const std::string& path, std::vector<ScriptedResponse> responses);
    // Shorthand: always answer `status` with `body`.
    void Serve(const std::string& path, std::string body, int status = 200);
    // Answers for `path` computed from each request (takes the place of a script). The function
    // runs on a server thread, outside the server's lock.
    using Handler = std::function<ScriptedResponse(const RecordedRequest& request)>;
    void Handle(const std::string& path, Handler handler);

    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> RequestsFor(std::string_view path) const;
    std::size_t CountFor(std::string_view path) const;
    // Waits until at least `count` requests were received (all paths); false on time-out.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

    // Stops accepting, cuts delays short and joins every connection. Called by the destructor.
    void Stop();

  private:
    void Listen();
    void AcceptLoop();
    void ServeConnection(int fd);
    ScriptedResponse Next(const RecordedRequest& request);
    void SendSlowly(const std::function<void(const std::string&)>& send,
                    const ScriptedResponse& response);

    std::shared_ptr<ssl_ctx_st> mTls;  // null: plain HTTP
    int mListenFd = -1;
    std::uint16_t mPort = 0;
    std::thread mAcceptThread;

    mutable std::mutex mMutex;
    mutable std::condition_variable mCv;
    bool mStopping = false;
    std::map<std::string, std::vector<ScriptedResponse>> mScripts;
    std::map<std::string, std::size_t> mUsed;
    std::map<std::string, Handler> mHandlers;
    std::vector<RecordedRequest> mRequests;
    std::vector<std::thread> mConnections;
    std::vector<int> mOpenFds;
};

}  // namespace pallamore::test
