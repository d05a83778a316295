#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pallamore::chatserver {

// The command line of pallamore-chat-server.
struct ServerOptions {
    std::string listenAddress = "127.0.0.1";
    std::uint16_t listenPort = 0;  // 0: a free port
    std::string certFile;
    std::string keyFile;
    std::string redisUrl;    // "redis://host:port[/db]"; empty: rooms live in this process
    int maxMembers = 100;    // "chat_max_user_in_channel"
    int maxChannels = 9999;  // "chat_max_channel"
    int maxConnections = 10000;
    std::size_t maxMessageBytes = 4096;  // one inbound frame
    int maxMessagesPerSecond = 10;       // per connection, with a burst of the same size
};

// Parses the arguments (without the program name). Nothing, and the reason in `error`, when
// they are wrong.
std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args,
                                                std::string& error);
std::string ServerUsage();

// The chat server: TLS websockets speaking the chat's Engine.IO/socket.io frames, rooms named
// "<app>::<domain>::<NNNN>", relay with echo, member lists and "left" events, limits on
// connections, frame size and message rate. With a Redis URL, rooms and relays are shared with
// every other server on the same Redis through publish/subscribe.
class ChatServer {
  public:
    explicit ChatServer(ServerOptions options);
    ~ChatServer();
    ChatServer(const ChatServer&) = delete;
    ChatServer& operator=(const ChatServer&) = delete;

    // Binds and starts accepting; false (and the reason) when the certificate, the key, the
    // address or Redis cannot be used.
    bool Start(std::string& error);
    // The address actually bound ("ADDR:PORT").
    std::string BoundAddress() const;
    // From now on SIGINT and SIGTERM stop the server (once Run runs its loop).
    void HandleStopSignals();
    // Runs until Stop (or SIGINT/SIGTERM when `handleSignals` or after HandleStopSignals).
    void Run(bool handleSignals);
    void Stop();

    struct Impl;

  private:
    std::unique_ptr<Impl> mImpl;
};

}  // namespace pallamore::chatserver
