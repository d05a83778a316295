#pragma once

// The parts of the chat server and how they talk to each other.
//
// One main loop (the thread that calls ChatServer::Run) owns everything that connections share:
// accepting and the limits per address, the rooms and who is in them, the relay between rooms
// and servers, and Redis. Every connection lives on one of the network threads (Worker) and
// reaches the main loop only by posting to it (Hub); the main loop answers by posting back to
// the connection's worker. No lock is shared between them, and nothing a worker does waits for
// the main loop.

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "online/chat/chat_json.hpp"
#include "tools/chat-server/announcements.hpp"
#include "tools/chat-server/room_directory.hpp"
#include "tools/chat-server/server_options.hpp"

namespace pallamore::chatserver {

using Frame = std::shared_ptr<const std::string>;
using ConnectionId = std::uint64_t;

// The main loop as the connections see it. The Ask and Tell calls may be made on any worker;
// each posts its work to the main loop.
class Hub {
  public:
    virtual ~Hub() = default;

    // A join (room 0: any) or a move to another room of the last join's kind.
    virtual void AskJoin(ConnectionId connection, std::string prefix, int room,
                         MemberIdentity who) = 0;
    virtual void AskMove(ConnectionId connection, int room) = 0;
    // A line to relay in the connection's room; `data` carries the identity it joined with.
    // `repeatKey` names the sender and the line's msgId ("" when it has none to check).
    virtual void AskLine(ConnectionId connection, std::string repeatKey, ChatJson data) = 0;
    // The connection answered the ping the main loop asked it to send.
    virtual void TellAnswered(ConnectionId connection) = 0;
    virtual void TellEnded(ConnectionId connection) = 0;

    // Read-only while the server runs.
    virtual const ServerOptions& Options() const = 0;
    virtual boost::asio::ssl::context& Tls() = 0;
    virtual const AnnouncementForms& Forms() const = 0;

    // TLS handshakes in flight and connections freed since the heap was last given back.
    std::atomic<int> handshaking{0};
    std::atomic<int> freed{0};
};

class Session;

// One network thread and the connections on it.
class Worker {
  public:
    Worker(Hub& hub, int index);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    boost::asio::io_context& Io() { return mIo; }
    Hub& GetHub() { return mHub; }
    int Index() const { return mIndex; }
    void StartThread();
    void StopThread();  // the loop ends; the thread is joined

    // On the worker's thread (the main loop posts them):
    void Open(ConnectionId id, boost::asio::ip::tcp::socket socket, std::string sid);
    void Deliver(const std::string& room, const Frame& frame, ConnectionId except);
    // The connection is now in `room` ("": in none) as `who`; `frames` go out first.
    void Placed(ConnectionId id, const std::string& room, const MemberIdentity& who,
                const std::vector<Frame>& frames);
    void SendTo(ConnectionId id, const Frame& frame);
    void Probe(ConnectionId id);
    void CloseConnection(ConnectionId id);
    void CloseAll();

    // From a session as it ends (on this thread).
    void Ended(Session& session);

  private:
    void Unlist(Session& session);  // out of the room it is listed in here

    Hub& mHub;
    int mIndex;
    boost::asio::io_context mIo;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> mGuard;
    std::thread mThread;
    std::unordered_map<ConnectionId, std::shared_ptr<Session>> mSessions;
    std::unordered_map<std::string, std::vector<Session*>> mRooms;  // members on this thread
};

}  // namespace pallamore::chatserver
