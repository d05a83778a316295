#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pallamore::chatserver {

// "N/S": at most N in any S seconds, as a bucket of N refilled evenly over S seconds.
struct Rate {
    int count = 1;
    int seconds = 1;
    double PerSecond() const { return static_cast<double>(count) / seconds; }
    bool operator==(const Rate&) const = default;
};

// The command line of pallamore-chat-server. Every limit has a default that a game server can
// run with; README.md ("Chat server") says what each means for players.
struct ServerOptions {
    std::string listenAddress = "127.0.0.1";
    std::uint16_t listenPort = 0;  // 0: a free port
    std::string certFile;
    std::string keyFile;
    // The Redis of "--redis redis://host[:port]" (an IPv6 address in brackets; port 6379 when
    // none is given); no host: rooms live in this process.
    std::string redisHost;
    int redisPort = 6379;
    // The folder of the game's data files (game data and string tables) whose announcement
    // forms may be relayed as announcements; empty: the build's own content.
    std::string contentDir;
    int threads = 0;         // network threads; 0: as many as processors, at most 4
    int maxMembers = 100;    // "chat_max_user_in_channel"
    int maxChannels = 9999;  // "chat_max_channel"
    int maxConnections = 10000;
    int maxConnectionsPerAddress = 32;       // handshakes included; an IPv6 /64 counts as one
    std::size_t maxMessageBytes = 4096;      // one inbound frame
    std::size_t maxQueueBytes = 256 * 1024;  // one connection's frames waiting to go out
    int handshakeTimeoutSeconds = 5;         // TLS and websocket upgrade together
    int idleTimeoutSeconds = 40;             // nothing received (the game pings every 15 s)
    Rate chatRate{3, 5};                     // lines per connection
    Rate announcementRate{3, 60};            // announcements per connection
    Rate roomRate{20, 1};                    // lines one room relays
    Rate joinRate{5, 10};                    // joins and moves per connection
    Rate pingRate{3, 10};                    // pings answered per connection
    Rate frameRate{20, 1};                   // frames of every kind read per connection
    int repeatWindowSeconds = 60;            // a sender's msgId seen again within it is a repeat
    int livenessSeconds = 3;                 // a server's members outlive it by at most this
    int redisTimeoutMs = 2000;               // one Redis command; then the link is renewed
};

// Parses the arguments (without the program name). Nothing, and the reason in `error`, when
// they are wrong.
std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args,
                                                std::string& error);
std::string ServerUsage();

}  // namespace pallamore::chatserver
