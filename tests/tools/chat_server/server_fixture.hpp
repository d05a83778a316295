#pragma once

// Loopback fixtures of the chat server's tests: a client that speaks the chat's frames over a
// TLS websocket one step at a time (or stops reading, or vanishes without a goodbye), a plain
// TCP connection that never says anything, and the server started with its notes to stderr
// kept.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/chat/chat_json.hpp"
#include "tests/online/chat/chat_test_support.hpp"

namespace pallamore::servertest {

using namespace std::chrono_literals;

// One client connection. Every call that waits runs the client's own loop; `Pump` runs it
// without waiting, so that several clients can be driven side by side.
class ChatClient {
  public:
    struct Options {
        int receiveBuffer = 0;    // a small socket buffer makes a slow reader (0: default)
        bool answerPings = true;  // answers the server's "2" with "3" as the game does
    };
    explicit ChatClient(int port, Options options);
    explicit ChatClient(int port) : ChatClient(port, Options{}) {}
    ~ChatClient();
    ChatClient(const ChatClient&) = delete;
    ChatClient& operator=(const ChatClient&) = delete;

    // TLS, the websocket upgrade and the server's open packet.
    bool Open(std::chrono::milliseconds timeout = 20s);
    void Send(const std::string& frame);
    void Emit(const std::string& event, const ChatJson& data);
    void Pump();
    // Runs until everything sent has been written.
    bool Flush();
    // From now on nothing more is read (the frame being read still arrives).
    void StopReading();
    // True once the server closed the connection.
    bool Closed() const;
    // Resets the connection (no close frame, no TLS goodbye).
    void Abort();

    // The frames received so far, and the data of the events with this name.
    const std::vector<std::string>& Frames() const;
    std::vector<ChatJson> Events(const std::string& name) const;
    int Count(const std::string& name) const;
    // Waits (running this client) until `condition` holds.
    bool Until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s);

    // Sends a join without waiting for its answer.
    void AskJoin(const std::string& id, const std::string& name, int room = 0);
    // Joins and waits for the member list (or the answer of a refused join); the members'
    // names, or nothing when no member list came.
    std::optional<std::vector<std::string>> Join(const std::string& id, const std::string& name,
                                                 int room = 0,
                                                 std::chrono::milliseconds timeout = 20s);
    // The room of the last "join" answer ("" none).
    std::string JoinedRoom() const;
    // A chat line with this msgId; `type` "user" or "system".
    void Say(const std::string& msg, const std::string& msgId = "1",
             const std::string& type = "user");

  private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

// The names in a "members" event's list.
std::vector<std::string> MemberNames(const ChatJson& members);

// Runs every client once, until `condition` holds.
bool UntilAll(const std::vector<ChatClient*>& clients, const std::function<bool()>& condition,
              std::chrono::milliseconds timeout = 20s);

// A TCP connection that sends nothing; Closed() once the server has closed it.
class SilentConnection {
  public:
    explicit SilentConnection(int port);
    ~SilentConnection();
    SilentConnection(const SilentConnection&) = delete;
    SilentConnection& operator=(const SilentConnection&) = delete;
    bool Connected() const { return mFd >= 0; }
    bool Closed();

  private:
    int mFd = -1;
};

// pallamore-chat-server with its stderr in a file, optionally under a descriptor limit.
class LoggedServer {
  public:
    explicit LoggedServer(const std::vector<std::string>& args, int descriptorLimit = 0);
    ~LoggedServer();
    bool Ok() const { return mPort != 0; }
    int Port() const { return mPort; }
    pid_t Pid() const { return mProcess->Pid(); }
    std::string Log() const;
    int Stop() { return mProcess->Stop(); }
    void Kill();  // SIGKILL, as an out-of-memory end would

  private:
    std::unique_ptr<chattest::ChildProcess> mProcess;
    std::filesystem::path mLog;
    int mPort = 0;
};

// CPU time (user and system) a process has used.
std::chrono::milliseconds CpuTime(pid_t pid);

}  // namespace pallamore::servertest
