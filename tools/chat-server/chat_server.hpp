#pragma once

#include <memory>
#include <string>

#include "tools/chat-server/server_options.hpp"

namespace pallamore::chatserver {

// The chat server: TLS websockets speaking the chat's Engine.IO/socket.io frames, rooms named
// "<app>::<domain>::<NNNN>", relay with echo, member lists and "left" events. It is the
// authority on who said what: every relayed line carries the identity its sender joined with,
// a name is held by one member of a room at a time, and only the game's own announcement forms
// go out as announcements. Limits on connections (in all and per address), time-outs, rates of
// every kind of frame, a room's relay rate and each connection's write queue keep one client
// from spoiling the chat for others. With a Redis URL, rooms and relays are shared with every
// other server on the same Redis, and the server rides out Redis going away.
class ChatServer {
  public:
    explicit ChatServer(ServerOptions options);
    ~ChatServer();
    ChatServer(const ChatServer&) = delete;
    ChatServer& operator=(const ChatServer&) = delete;

    // Binds and starts accepting; false (and the reason) when the certificate, the key, the
    // address or Redis cannot be used. Notes that an operator should know go to stderr.
    bool Start(std::string& error);
    // The address actually bound ("ADDR:PORT").
    std::string BoundAddress() const;
    // From now on SIGINT and SIGTERM stop the server (once Run runs its loop).
    void HandleStopSignals();
    // Runs until Stop (or SIGINT/SIGTERM when `handleSignals` or after HandleStopSignals).
    void Run(bool handleSignals);
    void Stop();

    class Impl;

  private:
    std::unique_ptr<Impl> mImpl;
};

}  // namespace pallamore::chatserver
