#pragma once

// Loopback fixtures of the chat tests: certificates made by the test, the chat server and a
// redis-server as child processes, a scripted TLS websocket server, and waiting helpers.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "online/chat/chat_clock.hpp"
#include "tests/platform/support/test_pki.hpp"

namespace pallamore::chattest {

// The certificates made by the test (shared with the other layers' TLS tests).
using test::TestPki;

// A child process whose stdout's first line is read.
class ChildProcess {
  public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // The first line of stdout, waiting at most `timeout`.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // SIGTERM, then SIGKILL after `grace`; the exit status (-1 when killed).
    // A generous grace: a sanitized server on a loaded machine takes a while to wind down.
    int Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(20000));
    bool Running();
    pid_t Pid() const { return mPid; }

  private:
    pid_t mPid = -1;
    int mOut = -1;
    std::string mBuffer;
    int mStatus = -1;
    bool mExited = false;
};

// pallamore-chat-server on 127.0.0.1 with a free port.
class ChatServerProcess {
  public:
    explicit ChatServerProcess(std::vector<std::string> extraArgs = {},
                               const std::filesystem::path& cert = TestPki::Get().serverCert,
                               const std::filesystem::path& key = TestPki::Get().serverKey);
    bool Ok() const { return mPort != 0; }
    int Port() const { return mPort; }
    // "host:port" for the chat host setting.
    std::string Host(const std::string& name = "127.0.0.1") const;
    int Stop() { return mProcess->Stop(); }
    pid_t Pid() const { return mProcess->Pid(); }

  private:
    std::unique_ptr<ChildProcess> mProcess;
    int mPort = 0;
};

// redis-server on 127.0.0.1 with a free port, no persistence.
class RedisProcess {
  public:
    RedisProcess();
    ~RedisProcess();
    bool Ok() const { return mReady; }
    std::string Url() const { return "redis://127.0.0.1:" + std::to_string(mPort); }
    int Port() const { return mPort; }
    pid_t Pid() const { return mProcess ? mProcess->Pid() : -1; }
    // Ends it at once (SIGKILL), and starts it again on the same port (nothing kept).
    void Kill();
    bool Restart();

  private:
    std::unique_ptr<ChildProcess> mProcess;
    std::filesystem::path mDir;
    int mPort = 0;
    bool mReady = false;
};

int FreeLoopbackPort();

// A TLS websocket server on 127.0.0.1 that runs `script` for each connection on its own thread.
class ScriptedServer {
  public:
    class Connection {
      public:
        virtual ~Connection() = default;
        virtual bool Send(const std::string& text) = 0;
        // The next text frame within `timeout`; nothing on time-out or close.
        virtual std::optional<std::string> Read(std::chrono::milliseconds timeout) = 0;
        virtual void Close() = 0;
    };
    // Websocket: TLS, the websocket handshake, then the script. DropTcp: every connection is
    // closed as soon as it is accepted. SilentTcp: every connection is accepted and held open
    // without a byte of answer (a server that hangs in the handshake) until ReleaseHeld or the
    // server's end.
    enum class Mode { Websocket, DropTcp, SilentTcp };
    using Script = std::function<void(Connection&)>;

    ScriptedServer(Script script, Mode mode = Mode::Websocket,
                   const std::filesystem::path& cert = TestPki::Get().serverCert,
                   const std::filesystem::path& key = TestPki::Get().serverKey);
    ~ScriptedServer();
    int Port() const { return mPort; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(mPort); }
    int Accepted() const { return mAccepted.load(); }
    // SilentTcp: the held connections whose client has not closed its end yet.
    int HeldOpen() const;
    // SilentTcp: closes every held connection.
    void ReleaseHeld();

  private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    int mPort = 0;
    std::atomic<int> mAccepted{0};
};

// The frames a scripted server read, shared with the test's thread.
class FrameLog {
  public:
    void Add(std::string frame);
    std::vector<std::string> All() const;
    // Without the keep-alive frames ("2", "3"), which may come at any moment.
    std::vector<std::string> Talk() const;
    int Count(const std::string& frame) const;
    // Frames that begin with `prefix`.
    int CountStarting(const std::string& prefix) const;

  private:
    mutable std::mutex mMutex;
    std::vector<std::string> mFrames;
};

// A chat clock that moves only when told (a test double of the steady clock).
class ManualChatClock final : public ChatClock {
  public:
    std::int64_t NowMillis() const override { return mMillis.load(); }
    void AdvanceMillis(std::int64_t millis) { mMillis.fetch_add(millis); }

  private:
    std::atomic<std::int64_t> mMillis{1'000'000};
};

// Polls `condition` (running `step` between polls) until it holds or `timeout` passes.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
             const std::function<void()>& step = {});

}  // namespace pallamore::chattest
