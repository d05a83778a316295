#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/chat-server/room_directory.hpp"
#include "tools/chat-server/server_options.hpp"

namespace pallamore::chatserver {

class RedisConnection;
struct RedisValue;

// The rooms of every server on one Redis, and the relay between them.
//
// Each member is an entry of its room keyed by "<server id>:<connection>". Each server keeps a
// short-lived liveness key that it renews several times within its lifetime; whichever server
// first finds another's key lapsed (a server that was killed) removes that server's members.
// A server that finds its own key lapsed (Redis was away too long) writes its members anew.
//
// Nothing here blocks the event loop: commands go out on one connection and relays come in on
// a second (publish/subscribe), both asynchronous with a time-out. When either breaks, both are
// made anew with a growing pause (up to 2 s); meanwhile the directory is unavailable (joins are
// asked again later), the rooms of this server keep relaying among themselves, and once Redis
// answers again this server's members are written back and the relay resumes by itself.
class RedisRooms final : public RoomDirectory {
  public:
    struct LocalMember {
        std::string room;
        std::string member;
        MemberIdentity who;
    };
    struct Hooks {
        std::function<std::vector<LocalMember>()> localMembers;  // to write back after an outage
        // A frame from another server; `repeatKey` names the sender and msgId of a chat line.
        std::function<void(std::string room, std::string frame, std::string repeatKey)> relayed;
        std::function<void(const std::vector<std::pair<std::string, MemberIdentity>>&)> gone;
        std::function<void()> available;  // the directory answers again
    };

    RedisRooms(boost::asio::io_context& io, const ServerOptions& options, std::string serverId,
               std::string host, int port, Hooks hooks);
    ~RedisRooms() override;

    void Start();
    void Stop();

    void Join(JoinRequest request, std::function<void(JoinAnswer)> done) override;
    void Leave(const std::string& roomKey, const std::string& member) override;
    bool Available() const override { return mState == State::Up; }

    // Sends a frame to the room's members on the other servers.
    void Publish(const std::string& room, const std::string& frame,
                 const std::string& repeatKey = {});

  private:
    enum class State { Down, Connecting, Syncing, Up };

    void Connect();
    void OnConnected();
    void WriteBack();
    void Drop(const char* why);
    void Tick();
    void Renew();
    void ReapDead();
    bool Eval(const char* script, std::vector<std::string> args,
              std::function<void(const RedisValue*)> done);
    void Gone(const RedisValue& flat);

    boost::asio::io_context& mIo;
    const ServerOptions& mOptions;
    std::string mServerId;
    std::string mHost;
    int mPort;
    Hooks mHooks;
    std::string mPrefix = "pallamore-chat";
    std::shared_ptr<RedisConnection> mCommands;
    std::shared_ptr<RedisConnection> mSubscriber;
    State mState = State::Down;
    bool mStopped = false;
    int mGeneration = 0;  // of the current pair of connections
    std::chrono::milliseconds mPause{100};
    std::chrono::steady_clock::time_point mLastBeat;
    boost::asio::steady_timer mReconnectTimer;
    boost::asio::steady_timer mTickTimer;
    bool mWarnedDown = false;
};

}  // namespace pallamore::chatserver
