/*
 * Runs the peers that chat tests talk to on loopback: real programs as child processes, and a TLS
 * websocket server inside the test itself. ChildProcess forks, reads and reaps one program, and
 * the chat server and redis wrappers are built on it. ScriptedServer accepts on one thread and
 * gives a websocket connection its own thread, where the script runs and drives that connection's
 * private io_context; a shared stopping flag cuts its waits short. FrameLog hands frames from such
 * threads to the test under a lock, and WaitFor is the polling loop for conditions that other
 * threads or processes bring about.
 */
#include "tests/online/chat/chat_test_support.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace pallamore::chattest {

namespace fs = std::filesystem;
namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

// ---- Child processes ------------------------------------------------------------------------

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // The child branch never returns into the test: it either becomes the program or leaves with
    // 127. If fork fails, mPid is -1, which Running and Stop take as nothing to wait for.
    mPid = ::fork();
    if (mPid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        // The pointers borrow the strings of program and args, which stay alive until execv
        // replaces the process image.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        // execv finds the end of the list by this null pointer.
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // Only the read end stays here. With the parent's write end closed, read can report end of
    // file once the child has gone.
    mOut = pipeFds[0];
}

ChildProcess::~ChildProcess() {
    // Ends and reaps the child before its pipe is closed, so it does not lose its stdout while it
    // winds down.
    Stop();
    if (mOut >= 0) {
        ::close(mOut);
    }
}

// Takes the next line, without its newline. Bytes read beyond it stay in mBuffer for the next
// call, and an unfinished line stays there too when the result is empty because of the time-out,
// end of file or a read error.
std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::size_t nl = mBuffer.find('\n');
        if (nl != std::string::npos) {
            std::string line = mBuffer.substr(0, nl);
            mBuffer.erase(0, nl + 1);
            return line;
        }
        // The cast drops fractions, so less than 1 ms left counts as 0 and ends the wait. That
        // also keeps a negative value from poll, which would wait without limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd pfd{mOut, POLLIN, 0};
        // A time-out and an interrupted poll both go back to the top, where the remaining time
        // decides.
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char chunk[256];
        const ssize_t n = ::read(mOut, chunk, sizeof chunk);
        if (n <= 0) {
            return std::nullopt;
        }
        mBuffer.append(chunk, static_cast<std::size_t>(n));
    }
}

// Also reaps: the kernel hands out an exit status once, so the first call that sees the end stores
// it for Stop. Exit code 2 is kept as 2, death by a signal as -1.
bool ChildProcess::Running() {
    if (mExited || mPid <= 0) {
        return false;
    }
    int status = 0;
    if (::waitpid(mPid, &status, WNOHANG) == mPid) {
        mExited = true;
        mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return true;
}

// Can be called again after the end and then returns the stored status without sending a signal. A
// child that exited by itself keeps its own exit code, which is how the command line test reads 1
// and 2.
int ChildProcess::Stop(std::chrono::milliseconds grace) {
    if (mPid <= 0 || mExited) {
        return mStatus;
    }
    ::kill(mPid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + grace;
    // Running does the reaping here, so a child that ends within the grace leaves with its real
    // status.
    while (std::chrono::steady_clock::now() < end) {
        if (!Running()) {
            return mStatus;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(mPid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait may block without a limit of its own.
    int status = 0;
    ::waitpid(mPid, &status, 0);
    mExited = true;
    mStatus = -1;
    return mStatus;
}

// Binding to port 0 lets the kernel pick. The acceptor closes on return, so the port is only free
// at that moment, not reserved; RedisProcess checks afterwards who really got it.
int FreeLoopbackPort() {
    net::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

ChatServerProcess::ChatServerProcess(std::vector<std::string> extraArgs, const fs::path& cert,
                                     const fs::path& key) {
    // Port 0 leaves the choice to the server, which avoids a gap between finding a port and
    // binding it. The real number comes back in its first line of output.
    std::vector<std::string> args = {"--listen",    "127.0.0.1:0", "--cert",
                                     cert.string(), "--key",       key.string()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    mProcess = std::make_unique<ChildProcess>(PALLAMORE_CHAT_SERVER_PATH, args);
    const std::optional<std::string> line = mProcess->ReadLine(std::chrono::seconds(30));
    constexpr std::string_view kPrefix = "listening on 127.0.0.1:";
    if (line && line->rfind(kPrefix, 0) == 0) {
        mPort = std::stoi(line->substr(kPrefix.size()));
    }
}

std::string ChatServerProcess::Host(const std::string& name) const {
    return name + ":" + std::to_string(mPort);
}

namespace {

// The process id the redis server at 127.0.0.1:`port` gives for itself ("INFO server"), or -1
// when nothing there answers as redis within a second.
pid_t ServerPidAt(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Bounds each blocking send and receive, so a listener that accepts but never answers cannot
    // hang the caller's polling.
    timeval wait{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    pid_t pid = -1;
    // Redis also takes a command as a plain text line ended by CRLF, so no client library is
    // needed.
    constexpr std::string_view kAsk = "INFO server\r\n";
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, kAsk.data(), kAsk.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(kAsk.size())) {
        std::string reply;
        char chunk[1024];
        // The leading line break makes the match start at a field's beginning, not inside a longer
        // name.
        constexpr std::string_view kField = "\r\nprocess_id:";
        std::size_t at = std::string::npos;
        while (reply.size() < 64 * 1024) {
            at = reply.find(kField);
            // The number is read only once its line end has arrived. If one chunk ends in
            // "process_id:12" and the next starts with "345", parsing early would give 12 instead
            // of 12345.
            if (at != std::string::npos &&
                reply.find("\r\n", at + kField.size()) != std::string::npos) {
                pid = static_cast<pid_t>(std::atol(reply.c_str() + at + kField.size()));
                break;
            }
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                break;
            }
            reply.append(chunk, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return pid;
}

}  // namespace

RedisProcess::RedisProcess() {
    char tmpl[] = "/tmp/pallamore-chat-redis-XXXXXX";
    // mkdtemp writes the final name over the X's, so the template must be a writable array.
    mDir = ::mkdtemp(tmpl);
    // Each attempt takes a new port, since the earlier one may have gone to another process. After
    // three failures mReady stays false.
    for (int attempt = 0; attempt < 3 && !mReady; ++attempt) {
        mPort = FreeLoopbackPort();
        Restart();
    }
}

bool RedisProcess::Restart() {
    // The old server must be gone before the new one can bind the same mPort, which is kept so
    // that Url() stays valid across a restart.
    Kill();
    mProcess = std::make_unique<ChildProcess>(
        "/usr/bin/redis-server",
        std::vector<std::string>{"--port", std::to_string(mPort), "--bind", "127.0.0.1", "--save",
                                 "", "--appendonly", "no", "--dir", mDir.string(), "--daemonize",
                                 "no", "--loglevel", "warning"});
    // Ready once the server at the port is this child: a free port can be taken by another
    // test's server before redis binds it (redis then exits, and a mere connect would succeed
    // against the other listener).
    mReady =
        WaitFor([this] { return mProcess->Running() && ServerPidAt(mPort) == mProcess->Pid(); },
                std::chrono::seconds(5));
    if (!mReady) {
        mProcess->Stop();
    }
    return mReady;
}

void RedisProcess::Kill() {
    if (mProcess) {
        ::kill(mProcess->Pid(), SIGCONT);  // a stopped one too
        ::kill(mProcess->Pid(), SIGKILL);
        // After the SIGKILL this mainly collects the exit, so that no zombie stays behind.
        mProcess->Stop();
        mProcess.reset();
    }
    mReady = false;
}

RedisProcess::~RedisProcess() {
    // The server runs in mDir, so it ends before the directory is removed. The error code overload
    // keeps the removal from throwing out of a destructor.
    Kill();
    std::error_code ec;
    fs::remove_all(mDir, ec);
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
             const std::function<void()>& step) {
    // The step runs before each check, so a condition sees the effects of the frame just pumped. A
    // condition that is always false turns this into pumping for a fixed time.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (step) {
            step();
        }
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last round after the deadline: the condition is tested at least once even with a zero
    // timeout, and a change during the final sleep still counts.
    if (step) {
        step();
    }
    return condition();
}

// ---- Scripted server ------------------------------------------------------------------------

namespace {

// The context has no thread of its own: it runs only inside the calls below, on the thread that
// makes them. One read stays pending, so frames may arrive in mFrames during a Send or Drain as
// well as during a Read, and the members need no lock.
class AsyncConnection final : public ScriptedServer::Connection {
  public:
    // Takes over the connected socket `fd`.
    AsyncConnection(int fd, ssl::context& ctx, const std::atomic<bool>& stopping)
        : mWs(tcp::socket(mIo), ctx), mStopping(stopping) {
        boost::system::error_code ec;
        beast::get_lowest_layer(mWs).assign(tcp::v4(), fd, ec);
    }

    bool Handshake() {
        boost::system::error_code ec;
        mWs.next_layer().handshake(ssl::stream_base::server, ec);
        if (ec) {
            return false;
        }
        mWs.accept(ec);
        if (ec) {
            return false;
        }
        mWs.text(true);
        mOpen = true;
        // Started only after both handshakes, which are blocking and use the same stream.
        StartRead();
        return true;
    }

    bool Send(const std::string& text) override {
        if (!mOpen) {
            return false;
        }
        // Synchronous write on the connection's own thread while the read waits in the context.
        // A stop may end the wait first: the write then completes in a later run of the context,
        // into an outcome it shares, never into this frame.
        auto outcome = std::make_shared<Outcome>();
        mWs.async_write(net::buffer(text),
                        [outcome](const boost::system::error_code& ec, std::size_t) {
                            outcome->error = ec;
                            outcome->done = true;
                        });
        // Short slices let the loop notice a stop. The pending read keeps the context busy, so a
        // slice lasts its 10 ms even if the write completes sooner; restart clears the stopped
        // state that would make the next run return at once.
        while (!outcome->done && !mStopping.load()) {
            mIo.run_for(std::chrono::milliseconds(10));
            mIo.restart();
        }
        return outcome->done && !outcome->error;
    }

    std::optional<std::string> Read(std::chrono::milliseconds timeout) override {
        const auto end = std::chrono::steady_clock::now() + timeout;
        // Queued frames are handed out first, even after the peer has closed or the server is
        // stopping, so what arrived before the end is not lost.
        while (mFrames.empty() && mOpen && !mStopping.load() &&
               std::chrono::steady_clock::now() < end) {
            mIo.run_for(std::chrono::milliseconds(10));
            mIo.restart();
        }
        if (mFrames.empty()) {
            return std::nullopt;
        }
        std::string text = std::move(mFrames.front());
        mFrames.pop_front();
        return text;
    }

    void Close() override {
        if (!mOpen) {
            return;
        }
        auto outcome = std::make_shared<Outcome>();
        mWs.async_close(websocket::close_code::normal,
                        [outcome](const boost::system::error_code&) { outcome->done = true; });
        // The peer may never answer the close frame, so the wait is bounded and the socket is then
        // closed regardless.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!outcome->done && std::chrono::steady_clock::now() < end) {
            mIo.run_for(std::chrono::milliseconds(10));
            mIo.restart();
        }
        mOpen = false;
        boost::system::error_code ignored;
        beast::get_lowest_layer(mWs).close(ignored);
    }

    // Runs the context briefly so that the last frames leave.
    void Drain() {
        mIo.run_for(std::chrono::milliseconds(50));
        mIo.restart();
    }

  private:
    // The end of one write or close, shared with its handler.
    struct Outcome {
        bool done = false;
        boost::system::error_code error;
    };

    // Keeps a single read outstanding, as the stream requires: the handler starts the next one
    // itself. On an error the chain ends and mOpen turns false, which ends Read's wait and makes
    // later Sends fail.
    void StartRead() {
        mWs.async_read(mBuffer, [this](const boost::system::error_code& ec, std::size_t) {
            if (ec) {
                mOpen = false;
                return;
            }
            // Copied out first, because consume empties the buffer for the next message.
            mFrames.push_back(beast::buffers_to_string(mBuffer.data()));
            mBuffer.consume(mBuffer.size());
            StartRead();
        });
    }

    // Declared before mWs, which is built on it and must be destroyed before it.
    net::io_context mIo;
    websocket::stream<beast::ssl_stream<tcp::socket>> mWs;
    const std::atomic<bool>& mStopping;
    beast::flat_buffer mBuffer;
    std::deque<std::string> mFrames;
    bool mOpen = false;
};

}  // namespace

// The mutex guards connections and held, which the accept thread fills while the test's thread may
// look at them.
struct ScriptedServer::Impl {
    net::io_context io;
    ssl::context ctx{ssl::context::tls_server};
    tcp::acceptor acceptor{io};
    std::atomic<bool> stopping{false};
    std::thread acceptThread;
    mutable std::mutex mutex;
    std::vector<std::thread> connections;
    std::vector<int> held;  // SilentTcp
};

ScriptedServer::ScriptedServer(Script script, Mode mode, const fs::path& cert, const fs::path& key)
    : mImpl(std::make_unique<Impl>()) {
    mImpl->ctx.use_certificate_chain_file(cert.string());
    mImpl->ctx.use_private_key_file(key.string(), ssl::context::pem);
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), 0);
    mImpl->acceptor.open(endpoint.protocol());
    mImpl->acceptor.bind(endpoint);
    mImpl->acceptor.listen();
    // Makes accept return at once when nobody is waiting, so the loop gets to see stopping. A
    // blocking accept would leave the destructor stuck in its join.
    mImpl->acceptor.non_blocking(true);
    mPort = mImpl->acceptor.local_endpoint().port();
    mImpl->acceptThread = std::thread([this, script, mode] {
        while (!mImpl->stopping.load()) {
            boost::system::error_code ec;
            tcp::socket socket(mImpl->io);
            mImpl->acceptor.accept(socket, ec);
            if (ec) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            mAccepted.fetch_add(1);
            if (mode == Mode::DropTcp) {
                socket.close(ec);
                continue;
            }
            // The duplicate is not tied to the acceptor's io_context, so the connection can move
            // to a context of its own. Closing the original leaves the TCP connection up.
            const int fd = ::dup(socket.native_handle());
            socket.close(ec);
            std::lock_guard lock(mImpl->mutex);
            if (mode == Mode::SilentTcp) {
                mImpl->held.push_back(fd);
                continue;
            }
            mImpl->connections.emplace_back([this, script, fd] {
                AsyncConnection connection(fd, mImpl->ctx, mImpl->stopping);
                // A client that refuses the certificate ends here, and the script does not run for
                // it.
                if (connection.Handshake()) {
                    script(connection);
                    connection.Drain();
                    connection.Close();
                }
            });
        }
    });
}

int ScriptedServer::HeldOpen() const {
    // Held throughout the loop, so that ReleaseHeld cannot close a descriptor while it is being
    // read.
    std::lock_guard lock(mImpl->mutex);
    int open = 0;
    for (const int fd : mImpl->held) {
        // What the client sent is read and dropped; then 0 means it closed its end, and an
        // error other than "nothing to read" that the connection is gone.
        char buffer[4096];
        ssize_t n = 0;
        do {
            n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        } while (n > 0);
        open += n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 1 : 0;
    }
    return open;
}

void ScriptedServer::ReleaseHeld() {
    std::lock_guard lock(mImpl->mutex);
    for (const int fd : mImpl->held) {
        ::close(fd);
    }
    // Emptied so that the destructor's own call does not close the same descriptor numbers a
    // second time.
    mImpl->held.clear();
}

ScriptedServer::~ScriptedServer() {
    // The order matters: once the accept thread has been joined, no connection or held descriptor
    // can be added. ReleaseHeld takes the mutex itself, so it must come before the lock below. The
    // flag ends waits in Send and Read, but a script with its own loop must also finish by itself,
    // or the join waits for it.
    mImpl->stopping.store(true);
    if (mImpl->acceptThread.joinable()) {
        mImpl->acceptThread.join();
    }
    ReleaseHeld();
    std::lock_guard lock(mImpl->mutex);
    for (std::thread& t : mImpl->connections) {
        if (t.joinable()) {
            t.join();
        }
    }
}

// ---- Frame log ------------------------------------------------------------------------------

void FrameLog::Add(std::string frame) {
    std::lock_guard lock(mMutex);
    mFrames.push_back(std::move(frame));
}

std::vector<std::string> FrameLog::All() const {
    std::lock_guard lock(mMutex);
    // Returns a copy made under the lock, so callers can go through it while the server's thread
    // keeps adding.
    return mFrames;
}

std::vector<std::string> FrameLog::Talk() const {
    std::vector<std::string> out;
    // The strings are moved out of All()'s copy; the log itself stays as it was.
    for (std::string& f : All()) {
        if (f != "2" && f != "3") {
            out.push_back(std::move(f));
        }
    }
    return out;
}

int FrameLog::Count(const std::string& frame) const {
    const std::vector<std::string> all = All();
    return static_cast<int>(std::count(all.begin(), all.end(), frame));
}

int FrameLog::CountStarting(const std::string& prefix) const {
    int n = 0;
    for (const std::string& f : All()) {
        // Matches only at the start: the prefix "42" counts both 42["chat"] and 421["ask"], and an
        // empty prefix counts every frame.
        n += f.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return n;
}

}  // namespace pallamore::chattest
