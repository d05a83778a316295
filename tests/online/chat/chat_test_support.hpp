#pragma once

// Loopback fixtures of the chat tests: certificates made by the test, the chat server and a
// redis-server as child processes, a scripted TLS websocket server, and waiting helpers.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pallamore::chattest {

// A CA and server certificates signed by it, in a fresh temporary folder.
struct TestPki {
    std::filesystem::path dir;
    std::filesystem::path caCert;
    std::filesystem::path serverCert;  // names localhost and 127.0.0.1
    std::filesystem::path serverKey;
    std::filesystem::path localhostOnlyCert;  // names localhost only
    std::filesystem::path localhostOnlyKey;
    std::filesystem::path otherCaCert;      // an unrelated authority
    std::filesystem::path otherServerCert;  // signed by the unrelated authority
    std::filesystem::path otherServerKey;

    // Made once per test program.
    static const TestPki& Get();
};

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
    enum class Mode { Websocket, DropTcp };
    using Script = std::function<void(Connection&)>;

    ScriptedServer(Script script, Mode mode = Mode::Websocket,
                   const std::filesystem::path& cert = TestPki::Get().serverCert,
                   const std::filesystem::path& key = TestPki::Get().serverKey);
    ~ScriptedServer();
    int Port() const { return mPort; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(mPort); }
    int Accepted() const { return mAccepted.load(); }

  private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    int mPort = 0;
    std::atomic<int> mAccepted{0};
};

// Polls `condition` (running `step` between polls) until it holds or `timeout` passes.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
             const std::function<void()>& step = {});

}  // namespace pallamore::chattest
