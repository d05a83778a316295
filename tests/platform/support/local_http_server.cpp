/*
 * Runs a small HTTP/1.1 server on the loopback address, plain or over TLS, that gives tests
 * scripted or computed replies and records what it was asked. The constructor binds a port and
 * starts an accept thread, which hands each connection to a thread of its own; that thread reads
 * one request, picks a reply, records the request, answers and closes. Scripts, handlers, records,
 * open descriptors and the stop flag share one mutex, and one condition variable announces both
 * new requests and the stop. Stop shuts the sockets down to wake blocked threads, then joins the
 * accept thread before the connection threads.
 */
#include "tests/platform/support/local_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>

namespace pallamore::test {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values, so the character goes through unsigned char
    // first.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Strips blanks from both ends and a carriage return from the right end only. A text of nothing
// but blanks gives an empty string, because the second loop stops at b.
std::string Trim(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) {
        ++b;
    }
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r')) {
        --e;
    }
    return std::string(text.substr(b, e - b));
}

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        // A status without an entry still needs some text for the status line; clients go by the
        // number.
        default:
            return "Status";
    }
}

// One accepted connection, plain or over TLS.
class Link {
  public:
    // For TLS the handshake runs here and blocks the connection's own thread, not the accept loop.
    // SSL_set_fd leaves the descriptor open when the SSL object is freed, so closing it stays with
    // ServeConnection.
    Link(int fd, SSL_CTX* tls) : mFd(fd) {
        if (tls == nullptr) {
            return;
        }
        mSsl.reset(SSL_new(tls));
        SSL_set_fd(mSsl.get(), fd);
        mFailed = SSL_accept(mSsl.get()) != 1;  // a client that refused the certificate
    }
    bool Failed() const { return mFailed; }
    // Both kinds of connection return a count above zero for data and zero or less at the end or
    // on an error, so the caller needs a single test.
    ssize_t Recv(char* buffer, std::size_t size) {
        if (mFailed) {
            return -1;
        }
        if (mSsl) {
            return SSL_read(mSsl.get(), buffer, static_cast<int>(size));
        }
        return ::recv(mFd, buffer, size, 0);
    }
    // One write may take only part of the data, so it goes on from where the last one ended. A
    // failed write ends it quietly and the caller is not told.
    void SendAll(const std::string& data) {
        std::size_t sent = 0;
        while (!mFailed && sent < data.size()) {
            // MSG_NOSIGNAL keeps a plain send to a closed peer from raising SIGPIPE. SSL_write has
            // no such flag and relies on the signal mask set in ServeConnection.
            const ssize_t n =
                mSsl ? SSL_write(mSsl.get(), data.data() + sent,
                                 static_cast<int>(data.size() - sent))
                     : ::send(mFd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
    }

  private:
    struct SslFree {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };
    int mFd;
    std::unique_ptr<SSL, SslFree> mSsl;
    bool mFailed = false;
};

}  // namespace

// Names are compared without case and the first match in order of arrival wins. A missing header
// and an empty one both give ""; HasHeader tells them apart.
std::string RecordedRequest::Header(std::string_view name) const {
    const std::string wanted = Lower(name);
    for (const auto& [key, value] : headers) {
        if (Lower(key) == wanted) {
            return value;
        }
    }
    return "";
}

bool RecordedRequest::HasHeader(std::string_view name) const {
    const std::string wanted = Lower(name);
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return Lower(header.first) == wanted; });
}

// The certificate and key are loaded before Listen, so a failure throws while there is still no
// socket or thread to clean up.
LocalHttpServer::LocalHttpServer(const TlsIdentity& tls) {
    mTls.reset(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    if (!mTls || SSL_CTX_use_certificate_chain_file(mTls.get(), tls.cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(mTls.get(), tls.key.c_str(), SSL_FILETYPE_PEM) != 1) {
        throw std::runtime_error("LocalHttpServer: the TLS certificate or key cannot be used");
    }
    Listen();
}

LocalHttpServer::LocalHttpServer() {
    Listen();
}

void LocalHttpServer::Listen() {
    mListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mListenFd < 0) {
        throw std::runtime_error("LocalHttpServer: socket failed");
    }
    const int yes = 1;
    ::setsockopt(mListenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, so servers running side by side do not collide.
    // getsockname below reads back which one it was.
    addr.sin_port = 0;
    // The destructor does not run when a constructor throws, so the socket has to be closed here
    // on failure.
    if (::bind(mListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(mListenFd, 64) != 0) {
        ::close(mListenFd);
        throw std::runtime_error("LocalHttpServer: bind/listen on 127.0.0.1 failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(mListenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    mPort = ntohs(addr.sin_port);
    // Started last, because the loop uses mListenFd without taking the lock.
    mAcceptThread = std::thread([this] { AcceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
    Stop();
}

std::string LocalHttpServer::BaseUrl() const {
    return (mTls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(mPort);
}

std::string LocalHttpServer::Url(std::string_view path) const {
    return BaseUrl() + std::string(path);
}

// Takes the place of a handler set for the path and starts counting anew, so the next request gets
// the first response. An empty list is answered with 404.
void LocalHttpServer::Script(const std::string& path, std::vector<ScriptedResponse> responses) {
    std::lock_guard lock(mMutex);
    mHandlers.erase(path);
    mScripts[path] = std::move(responses);
    mUsed[path] = 0;
}

void LocalHttpServer::Serve(const std::string& path, std::string body, int status) {
    // The last response of a script repeats, so a script of one answers every request to the path.
    Script(path, {ScriptedResponse{.status = status, .body = std::move(body)}});
}

std::vector<RecordedRequest> LocalHttpServer::Requests() const {
    std::lock_guard lock(mMutex);
    return mRequests;
}

std::vector<RecordedRequest> LocalHttpServer::RequestsFor(std::string_view path) const {
    std::lock_guard lock(mMutex);
    std::vector<RecordedRequest> out;
    for (const auto& request : mRequests) {
        // The recorded path has no query, so a request for "/a?x=1" is found under "/a".
        if (request.path == path) {
            out.push_back(request);
        }
    }
    return out;
}

std::size_t LocalHttpServer::CountFor(std::string_view path) const {
    return RequestsFor(path).size();
}

// Counts requests to all paths and returns false on a timeout. A request is recorded before its
// delay and reply, so this can return while the client is still waiting for the answer.
bool LocalHttpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mMutex);
    return mCv.wait_for(lock, timeout, [&] { return mRequests.size() >= count; });
}

// May be called more than once: the destructor calls it again after an explicit Stop, and the flag
// makes that call return at once.
void LocalHttpServer::Stop() {
    {
        std::lock_guard lock(mMutex);
        if (mStopping) {
            return;
        }
        mStopping = true;
        // Shutting down wakes threads blocked in a read or write but leaves closing to them. The
        // descriptors in the list are still open, because ServeConnection removes and closes each
        // one under this same lock.
        for (int fd : mOpenFds) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    // Cuts short the response delays and pauses, which wait on mStopping.
    mCv.notify_all();
    ::shutdown(mListenFd, SHUT_RDWR);
    if (mAcceptThread.joinable()) {
        mAcceptThread.join();
    }
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mMutex);
        // The threads are moved out and joined without the lock, since each needs the mutex to
        // finish; joining with it held would deadlock. The accept thread has ended by now, so none
        // can be added.
        connections.swap(mConnections);
    }
    for (auto& connection : connections) {
        connection.join();
    }
    ::close(mListenFd);
}

void LocalHttpServer::AcceptLoop() {
    for (;;) {
        pollfd pfd{mListenFd, POLLIN, 0};
        // The limit of 100 ms makes the loop look at the stop flag regularly even when no client
        // connects.
        const int ready = ::poll(&pfd, 1, 100);
        {
            std::lock_guard lock(mMutex);
            if (mStopping) {
                return;
            }
        }
        if (ready <= 0) {
            continue;
        }
        const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        std::lock_guard lock(mMutex);
        // Stop may have run since the check above. A connection added now would have missed its
        // shutdown pass over mOpenFds, so it is closed here instead.
        if (mStopping) {
            ::close(fd);
            return;
        }
        mOpenFds.push_back(fd);
        // The descriptor and the thread are stored under one lock, so Stop sees both or neither.
        // The new thread cannot remove the descriptor before it is listed, because removal needs
        // the same lock.
        mConnections.emplace_back([this, fd] { ServeConnection(fd); });
    }
}

// Drops a script for the path just as Script drops a handler, so whichever was set last answers.
void LocalHttpServer::Handle(const std::string& path, Handler handler) {
    std::lock_guard lock(mMutex);
    mScripts.erase(path);
    mHandlers[path] = std::move(handler);
}

// Sends the body in pieces and stalls once at the given offset. With 10 bytes, pieces of 4 and a
// stall after 6, it sends 4, then 2 to stop exactly at the offset, stalls, and sends the last 4.
void LocalHttpServer::SendSlowly(const std::function<void(const std::string&)>& send,
                                 const ScriptedResponse& response) {
    const std::string& body = response.body;
    // Without a piece size the body is one piece, divided only by the stall.
    const std::size_t piece = response.pieceBytes > 0 ? response.pieceBytes : body.size();
    std::size_t sent = 0;
    bool stalled = false;
    while (sent < body.size()) {
        std::size_t next = std::min(piece, body.size() - sent);
        if (response.stallAfter && !stalled && sent + next > *response.stallAfter) {
            // For a stall after 0 bytes this gives 0: nothing is sent, the stall follows, and the
            // stalled flag then lets the loop go on.
            next = *response.stallAfter - std::min(sent, *response.stallAfter);
        }
        if (next > 0) {
            send(body.substr(sent, next));
            sent += next;
        }
        std::chrono::milliseconds pause = response.piecePause;
        if (response.stallAfter && !stalled && sent >= *response.stallAfter) {
            stalled = true;
            pause = response.stall;
        }
        // No pause follows the last piece. A stop during a pause ends the sending, and the client
        // gets less than the announced length.
        if (sent < body.size() && pause.count() > 0) {
            std::unique_lock lock(mMutex);
            if (mCv.wait_for(lock, pause, [this] { return mStopping; })) {
                return;
            }
        }
    }
}

// The caller must hold mMutex. Responses are used in order and the last one repeats: with two of
// them, the first three requests get index 0, 1 and 1.
ScriptedResponse LocalHttpServer::Next(const RecordedRequest& request) {
    const std::string& path = request.path;
    auto it = mScripts.find(path);
    if (it == mScripts.end() || it->second.empty()) {
        return ScriptedResponse{.status = 404, .body = "not found"};
    }
    std::size_t& used = mUsed[path];
    const std::size_t index = std::min(used, it->second.size() - 1);
    ++used;
    return it->second[index];
}

void LocalHttpServer::ServeConnection(int fd) {
    // TLS writes to a client that went away (one that refused the certificate) must fail, not
    // end the test with SIGPIPE: the signal is blocked on this connection's own thread.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    Link link(fd, mTls.get());
    std::string data;
    char buffer[4096];
    std::size_t headerEnd = std::string::npos;
    RecordedRequest request;
    bool complete = false;
    std::size_t contentLength = 0;
    while (!complete) {
        const ssize_t n = link.Recv(buffer, sizeof buffer);
        // The client closed, the handshake failed or Stop shut the socket down. The request is
        // then incomplete and is neither recorded nor answered.
        if (n <= 0) {
            break;
        }
        data.append(buffer, static_cast<std::size_t>(n));
        // The headers may arrive in several reads, so they are parsed once, as soon as the blank
        // line is there.
        if (headerEnd == std::string::npos) {
            headerEnd = data.find("\r\n\r\n");
            if (headerEnd == std::string::npos) {
                continue;
            }
            std::size_t lineEnd = data.find("\r\n");
            // From "GET /a?x=1 HTTP/1.1" come the method "GET", the target "/a?x=1" and the path
            // "/a". Without a question mark the path is the whole target.
            const std::string requestLine = data.substr(0, lineEnd);
            const std::size_t sp1 = requestLine.find(' ');
            const std::size_t sp2 = requestLine.find(' ', sp1 + 1);
            request.method = requestLine.substr(0, sp1);
            request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
            request.path = request.target.substr(0, request.target.find('?'));
            std::size_t pos = lineEnd + 2;
            // The last header line ends at headerEnd itself, so the search for a line end succeeds
            // on every pass, and the step of 2 then ends the loop.
            while (pos < headerEnd) {
                const std::size_t end = data.find("\r\n", pos);
                const std::string line = data.substr(pos, end - pos);
                const std::size_t colon = line.find(':');
                if (colon != std::string::npos) {
                    request.headers.emplace_back(Trim(line.substr(0, colon)),
                                                 Trim(line.substr(colon + 1)));
                }
                pos = end + 2;
            }
            const std::string length = request.Header("Content-Length");
            contentLength = length.empty() ? 0 : std::stoul(length);
        }
        // The 4 stands for the blank line's "\r\n\r\n". Until that many body bytes have come, the
        // loop keeps reading.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) {
            request.body = data.substr(headerEnd + 4, contentLength);
            complete = true;
        }
    }
    ScriptedResponse response;
    bool stopped = false;
    if (complete) {
        Handler handler;
        {
            std::lock_guard lock(mMutex);
            if (auto found = mHandlers.find(request.path); found != mHandlers.end()) {
                // A copy, so it can run unlocked even if Handle or Script replaces the entry
                // meanwhile.
                handler = found->second;
            }
        }
        std::unique_lock lock(mMutex);
        if (handler) {
            lock.unlock();
            response = handler(request);  // outside the lock: it may use the server
            lock.lock();
        } else {
            response = Next(request);
        }
        // Recorded before anything is sent, so a client that has its reply can rely on finding the
        // request here. A handler does not yet see its own request.
        mRequests.push_back(request);
        mCv.notify_all();
        if (response.delay.count() > 0) {
            // The wait releases the lock, so other connections are served during the delay. It
            // gives true only when the server is stopping, and then no reply is sent.
            stopped = mCv.wait_for(lock, response.delay, [this] { return mStopping; });
        }
    }
    // A dropped connection is recorded like the others, but the client sees it close without a
    // single byte.
    if (complete && !stopped && !response.dropConnection) {
        std::string out =
            "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
        // The full length is announced even when the body is sent in pieces, so the client knows
        // how much is still to come.
        out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        out += "Connection: close\r\n";
        for (const auto& [name, value] : response.headers) {
            out += name + ": " + value + "\r\n";
        }
        out += "\r\n";
        if (response.pieceBytes == 0 && !response.stallAfter) {
            out += response.body;
            link.SendAll(out);
        } else {
            link.SendAll(out);
            SendSlowly([&link](const std::string& piece) { link.SendAll(piece); }, response);
        }
    }
    // Removing and closing happen under one lock. Otherwise Stop could shut down a number that the
    // system had already given to another socket.
    std::lock_guard lock(mMutex);
    mOpenFds.erase(std::remove(mOpenFds.begin(), mOpenFds.end(), fd), mOpenFds.end());
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace pallamore::test
