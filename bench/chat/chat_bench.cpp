// pallamore-chat-server under load on loopback, side by side in one run:
//   OneServer          one server: many TLS websocket clients in rooms sending at a fixed total
//                      rate; relay latency (p50, p99), server memory per connection (once all
//                      have joined, and again after the load), lines lost;
//   TwoServersOnRedis  the same with the clients spread over two servers sharing rooms through
//                      a local redis-server;
//   ServerKilled       two servers under load, one killed (SIGKILL): how long until each of its
//                      clients has reconnected to the other and hears its room again, and how
//                      many members are left in Redis once the dead server's liveness lapsed;
//   RedisRestarted     two servers under load, redis-server killed and started again: how long
//                      until lines cross between the servers again, and how many joins asked
//                      meanwhile were answered with an invalid channel.
// The clients come from many loopback addresses (127.1.x.y, 25 each), as players do.
// PALLAMORE_CHAT_BENCH_SECONDS sets the sending time (default 30); PALLAMORE_BENCH_QUICK uses
// 200 clients in 20 rooms at 100 lines a second for 3 seconds.
#include <benchmark/benchmark.h>
#include <hiredis/hiredis.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <future>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "online/chat/chat_codec.hpp"
#include "tests/online/chat/chat_test_support.hpp"
#include "tests/tools/chat_server/server_fixture.hpp"
#include "tools/chat-server/tls_socket_stream.hpp"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using pallamore::ChatJson;
using pallamore::chatserver::TlsSocketStream;
using namespace std::chrono_literals;

// The full run puts 10000 / 100 = 100 clients in a room, so each line goes to 99 others, about
// 99000 deliveries a second. The quick run has 10 in a room.
struct Load {
    int clients = 10000;
    int rooms = 100;
    int messagesPerSecond = 1000;
    int seconds = 30;
    // Also picks fewer client threads and shorter kill and recovery times in the benchmarks.
    bool quick = false;
};

Load LoadFromEnvironment() {
    Load load;
    if (std::getenv("PALLAMORE_BENCH_QUICK") != nullptr) {
        load = {200, 20, 100, 3, true};
    }
    // Read after the quick settings, so it overrides their 3 seconds too. Text that is no number
    // gives 0 and is raised to 1; 900 is cut to 600.
    if (const char* s = std::getenv("PALLAMORE_CHAT_BENCH_SECONDS")) {
        load.seconds = std::clamp(std::atoi(s), 1, 600);
    }
    return load;
}

// Lines are stamped and received in this one process, so two of these values can be subtracted
// without any clock synchronisation.
std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

double Seconds(std::int64_t ns) {
    return static_cast<double>(ns) / 1e9;
}

// Resident memory as Linux reports it in /proc. The number follows the six characters "VmRSS:",
// and atol skips the blanks before it. A process that has gone, or a file without that line, gives
// 0.
long RssKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

// What every client thread adds to.
struct Tally {
    // Latencies are kept only while this is set, so lines heard outside the measured phase do not
    // enter the percentiles.
    std::atomic<bool> measuring{false};
    std::atomic<int> joined{0};  // clients that have joined (once each)
    std::atomic<int> failed{0};  // connections that failed before joining
    // Raised by whoever starts an attempt and lowered by EndHandshake; StartAll holds back while
    // it is 400 or more.
    std::atomic<int> handshaking{0};
    std::atomic<int> invalidChannel{0};  // join answers naming no channel
    // The largest value means that no line qualifies until a benchmark stores a real time here.
    std::atomic<std::int64_t> crossSince{std::numeric_limits<std::int64_t>::max()};
    std::atomic<std::int64_t> firstCross{0};  // the first line across servers after crossSince
};

// One client thread.
struct Loop {
    // The guard keeps run() from returning while no handler is pending. The thread is the last
    // member, so io and guard are already built when it starts to use them.
    Loop() : guard(io.get_executor()), thread([this] { io.run(); }) {}
    // May be called more than once: the destructor calls it again after Population has. Handlers
    // still queued when io stops are not run.
    void Stop() {
        guard.reset();
        io.stop();
        if (thread.joinable()) {
            thread.join();
        }
    }
    ~Loop() { Stop(); }
    net::io_context io;
    net::executor_work_guard<net::io_context::executor_type> guard;
    std::vector<float> latenciesMs;  // on the thread; read once it has stopped
    // Written on the loop's thread without a lock, so others read it through a posted handler
    // (Population::Received).
    std::int64_t received = 0;
    std::thread thread;
};

// A player: joins its room, says what it is told, and (when told where) connects again after a
// drop and re-enters its room, as the game does. Each connection attempt is a Link of its own:
// the handlers of a link that has gone never touch the next one.
class Client : public std::enable_shared_from_this<Client> {
  public:
    // Both timers use the loop's io_context, so the handlers of one client run on one thread and
    // the private members need no lock. The public atomics are what other threads read.
    Client(Loop& loop, ssl::context& ctx, Tally& tally, int index, int room)
        : mLoop(loop),
          mCtx(ctx),
          mTally(tally),
          mIndex(index),
          mRoom(room),
          mTimer(loop.io),
          mJoinTimer(loop.io) {}

    // Counted as handshaking from now on (so that the caller can pace connections).
    void Connect(tcp::endpoint to, int serverIndex) {
        // Counted here and not in the posted handler, so the caller sees the new attempt at once;
        // otherwise it could queue many more than its limit before the loop ran.
        ++mTally.handshaking;
        net::post(mLoop.io,
                  [self = shared_from_this(), to, serverIndex] { self->Start(to, serverIndex); });
    }
    void Say(std::int64_t seq) {
        net::post(mLoop.io, [self = shared_from_this(), seq] {
            // Checked again on the loop's thread, because the connection may have dropped after
            // the sender saw the client as joined.
            if (!self->mLink || !self->joined.load()) {
                return;
            }
            ChatJson msg = ChatJson::object();
            // The text is the sending time and the sender's server index, such as "5000000:1".
            // OnLine parses it back to get the latency and to tell whether the line crossed
            // servers.
            msg["msg"] = std::to_string(NowNs()) + ":" + std::to_string(self->server.load());
            msg["metadata"] = {{"userGrade", "1"},
                               {"msgType", "user"},
                               {"msgId", std::to_string(seq)},
                               {"nickname", "0"}};
            self->Send(self->mLink, *pallamore::EncodeChatEvent("chat", &msg));
        });
    }
    void Close() {
        net::post(mLoop.io, [self = shared_from_this()] {
            // Cleared before the link is closed: the close makes the pending read fail, and Fail
            // would otherwise schedule a new connection.
            self->mReconnect = nullptr;
            self->mTimer.cancel();
            self->mJoinTimer.cancel();
            if (self->mLink) {
                self->mLink->Close();
            }
        });
    }
    // The function is called on the loop's thread after a link fails, so whatever it refers to
    // must live as long as the client may reconnect. Until one is set, a dropped client stays
    // down.
    void ReconnectTo(std::function<std::pair<tcp::endpoint, int>()> where) {
        net::post(mLoop.io, [self = shared_from_this(), where = std::move(where)] {
            self->mReconnect = where;
        });
    }

    // Set by the first accepted member list of a connection and cleared when that connection
    // fails.
    std::atomic<bool> joined{false};
    // The index in the population's server list, not a port; it is sent in each line.
    std::atomic<int> server{-1};
    // Time of the latest drop of a joined client; 0 means that it has never lost its room.
    std::atomic<std::int64_t> droppedAt{0};
    // Time of the first return to the room after a drop, 0 until then; later returns do not change
    // it.
    std::atomic<std::int64_t> rejoinedAt{0};
    // Time of the first line heard after that return, which shows that relaying works again and
    // not just joining.
    std::atomic<std::int64_t> heardAgainAt{0};

  private:
    struct Link {
        explicit Link(net::io_context& io) : socket(io) {}
        void Close() {
            boost::system::error_code ignored;
            // Once the websocket exists the TCP socket has been moved into it, so the connection
            // can be reached only through ws.
            if (ws) {
                beast::get_lowest_layer(*ws).close(ignored);
            } else {
                socket.close(ignored);
            }
        }
        tcp::socket socket;  // until the websocket takes it
        std::unique_ptr<websocket::stream<TlsSocketStream>> ws;
        beast::flat_buffer buffer;
        // The front is the frame being written. Appending to a deque leaves its other elements in
        // place, so frames may be added during a write.
        std::deque<std::string> queue;
        // A websocket stream allows one write at a time; this tells Send whether a chain of writes
        // is already running.
        bool writing = false;
        // Lets Fail act once for each link, however many handlers report an error.
        bool failed = false;
    };
    using LinkPtr = std::shared_ptr<Link>;

    // The last byte runs from 1 to 250, so it is never 0 or 255. Client 9800 has a = 392, which
    // gives 392 / 250 = 1 and 392 % 250 + 1 = 143: 127.1.1.143.
    net::ip::address Source() const {
        // 25 players an address: 127.1.0.1, 127.1.0.2, ...
        const int a = mIndex / 25;
        return net::ip::make_address_v4(static_cast<net::ip::address_v4::uint_type>(
            (127u << 24) | (1u << 16) | static_cast<unsigned>(a / 250) << 8 |
            static_cast<unsigned>(a % 250 + 1)));
    }

    // Runs on the loop's thread and chains TCP connect, TLS handshake and websocket handshake,
    // each started by the handler of the one before. The handlers hold the client and the link, so
    // both outlive the attempt.
    void Start(tcp::endpoint endpoint, int serverIndex) {
        if (mLink) {
            mLink->Close();
        }
        auto link = std::make_shared<Link>(mLoop.io);
        // From here on Fail ignores errors from the former link, including the one its closing
        // causes.
        mLink = link;
        server.store(serverIndex);
        boost::system::error_code ec;
        link->socket.open(tcp::v4(), ec);
        // Binding before the connect fixes the source address; port 0 lets the system pick a free
        // port.
        link->socket.bind(tcp::endpoint(Source(), 0), ec);
        // Matches the count the caller has already added to the tally, so that EndHandshake takes
        // it back once.
        mHandshaking = true;
        link->socket.async_connect(
            endpoint, [self = shared_from_this(), link](const boost::system::error_code& e) {
                if (e) {
                    return self->Fail(link);
                }
                // The websocket stream takes over the connected socket, so link->socket must not
                // be used after this.
                link->ws = std::make_unique<websocket::stream<TlsSocketStream>>(
                    std::move(link->socket), self->mCtx, TlsSocketStream::Side::Client);
                SSL* ssl = link->ws->next_layer().native_handle();
                // The expected name and address have to be set before the handshake, since the
                // certificate is verified during it.
                SSL_set1_host(ssl, "127.0.0.1");
                X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
                link->ws->next_layer().async_handshake([self,
                                                        link](const boost::system::error_code& e2) {
                    if (e2) {
                        return self->Fail(link);
                    }
                    link->ws->async_handshake("127.0.0.1", "/socket.io/?EIO=4&transport=websocket",
                                              [self, link](const boost::system::error_code& e3) {
                                                  if (e3) {
                                                      return self->Fail(link);
                                                  }
                                                  // The slot is given back once the websocket is open;
                                                  // waiting for the room is not part of the handshake
                                                  // limit.
                                                  self->EndHandshake();
                                                  link->ws->text(true);
                                                  // Only reading starts here. The join goes out when
                                                  // the server's opening packet arrives in OnFrame.
                                                  self->Read(link);
                                              });
                });
            });
    }

    void EndHandshake() {
        // The exchange makes a second call harmless, so both the success path and Fail may call
        // this.
        if (std::exchange(mHandshaking, false)) {
            --mTally.handshaking;
        }
    }

    void Fail(const LinkPtr& link) {
        if (link != mLink || std::exchange(link->failed, true)) {
            return;  // an old link, or one that already failed
        }
        link->Close();
        EndHandshake();
        mJoinTimer.cancel();
        // A joined client notes when it dropped, and one that never joined counts as a failed
        // connection. One that had joined before and fails while reconnecting does neither, so its
        // first drop time stays.
        if (joined.exchange(false)) {
            droppedAt.store(NowNs());
        } else if (!mEverJoined) {
            ++mTally.failed;
        }
        if (!mReconnect) {
            return;
        }
        // The game waits 2 s before connecting again; players do not all drop at one instant.
        static thread_local std::minstd_rand spread(std::random_device{}());
        // The wait is 500 to 1999 ms: a draw of 3200 gives 500 + 200 = 700 ms.
        mTimer.expires_after(std::chrono::milliseconds(500 + spread() % 1500));
        mTimer.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
            // Close may clear mReconnect when this handler is already queued and can no longer be
            // cancelled, so it is checked again.
            if (!ec && self->mReconnect) {
                auto [endpoint, index] = self->mReconnect();
                // Start does not count the attempt itself, so it is added here just as Connect
                // does.
                ++self->mTally.handshaking;
                self->Start(endpoint, index);
            }
        });
    }

    // The join, asked again when it stays unanswered as long as the game waits (10 s).
    void SendJoin(const LinkPtr& link) {
        char room[16];
        // Room 7 is sent as "0007".
        std::snprintf(room, sizeof room, "%04d", mRoom);
        ChatJson join = {{"appName", "pallamore"},
                         {"domain", "korea"},
                         {"room", room},
                         {"identifier", std::to_string(mIndex)},
                         {"name", "p" + std::to_string(mIndex)}};
        // The identifier and name depend only on the client's index, so a client that reconnects
        // joins as the same player.
        Send(link, *pallamore::EncodeChatEvent("join", &join));
        // Setting a new expiry cancels a wait still pending on this timer, so at most one repeat
        // is outstanding.
        mJoinTimer.expires_after(10s);
        mJoinTimer.async_wait(
            [self = shared_from_this(), link](const boost::system::error_code& ec) {
                // Nothing is sent when the timer was cancelled, the client got in meanwhile, or
                // the link was replaced or has failed.
                if (!ec && !self->joined.load() && link == self->mLink && !link->failed) {
                    self->SendJoin(link);
                }
            });
    }

    // Call only on the loop's thread. Frames leave in the order given; if a write is running, its
    // handler picks up the new frame.
    void Send(const LinkPtr& link, std::string frame) {
        link->queue.push_back(std::move(frame));
        if (!link->writing) {
            Write(link);
        }
    }

    static void Write(const LinkPtr& link) {
        link->writing = true;
        link->ws->async_write(net::buffer(link->queue.front()),
                              [link](const boost::system::error_code& ec, std::size_t) {
                                  // The write refers to the string's own bytes, so the frame may
                                  // be removed only now that the write is over.
                                  link->queue.pop_front();
                                  // An error ends the chain and leaves the remaining frames
                                  // unsent. Fail is not called from here; the read handler reports
                                  // the lost connection.
                                  if (ec || link->queue.empty()) {
                                      link->writing = false;
                                      return;
                                  }
                                  Write(link);
                              });
    }

    // Keeps one read pending for the life of the link: each frame starts the next read, and an
    // error ends the chain in Fail.
    void Read(const LinkPtr& link) {
        link->ws->async_read(link->buffer, [self = shared_from_this(), link](
                                               const boost::system::error_code& ec, std::size_t) {
            if (ec) {
                return self->Fail(link);
            }
            // The text is copied out before the buffer is emptied for the next frame.
            self->OnFrame(link, beast::buffers_to_string(link->buffer.data()));
            link->buffer.consume(link->buffer.size());
            self->Read(link);
        });
    }

    // Only what the load needs is read from each frame.
    void OnFrame(const LinkPtr& link, const std::string& text) {
        // "0" is the Engine.IO open packet, the first thing the server sends; joining has to wait
        // for it. "2" and "3" below are ping and pong, and "42" starts a Socket.IO event.
        if (text.starts_with("0{")) {
            return SendJoin(link);
        }
        if (text == "2") {
            return Send(link, "3");  // the server asks whether this connection is still there
        }
        if (text.starts_with("42[\"chat\"")) {
            return OnLine(text);
        }
        if (text.starts_with("42[\"join\"")) {
            // The channel number follows the last "::". Parsing stops at the first character that
            // is no digit, so the quotes and brackets closing the frame do no harm. Without a
            // separator the channel stays 0 and is not counted.
            const std::size_t sep = text.rfind("::");
            int channel = 0;
            if (sep != std::string::npos) {
                std::from_chars(text.data() + sep + 2, text.data() + text.size(), channel);
            }
            // An answer ending in "::10000" is counted as invalid, one ending in "::9999" is not.
            if (channel > 9999) {
                ++mTally.invalidChannel;
            }
            // The answer alone does not make the client joined; that takes the member list below.
            return;
        }
        if (text.starts_with("42[\"members\"") && !joined.load()) {
            // A refused join lists more members than a room holds: asked again later.
            if (std::count(text.begin(), text.end(), '{') > 101) {
                // The join timer is left running and joined stays false, so SendJoin asks again
                // when the 10 s are over.
                return;
            }
            joined.store(true);
            mJoinTimer.cancel();
            // Only the first join adds to the tally, so WaitJoined can compare it with the number
            // of clients even if some reconnect.
            if (!mEverJoined) {
                mEverJoined = true;
                ++mTally.joined;
            } else if (droppedAt.load() != 0 && rejoinedAt.load() == 0) {
                rejoinedAt.store(NowNs());
            }
        }
    }

    void OnLine(const std::string& text) {
        const std::size_t at = text.find("\"msg\":\"");
        if (at == std::string::npos) {
            return;
        }
        // 7 is the length of the key, colon and quotes searched for above, so p points at the
        // first digit of the sending time.
        const char* p = text.data() + at + 7;
        const char* end = text.data() + text.size();
        std::int64_t sent = 0;
        int from = -1;
        auto [q, ec] = std::from_chars(p, end, sent);
        // A line without a number and a colon was not made by Say and is not counted as received.
        if (ec != std::errc() || q == end || *q != ':') {
            return;
        }
        // Stops at the quote that ends the text; if no number is there, from stays -1.
        std::from_chars(q + 1, end, from);
        const std::int64_t now = NowNs();
        // Counted whether or not measuring is on, so callers take the difference of two Received()
        // values.
        ++mLoop.received;
        if (mTally.measuring.load(std::memory_order_relaxed)) {
            // Nanoseconds to milliseconds: a line that took 2500000 ns is stored as 2.5.
            mLoop.latenciesMs.push_back(static_cast<float>(static_cast<double>(now - sent) / 1e6));
        }
        if (rejoinedAt.load() != 0 && heardAgainAt.load() == 0) {
            heardAgainAt.store(now);
        }
        // The sending time is compared, not the arrival, so a line sent before the restart but
        // delivered late does not pass as proof that relaying is back.
        if (from != server.load() && sent >= mTally.crossSince.load()) {
            std::int64_t none = 0;
            // Succeeds only while the value is still 0, so the first of several loop threads wins
            // and later lines change nothing.
            mTally.firstCross.compare_exchange_strong(none, now);
        }
    }

    // The loop, the TLS context and the tally are borrowed from the Population and must outlive
    // the client.
    Loop& mLoop;
    ssl::context& mCtx;
    Tally& mTally;
    int mIndex;
    int mRoom;
    net::steady_timer mTimer;      // connecting again
    net::steady_timer mJoinTimer;  // asking again
    // The current attempt; handlers compare their own link with it to see whether they are out of
    // date.
    LinkPtr mLink;
    bool mHandshaking = false;
    // Stays true after a drop, to tell a reconnecting client from one that never got in.
    bool mEverJoined = false;
    // Empty means that the client does not connect again.
    std::function<std::pair<tcp::endpoint, int>()> mReconnect;
};

using ServerProcess = pallamore::chattest::ChatServerProcess;

tcp::endpoint Endpoint(const ServerProcess& server) {
    return tcp::endpoint(net::ip::make_address("127.0.0.1"),
                         static_cast<unsigned short>(server.Port()));
}

// The members Redis lists in all rooms.
long MembersInRedis(int port) {
    redisContext* c = redisConnect("127.0.0.1", port);
    long total = 0;
    // -1 says that the count could not be read, as opposed to 0, an empty Redis.
    if (c == nullptr || c->err != 0) {
        return -1;
    }
    std::string cursor = "0";
    do {
        auto* reply = static_cast<redisReply*>(
            redisCommand(c, "SCAN %s MATCH pallamore-chat:room:* COUNT 1000", cursor.c_str()));
        if (reply == nullptr || reply->type != REDIS_REPLY_ARRAY || reply->elements != 2) {
            total = -1;
            break;
        }
        // Copied into a string here, because the reply that holds it is freed before the next SCAN
        // uses it.
        cursor = reply->element[0]->str;
        for (std::size_t i = 0; i < reply->element[1]->elements; ++i) {
            auto* len = static_cast<redisReply*>(
                redisCommand(c, "HLEN %s", reply->element[1]->element[i]->str));
            // A room is a hash with one field for each member, so its length is the number of
            // members.
            total += len != nullptr ? len->integer : 0;
            freeReplyObject(len);
        }
        // SCAN returns the keys in batches, and a cursor of "0" marks the end. An empty batch does
        // not, so the loop tests the cursor and not the number of keys.
        freeReplyObject(reply);
    } while (cursor != "0");
    redisFree(c);
    return total;
}

// A population of clients on a few threads, and the load they send.
class Population {
  public:
    // Players `first` to `first + load.clients - 1`.
    Population(const Load& load, const std::vector<ServerProcess*>& servers, int first = 0)
        : mLoad(load), mServers(servers), mFirst(first) {
        mCtx.load_verify_file(pallamore::chattest::TestPki::Get().caCert.string());
        mCtx.set_verify_mode(ssl::verify_peer);
        // Lets OpenSSL drop the buffers of idle connections, which keeps this process small with
        // thousands of clients. It does not change the servers' memory settings.
        SSL_CTX_set_mode(mCtx.native_handle(), SSL_MODE_RELEASE_BUFFERS);
        const int threads = load.quick ? 2 : 4;
        for (int i = 0; i < threads; ++i) {
            mLoops.push_back(std::make_unique<Loop>());
        }
    }
    ~Population() {
        for (auto& c : mClients) {
            // Close only posts to the loops, so the pause below gives them time to run it before
            // Stop discards what is still queued.
            c->Close();
        }
        std::this_thread::sleep_for(100ms);
        for (auto& l : mLoops) {
            l->Stop();
        }
    }

    // Declared before the loops and so destroyed after them; their threads write to it until they
    // are joined.
    Tally tally;

    // Connects everyone (a few hundred handshakes at a time) and waits until all have joined.
    void ConnectAll() {
        StartAll();
        // Returns after 120 s at the latest, even when some clients are still outside their rooms.
        WaitJoined(120s);
    }

    void StartAll() {
        for (int i = 0; i < mLoad.clients; ++i) {
            Loop& loop = *mLoops[static_cast<std::size_t>(i) % mLoops.size()];
            auto client =
                std::make_shared<Client>(loop, mCtx, tally, mFirst + i, i % mLoad.rooms + 1);
            // Blocks the caller while 400 attempts are open, so the servers are not hit by all TLS
            // handshakes at once.
            while (tally.handshaking.load() >= 400) {
                std::this_thread::sleep_for(1ms);
            }
            // Every room has members on every server.
            const std::size_t s = static_cast<std::size_t>(i / mLoad.rooms) % mServers.size();
            client->Connect(Endpoint(*mServers[s]), static_cast<int>(s));
            mClients.push_back(client);
        }
    }

    void WaitJoined(std::chrono::seconds timeout) {
        const auto deadline = Clock::now() + timeout;
        // Failed connections count as settled, so they do not hold the wait until the deadline.
        while (tally.joined.load() + tally.failed.load() < mLoad.clients &&
               Clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
    }

    // Sends at the total rate, round robin over the clients, for `seconds`; the lines due from
    // a client that is not in its room are skipped. Returns the lines sent and how many
    // deliveries they should make (when every room is complete).
    std::pair<std::int64_t, std::int64_t> Send(double seconds,
                                               const std::function<void(double)>& at = {}) {
        const auto start = Clock::now();
        const auto total = static_cast<std::int64_t>(mLoad.messagesPerSecond * seconds);
        const int perRoom = mLoad.clients / mLoad.rooms;
        std::int64_t sent = 0;
        std::int64_t expected = 0;
        for (std::int64_t i = 0; i < total; ++i) {
            const auto due =
                start + std::chrono::microseconds(i * 1'000'000 / mLoad.messagesPerSecond);
            std::this_thread::sleep_until(due);
            if (at) {
                // Runs on the sending thread before each line and gets the seconds since the
                // start. Time spent in it delays the lines, which then follow without a pause
                // until they are on schedule.
                at(std::chrono::duration<double>(Clock::now() - start).count());
            }
            // mNext is kept between calls, so a second Send goes on with the next client.
            auto& client = mClients[static_cast<std::size_t>(mNext++ % mClients.size())];
            if (client->joined.load()) {
                client->Say(mSeq++);
                ++sent;
                // Everyone in the room but the sender: with 100 in a room, 30000 lines should make
                // 30000 * 99 = 2970000 deliveries.
                expected += perRoom - 1;
            }
        }
        return {sent, expected};
    }

    std::int64_t Received() {
        std::int64_t total = 0;
        for (auto& l : mLoops) {
            // The loops add to their counts on their own threads; a post reads them there.
            std::promise<std::int64_t> got;
            auto future = got.get_future();
            // The promise and future are locals, which is fine because get() waits for the
            // handler. Call this only while the loops run and from outside their threads, or it
            // waits forever.
            net::post(l->io, [&l, &got] { got.set_value(l->received); });
            total += future.get();
        }
        return total;
    }

    // p50 and p99 of the latencies measured so far (read on the threads).
    std::pair<double, double> Percentiles() {
        std::vector<float> all;
        for (auto& l : mLoops) {
            std::promise<void> done;
            auto future = done.get_future();
            // The loops are asked one after another, each waited for, so only one thread at a time
            // appends to the vector.
            net::post(l->io, [&l, &all, &done] {
                all.insert(all.end(), l->latenciesMs.begin(), l->latenciesMs.end());
                done.set_value();
            });
            future.wait();
        }
        if (all.empty()) {
            return {0, 0};
        }
        std::sort(all.begin(), all.end());
        auto at = [&all](double p) {
            // Takes an existing sample, rounding the position down: of 200 values, p50 is index 99
            // (from 99.5) and p99 is index 197 (from 197.01).
            return static_cast<double>(
                all[static_cast<std::size_t>(p * static_cast<double>(all.size() - 1))]);
        };
        return {at(0.50), at(0.99)};
    }

    std::vector<std::shared_ptr<Client>>& Clients() { return mClients; }

  private:
    Load mLoad;
    std::vector<ServerProcess*> mServers;
    int mFirst;
    ssl::context mCtx{ssl::context::tls_client};
    std::vector<std::unique_ptr<Loop>> mLoops;
    // Declared after the context and the loops, so these pointers to the clients are released
    // before the things the clients refer to.
    std::vector<std::shared_ptr<Client>> mClients;
    std::size_t mNext = 0;
    // The message id of the next line; each one is used once within this population.
    std::int64_t mSeq = 1;
};

// One server, or two sharing rooms through their own redis-server.
struct Servers {
    explicit Servers(int count) {
        // Above the default 10000 clients, since one server has to hold them all, also after the
        // other is killed.
        std::vector<std::string> args = {"--max-connections", "12000"};
        if (count > 1) {
            // Started before the servers, because its address is one of their arguments.
            redis = std::make_unique<pallamore::chattest::RedisProcess>();
            args.insert(args.end(), {"--redis", redis->Url()});
        }
        for (int i = 0; i < count; ++i) {
            owned.push_back(std::make_unique<ServerProcess>(args));
            all.push_back(owned.back().get());
        }
    }
    bool Ok() const {
        return (!redis || redis->Ok()) &&
               std::all_of(all.begin(), all.end(), [](ServerProcess* s) { return s->Ok(); });
    }
    // Declared first and so destroyed last: the servers end before the Redis they use.
    std::unique_ptr<pallamore::chattest::RedisProcess> redis;
    std::vector<std::unique_ptr<ServerProcess>> owned;
    // The same servers as plain pointers, in the same order; owned keeps them alive.
    std::vector<ServerProcess*> all;
};

void RunRelay(benchmark::State& state, bool twoServers) {
    const Load load = LoadFromEnvironment();
    Servers servers(twoServers ? 2 : 1);
    if (!servers.Ok()) {
        state.SkipWithError("the servers did not start");
        return;
    }
    const std::vector<ServerProcess*>& raw = servers.all;
    for (auto _ : state) {
        std::vector<long> baseline;
        for (auto* s : raw) {
            // Taken before any client connects, so the growth leaves out what an idle server
            // needs.
            baseline.push_back(RssKiB(s->Pid()));
        }
        auto rssGrowth = [&] {
            long sum = 0;
            for (std::size_t i = 0; i < raw.size(); ++i) {
                sum += RssKiB(raw[i]->Pid()) - baseline[i];
            }
            return sum;
        };
        Population people(load, raw);
        people.ConnectAll();
        const long rssJoined = rssGrowth();
        people.tally.measuring.store(true);
        // Lines heard before the load are subtracted, since the loops count from their start.
        const std::int64_t before = people.Received();
        auto [sent, expected] = people.Send(load.seconds);
        // Send returns when the last line is handed over, not delivered. Up to 5 s are allowed for
        // the rest, and less if all expected deliveries arrive.
        const auto drainEnd = Clock::now() + 5s;
        while (people.Received() - before < expected && Clock::now() < drainEnd) {
            std::this_thread::sleep_for(20ms);
        }
        people.tally.measuring.store(false);
        const long rssLoaded = rssGrowth();
        const std::int64_t delivered = people.Received() - before;
        auto [p50, p99] = people.Percentiles();
        const int joined = people.tally.joined.load();
        state.counters["clients"] = joined;
        state.counters["connect_failures"] = people.tally.failed.load();
        state.counters["sent"] = static_cast<double>(sent);
        state.counters["delivered"] = static_cast<double>(delivered);
        // Held at 0, so more deliveries than expected do not show as a negative loss.
        state.counters["lost"] =
            static_cast<double>(std::max<std::int64_t>(0, expected - delivered));
        state.counters["p50_ms"] = p50;
        state.counters["p99_ms"] = p99;
        // The growth of all servers together over all joined clients: 400000 KiB for 10000 clients
        // is 40. With nobody joined it is 0 and not a division by zero.
        state.counters["KiB_per_conn"] = joined > 0 ? static_cast<double>(rssJoined) / joined : 0;
        state.counters["KiB_per_conn_after_load"] =
            joined > 0 ? static_cast<double>(rssLoaded) / joined : 0;
    }
}

void BM_OneServer(benchmark::State& state) {
    RunRelay(state, false);
}
void BM_TwoServersOnRedis(benchmark::State& state) {
    RunRelay(state, true);
}

// The liveness the servers keep in Redis (their default).
constexpr auto kLiveness = 3s;

void BM_ServerKilled(benchmark::State& state) {
    const Load load = LoadFromEnvironment();
    Servers servers(2);
    if (!servers.Ok()) {
        state.SkipWithError("the servers did not start");
        return;
    }
    ServerProcess& doomed = *servers.all[0];
    ServerProcess& survivor = *servers.all[1];
    for (auto _ : state) {
        Population people(load, {&doomed, &survivor});
        people.ConnectAll();
        // The doomed server's clients come back to the survivor.
        for (auto& c : people.Clients()) {
            // Index 1 is the survivor's place in the list given to Population, so lines from moved
            // clients carry the right server. Clients already on the survivor get the function too
            // and use it only if their link fails.
            c->ReconnectTo([&survivor] { return std::pair{Endpoint(survivor), 1}; });
        }
        std::int64_t killedAt = 0;
        const double killAfter = load.quick ? 1.0 : 5.0;
        // The load goes on for 20 s (12 s in the quick run) after the kill, because clients need
        // lines from others to notice that they hear their room again.
        people.Send(killAfter + (load.quick ? 12.0 : 20.0), [&](double t) {
            if (killedAt == 0 && t >= killAfter) {
                // Also serves as the flag that the kill is done, since the function runs before
                // each line.
                killedAt = NowNs();
                ::kill(doomed.Pid(), SIGKILL);
            }
        });
        std::vector<double> recovered;
        int notBack = 0;
        for (auto& c : people.Clients()) {
            // Never dropped after joining, so there is no recovery to measure.
            if (c->droppedAt.load() == 0) {
                continue;
            }
            const std::int64_t heard = c->heardAgainAt.load();
            if (heard == 0) {
                ++notBack;
            } else {
                // Measured from the kill and not from the client's own drop, so the time to notice
                // the loss and the wait before reconnecting are included.
                recovered.push_back(Seconds(heard - killedAt));
            }
        }
        std::sort(recovered.begin(), recovered.end());
        // The dead server's members are gone from Redis once its liveness has lapsed.
        std::this_thread::sleep_for(kLiveness);
        // The clients are still connected here; they are closed only when people goes out of
        // scope, so Redis should list just the ones now joined.
        const long inRedis = MembersInRedis(servers.redis->Port());
        int joinedNow = 0;
        for (auto& c : people.Clients()) {
            joinedNow += c->joined.load() ? 1 : 0;
        }
        state.counters["clients"] = people.tally.joined.load();
        state.counters["moved_clients"] =
            static_cast<double>(recovered.size() + static_cast<std::size_t>(notBack));
        state.counters["not_back"] = notBack;
        state.counters["relaying_again_p50_s"] =
            recovered.empty() ? 0 : recovered[recovered.size() / 2];
        state.counters["relaying_again_max_s"] = recovered.empty() ? 0 : recovered.back();
        // Members Redis lists beyond the clients that are in a room: 10050 listed with 10000
        // joined gives 50.
        state.counters["phantom_members"] = static_cast<double>(inRedis - joinedNow);
    }
}

void BM_RedisRestarted(benchmark::State& state) {
    const Load load = LoadFromEnvironment();
    Servers servers(2);
    if (!servers.Ok()) {
        state.SkipWithError("the servers did not start");
        return;
    }
    ServerProcess& one = *servers.all[0];
    ServerProcess& two = *servers.all[1];
    pallamore::chattest::RedisProcess& redis = *servers.redis;
    for (auto _ : state) {
        Load mostly = load;
        // 9800 clients join first and 200 during the outage; in the quick run 180 and 20.
        mostly.clients = load.clients - (load.quick ? 20 : 200);  // the rest join meanwhile
        Population people(mostly, {&one, &two});
        people.ConnectAll();
        Load late = load;
        late.clients = load.clients - mostly.clients;
        std::unique_ptr<Population> latecomers;
        std::int64_t backAt = 0;
        const double killAt = load.quick ? 1.0 : 5.0;
        // Redis stays away for about 2 s while the load goes on.
        const double startAt = killAt + 2.0;
        bool killed = false;
        people.Send(startAt + (load.quick ? 8.0 : 15.0), [&](double t) {
            if (!killed && t >= killAt) {
                killed = true;
                redis.Kill();
                // Joins while Redis is away: held, never answered with an invalid channel.
                latecomers = std::make_unique<Population>(
                    late, std::vector<ServerProcess*>{&one, &two}, mostly.clients);
                // StartAll and not ConnectAll: waiting for the joins here would stop the sending
                // loop, which is also what restarts Redis.
                latecomers->StartAll();
            }
            if (backAt == 0 && t >= startAt) {
                redis.Restart();
                // Taken after Restart returns, so the time spent in that call is not part of the
                // result.
                backAt = NowNs();
                // From now on the loops look for the first line sent after the restart that came
                // from the other server.
                people.tally.crossSince.store(backAt);
            }
        });
        if (latecomers) {
            // Longer than the 10 s after which an unanswered join is repeated, so one repeat still
            // fits.
            latecomers->WaitJoined(20s);
        }
        const std::int64_t cross = people.tally.firstCross.load();
        state.counters["clients"] = people.tally.joined.load();
        // -1 means that no line crossed between the servers after the restart.
        state.counters["relay_back_s"] = cross == 0 ? -1 : Seconds(cross - backAt);
        state.counters["joins_meanwhile"] = late.clients;
        state.counters["joins_meanwhile_answered"] =
            latecomers ? latecomers->tally.joined.load() : 0;
        state.counters["invalid_channel_answers"] =
            people.tally.invalidChannel.load() +
            (latecomers ? latecomers->tally.invalidChannel.load() : 0);
    }
}

// Each benchmark is one long scripted run, so it is done once. Real time is reported because the
// run mostly sleeps and waits for other processes, which CPU time would not show.
BENCHMARK(BM_OneServer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TwoServersOnRedis)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ServerKilled)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RedisRestarted)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
