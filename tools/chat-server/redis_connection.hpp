#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct redisAsyncContext;
struct redisReply;

namespace pallamore::chatserver {

// A Redis reply, copied out of the client library.
struct RedisValue {
    enum class Kind { String, Array, Integer, Nil, Status, Error };
    Kind kind = Kind::Nil;
    long long integer = 0;
    std::string text;  // String, Status, Error
    std::vector<RedisValue> elements;

    bool IsError() const { return kind == Kind::Error; }
};

// One connection to Redis on an Asio event loop: no call blocks the loop. Replies come back as
// handlers posted to the loop, in the order of the commands. A command left unanswered for the
// time-out, a connection that cannot be made within it, or a broken connection ends the
// connection: every waiting command then completes without a reply (nothing), and the owner is
// told once (`lost`), to connect anew.
class RedisConnection : public std::enable_shared_from_this<RedisConnection> {
  public:
    using Reply = std::optional<RedisValue>;
    using Handler = std::function<void(Reply)>;
    using MessageHandler = std::function<void(std::string channel, std::string body)>;

    RedisConnection(boost::asio::io_context& io, std::chrono::milliseconds timeout);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    // Resolves `host` and connects. `done(true)` once connected, `done(false)` when that failed;
    // after a success, `lost()` once when the connection ends other than by Close().
    void Connect(const std::string& host, int port, std::function<void(bool)> done,
                 std::function<void()> lost);
    bool Connected() const { return mConnected; }
    // Sends a command (binary-safe arguments); false, and no handler call, when not connected.
    bool Command(const std::vector<std::string>& args, Handler handler);
    // Subscribes to the channels matching `pattern`: `confirmed` with the answer (or nothing),
    // then `message` for every message. Only subscriptions are sent on a connection after this.
    bool PatternSubscribe(const std::string& pattern, Handler confirmed, MessageHandler message);
    // Ends the connection at once: waiting commands complete without a reply; neither `done`
    // nor `lost` is called.
    void Close();

  private:
    struct Pending {
        Handler handler;
        std::chrono::steady_clock::time_point sent;
    };

    static void OnConnect(const redisAsyncContext* context, int status);
    static void OnDisconnect(const redisAsyncContext* context, int status);
    static void OnReply(redisAsyncContext* context, void* reply, void* self);
    static void OnSubscription(redisAsyncContext* context, void* reply, void* self);
    static void AddRead(void* self);
    static void DelRead(void* self);
    static void AddWrite(void* self);
    static void DelWrite(void* self);
    static void Cleanup(void* self);

    void Attach(const std::string& address, int port);
    void ArmRead();
    void ArmWrite();
    void Arm(boost::asio::posix::descriptor_base::wait_type wait, bool RedisConnection::*waiting,
             bool RedisConnection::*wanted, void (*handle)(redisAsyncContext*));
    void CheckTimes();
    void Fail();  // ends the connection and tells the owner
    void Free();
    void Post(std::function<void()> work);

    boost::asio::io_context& mIo;
    std::chrono::milliseconds mTimeout;
    boost::asio::ip::tcp::resolver mResolver;
    boost::asio::posix::stream_descriptor mDescriptor;
    boost::asio::steady_timer mTimer;
    redisAsyncContext* mContext = nullptr;
    bool mConnecting = false;
    bool mConnected = false;
    bool mWantRead = false;
    bool mWantWrite = false;
    bool mReading = false;
    bool mWriting = false;
    std::chrono::steady_clock::time_point mStarted;  // of the connection attempt
    std::deque<Pending> mPending;
    std::optional<Pending> mSubscribing;  // a subscription not confirmed yet
    MessageHandler mMessage;
    std::function<void(bool)> mDone;
    std::function<void()> mLost;
};

}  // namespace pallamore::chatserver
