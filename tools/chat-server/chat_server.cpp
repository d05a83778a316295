#include "tools/chat-server/chat_server.hpp"

#include <dirent.h>
#include <hiredis/hiredis.h>
#include <malloc.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <sys/resource.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <charconv>
#include <cstdio>
#include <deque>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "online/chat/chat_codec.hpp"
#include "tools/chat-server/redis_rooms.hpp"
#include "tools/chat-server/server_parts.hpp"
#include "tools/chat-server/token_bucket.hpp"

#ifndef PALLAMORE_CHAT_SERVER_DEFAULT_CONTENT
#define PALLAMORE_CHAT_SERVER_DEFAULT_CONTENT ""
#endif

namespace pallamore::chatserver {

namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// How long a join is kept while it cannot be decided (Redis away, or its name held by a
// connection that may be gone): less than the game waits for its answer (10 s).
constexpr auto kJoinHold = std::chrono::seconds(8);
// How long a connection holding a name has to answer a ping before a newcomer takes the name.
constexpr auto kProbeWait = std::chrono::seconds(3);

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) {
        for (auto& b : raw) {
            b = static_cast<unsigned char>(std::rand());
        }
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : raw) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

// Connections are counted per IPv4 address and per IPv6 /64 (what one subscriber is given).
std::string AddressKey(const net::ip::address& address) {
    if (address.is_v6()) {
        const net::ip::address_v6 v6 = address.to_v6();
        if (v6.is_v4_mapped()) {
            return net::ip::make_address_v4(net::ip::v4_mapped, v6).to_string();
        }
        auto bytes = v6.to_bytes();
        std::fill(bytes.begin() + 8, bytes.end(), 0);
        return net::ip::address_v6(bytes).to_string() + "/64";
    }
    return address.to_string();
}

// Whether Redis answers at all: the server does not start on a wrong address.
bool RedisAnswers(const std::string& host, int port) {
    const timeval timeout{5, 0};
    redisContext* context = redisConnectWithTimeout(host.c_str(), port, timeout);
    bool ok = context != nullptr && context->err == 0;
    if (ok) {
        auto* reply = static_cast<redisReply*>(redisCommand(context, "PING"));
        ok = reply != nullptr && reply->type != REDIS_REPLY_ERROR;
        if (reply != nullptr) {
            freeReplyObject(reply);
        }
    }
    if (context != nullptr) {
        redisFree(context);
    }
    return ok;
}

int OpenDescriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir) != nullptr) {
            ++count;
        }
        ::closedir(dir);
        count -= 3;  // ".", ".." and the directory itself
    }
    return std::max(count, 3);
}

// Raises the soft descriptor limit to the hard one and gives the number of connections that
// leaves room for. Each connection takes one descriptor; each network thread takes a few for
// its event loop, and some stay in reserve: for Redis, and for the accept that turns away a
// connection beyond the room.
int RaiseDescriptorLimit(int threads) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return std::numeric_limits<int>::max();
    }
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > static_cast<rlim_t>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    const long room = static_cast<long>(limit.rlim_cur) - OpenDescriptors() - 4L * threads - 16;
    return static_cast<int>(std::max(room, 0L));
}

// A sender's msgIds seen within the repeat window.
class RepeatWindow {
  public:
    explicit RepeatWindow(std::chrono::seconds window) : mWindow(window) {}
    // True when `key` was seen within the window; marks it seen otherwise.
    bool Seen(const std::string& key, Clock::time_point now) {
        if (Holds(key, now)) {
            return true;
        }
        Mark(key, now);
        return false;
    }
    // True when `key` was seen within the window.
    bool Holds(const std::string& key, Clock::time_point now) {
        while (!mOrder.empty() && mOrder.front().first <= now) {
            auto it = mUntil.find(mOrder.front().second);
            if (it != mUntil.end() && it->second <= now) {
                mUntil.erase(it);
            }
            mOrder.pop_front();
        }
        return mUntil.contains(key);
    }
    // Marks `key` seen from `now` (it is not held).
    void Mark(const std::string& key, Clock::time_point now) {
        auto it = mUntil.emplace(key, now + mWindow).first;
        mOrder.emplace_back(it->second, key);
    }

  private:
    std::chrono::seconds mWindow;
    std::unordered_map<std::string, Clock::time_point> mUntil;
    std::deque<std::pair<Clock::time_point, std::string>> mOrder;
};

Frame MakeFrame(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

Frame EventFrame(const std::string& event, const ChatJson& data) {
    std::optional<std::string> text = EncodeChatEvent(event, &data);
    return text ? MakeFrame(std::move(*text)) : nullptr;
}

ChatJson IdentityJson(const MemberIdentity& who) {
    ChatJson shown = ChatJson::object();
    shown["identifier"] = who.identifier;
    shown["name"] = who.name;
    return shown;
}

}  // namespace

// ---- The main loop --------------------------------------------------------------------------

class ChatServer::Impl final : public Hub {
  public:
    explicit Impl(ServerOptions o)
        : options(std::move(o)), repeats(std::chrono::seconds(options.repeatWindowSeconds)) {}

    ~Impl() override {
        if (redis) {
            redis->Stop();
        }
        for (auto& worker : workers) {
            worker->StopThread();
        }
        if (trimmer.joinable()) {
            trimmer.join();
        }
    }

    // Hub, called on the workers: each hands its work to the main loop.
    void AskJoin(ConnectionId id, std::string prefix, int room, MemberIdentity who) override {
        net::post(io, [this, id, prefix = std::move(prefix), room, who = std::move(who)] {
            OnAskJoin(id, prefix, room, who);
        });
    }
    void AskMove(ConnectionId id, int room) override {
        net::post(io, [this, id, room] {
            auto it = links.find(id);
            if (it != links.end() && !it->second.prefix.empty()) {
                OnAskJoin(id, it->second.prefix, room, it->second.asked);
            }
        });
    }
    void AskLine(ConnectionId id, std::string repeatKey, ChatJson data) override {
        net::post(io, [this, id, repeatKey = std::move(repeatKey), data = std::move(data)] {
            OnLine(id, repeatKey, data);
        });
    }
    void TellAnswered(ConnectionId id) override {
        net::post(io, [this, id] { OnAnswered(id); });
    }
    void TellEnded(ConnectionId id) override {
        net::post(io, [this, id] { EndLink(id); });
    }
    const ServerOptions& Options() const override { return options; }
    ssl::context& Tls() override { return ctx; }
    const AnnouncementForms& Forms() const override { return forms; }

    bool Start(std::string& error);
    void Run();
    void Stop();

    ServerOptions options;
    net::io_context io;
    ssl::context ctx{ssl::context::tls_server};
    tcp::acceptor acceptor{io};
    std::optional<net::signal_set> signals;

  private:
    // The main loop's record of one connection.
    struct Link {
        Worker* worker = nullptr;
        std::string address;
        std::string member;  // "<server id>:<connection>"
        std::string room;    // the room it is in ("" none)
        MemberIdentity who;  // as it was placed there
        std::string prefix;  // of the last join asked for, which moves keep
        MemberIdentity asked;
        std::optional<JoinRequest> join;  // asked for and not decided yet
        Clock::time_point joinSince;
        bool deciding = false;  // `join` is with the directory
        bool ended = false;
    };
    struct Probe {
        ConnectionId holder;
        ConnectionId joiner;
        Clock::time_point until;
    };
    struct RoomLoad {
        std::vector<int> perWorker;
        int members = 0;
        TokenBucket budget;
    };

    void Accept();
    void AcceptLater();
    void OnAskJoin(ConnectionId id, const std::string& prefix, int room, const MemberIdentity& who);
    void Decide(ConnectionId id);
    void OnDecided(ConnectionId id, const JoinRequest& request, JoinAnswer answer);
    void Refuse(Link& link, ConnectionId id, const std::string& roomKey, const JoinAnswer& answer);
    void Hold(ConnectionId id);
    void RetryHeld();
    void StartProbe(ConnectionId holder, ConnectionId joiner);
    void OnAnswered(ConnectionId holder);
    void CheckProbes();
    void LeaveRoom(Link& link, ConnectionId id);
    void Place(Link& link, ConnectionId id, const std::string& room, std::vector<Frame> frames);
    void EndLink(ConnectionId id);
    void OnLine(ConnectionId id, const std::string& repeatKey, ChatJson data);
    void FanOut(const std::string& room, const Frame& frame, ConnectionId except);
    void Broadcast(const std::string& room, const std::string& event, const ChatJson& data,
                   ConnectionId except);
    void Gone(const std::vector<std::pair<std::string, MemberIdentity>>& gone);
    void Tick();
    void GiveMemoryBack();
    Worker& NextWorker() {
        Worker& worker = *workers[nextWorker];
        nextWorker = (nextWorker + 1) % workers.size();
        return worker;
    }

    std::string serverId = RandomHex(8);
    AnnouncementForms forms;
    std::vector<std::unique_ptr<Worker>> workers;
    std::size_t nextWorker = 0;
    std::unique_ptr<RoomDirectory> directory;
    RedisRooms* redis = nullptr;  // the directory when rooms are shared
    ConnectionId nextId = 0;
    std::unordered_map<ConnectionId, Link> links;
    std::unordered_map<std::string, int> perAddress;
    std::unordered_map<std::string, RoomLoad> loads;
    std::vector<Probe> probes;
    std::unordered_set<ConnectionId> held;  // joins waiting to be asked again
    RepeatWindow repeats;
    net::steady_timer acceptTimer{io};
    std::chrono::milliseconds acceptPause{0};
    int descriptorRoom = std::numeric_limits<int>::max();
    net::steady_timer tickTimer{io};
    Clock::time_point lastHandshake;
    std::atomic<bool> trimming{false};
    std::thread trimmer;  // joined before the next trim and at the end
    bool stopping = false;
};

bool ChatServer::Impl::Start(std::string& error) {
    boost::system::error_code ec;
    ctx.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                    ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    // Idle connections give their TLS buffers back: most chat connections are idle most of the
    // time.
    SSL_CTX_ctrl(ctx.native_handle(), SSL_CTRL_MODE, SSL_MODE_RELEASE_BUFFERS, nullptr);
    ctx.use_certificate_chain_file(options.certFile, ec);
    if (ec) {
        error = "cannot use the certificate " + options.certFile + ": " + ec.message();
        return false;
    }
    ctx.use_private_key_file(options.keyFile, ssl::context::pem, ec);
    if (ec) {
        error = "cannot use the key " + options.keyFile + ": " + ec.message();
        return false;
    }
    const net::ip::address address = net::ip::make_address(options.listenAddress, ec);
    if (ec) {
        error = "bad listen address " + options.listenAddress;
        return false;
    }
    const tcp::endpoint endpoint(address, options.listenPort);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        acceptor.set_option(net::socket_base::reuse_address(true), ec);
        acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor.listen(net::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        error = "cannot listen on " + options.listenAddress + ":" +
                std::to_string(options.listenPort) + ": " + ec.message();
        return false;
    }

    // The content named on the command line must be there; without it the build's own is
    // used when it is there.
    const std::string content =
        options.contentDir.empty() ? PALLAMORE_CHAT_SERVER_DEFAULT_CONTENT : options.contentDir;
    auto loaded = AnnouncementForms::Load(content);
    if (loaded && loaded->FormCount() > 0) {
        forms = std::move(*loaded);
    } else if (!options.contentDir.empty()) {
        error = "no announcement forms in " + content + ": " +
                (loaded ? std::string("none found") : loaded.Error());
        return false;
    } else {
        std::fprintf(stderr,
                     "chat-server: no announcement forms in %s (%s): no line is relayed as an "
                     "announcement\n",
                     content.c_str(), loaded ? "none found" : loaded.Error().c_str());
    }

    const int threads =
        options.threads > 0
            ? options.threads
            : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    for (int i = 0; i < threads; ++i) {
        workers.push_back(std::make_unique<Worker>(*this, i));
    }
    // Connections beyond the descriptors' room are turned away at once rather than left to
    // run the server out of descriptors.
    descriptorRoom = RaiseDescriptorLimit(threads);
    if (descriptorRoom < options.maxConnections) {
        std::fprintf(stderr,
                     "chat-server: the descriptor limit leaves room for about %d connections, "
                     "fewer than --max-connections %d (raise the hard limit: ulimit -Hn)\n",
                     descriptorRoom, options.maxConnections);
    }

    if (options.redisHost.empty()) {
        directory = std::make_unique<LocalDirectory>(options.maxChannels, options.maxMembers);
    } else {
        const std::string& host = options.redisHost;
        const int port = options.redisPort;
        if (!RedisAnswers(host, port)) {
            error = "cannot connect to redis at " + host + ":" + std::to_string(port);
            return false;
        }
        RedisRooms::Hooks hooks;
        hooks.localMembers = [this] {
            std::vector<RedisRooms::LocalMember> members;
            for (const auto& [id, link] : links) {
                if (!link.room.empty() && !link.ended) {
                    members.push_back({link.room, link.member, link.who});
                }
            }
            return members;
        };
        hooks.relayed = [this](std::string room, std::string frame, std::string repeatKey) {
            // Every server remembers the lines it relayed, wherever they were sent: a resend
            // to another server after a reconnection goes out there to nobody who saw it.
            if (!repeatKey.empty() && repeats.Seen(repeatKey, Clock::now())) {
                return;
            }
            auto it = loads.find(room);
            if (it != loads.end()) {
                it->second.budget.Take();  // lines from other servers use the room's budget too
                FanOut(room, MakeFrame(std::move(frame)), 0);
            }
        };
        hooks.gone = [this](const auto& gone) { Gone(gone); };
        hooks.available = [this] { RetryHeld(); };
        auto rooms = std::make_unique<RedisRooms>(io, options, serverId, host, port, hooks);
        redis = rooms.get();
        directory = std::move(rooms);
        redis->Start();
    }
    Accept();
    Tick();
    return true;
}

void ChatServer::Impl::Run() {
    for (auto& worker : workers) {
        worker->StartThread();
    }
    io.run();
    for (auto& worker : workers) {
        worker->StopThread();
    }
}

void ChatServer::Impl::Stop() {
    net::post(io, [this] {
        if (stopping) {
            return;
        }
        stopping = true;
        boost::system::error_code ignored;
        acceptor.close(ignored);
        acceptTimer.cancel();
        tickTimer.cancel();
        if (signals) {
            signals->cancel(ignored);
        }
        if (redis) {
            redis->Stop();
        }
        for (auto& worker : workers) {
            net::post(worker->Io(), [w = worker.get()] { w->CloseAll(); });
        }
        // Closing handshakes get a short moment; then the loop ends.
        auto timer = std::make_shared<net::steady_timer>(io, std::chrono::milliseconds(500));
        timer->async_wait([this, timer](const boost::system::error_code&) { io.stop(); });
    });
}

// ---- Accepting ------------------------------------------------------------------------------

void ChatServer::Impl::Accept() {
    Worker& worker = NextWorker();
    acceptor.async_accept(worker.Io(), [this, &worker](const boost::system::error_code& ec,
                                                       tcp::socket socket) {
        if (stopping || ec == net::error::operation_aborted) {
            return;
        }
        if (ec) {
            // Out of descriptors (taken by something else than connections) or memory: the
            // waiting connections stay queued; accepting again at once would only spin.
            if (ec == net::error::no_descriptors || ec == net::error::no_buffer_space ||
                ec == net::error::no_memory ||
                ec == boost::system::errc::too_many_files_open_in_system) {
                return AcceptLater();
            }
            return Accept();
        }
        acceptPause = std::chrono::milliseconds(0);
        boost::system::error_code ignored;
        const tcp::endpoint peer = socket.remote_endpoint(ignored);
        const std::string address = AddressKey(peer.address());
        int& fromAddress = perAddress[address];
        if (static_cast<int>(links.size()) >= std::min(options.maxConnections, descriptorRoom) ||
            fromAddress >= options.maxConnectionsPerAddress) {
            if (fromAddress == 0) {
                perAddress.erase(address);
            }
            socket.close(ignored);
            return Accept();
        }
        ++fromAddress;
        const ConnectionId id = ++nextId;
        Link& link = links[id];
        link.worker = &worker;
        link.address = address;
        link.member = serverId + ":" + std::to_string(id);
        net::post(worker.Io(), [&worker, id, socket = std::move(socket),
                                sid = serverId + "-" + std::to_string(id)]() mutable {
            worker.Open(id, std::move(socket), std::move(sid));
        });
        Accept();
    });
}

void ChatServer::Impl::AcceptLater() {
    if (acceptPause.count() == 0) {
        std::fprintf(stderr, "chat-server: out of file descriptors: accepting pauses\n");
    }
    acceptPause =
        std::clamp(acceptPause * 2, std::chrono::milliseconds(50), std::chrono::milliseconds(1000));
    acceptTimer.expires_after(acceptPause);
    acceptTimer.async_wait([this](const boost::system::error_code& ec) {
        if (!ec && !stopping) {
            Accept();
        }
    });
}

// ---- Joining --------------------------------------------------------------------------------

void ChatServer::Impl::OnAskJoin(ConnectionId id, const std::string& prefix, int room,
                                 const MemberIdentity& who) {
    auto it = links.find(id);
    if (it == links.end() || it->second.ended) {
        return;
    }
    Link& link = it->second;
    link.prefix = prefix;
    link.asked = who;
    JoinRequest request;
    request.prefix = prefix;
    request.room = room;
    request.member = link.member;
    request.who = who;
    // A newer join replaces one not decided yet.
    link.join = std::move(request);
    link.joinSince = Clock::now();
    held.erase(id);
    std::erase_if(probes, [id](const Probe& p) { return p.joiner == id; });
    if (!link.deciding) {
        Decide(id);
    }
}

void ChatServer::Impl::Decide(ConnectionId id) {
    Link& link = links.at(id);
    JoinRequest request = *link.join;
    if (request.room > options.maxChannels) {
        // Not a room of this server: the client shows it as an invalid channel.
        link.join.reset();
        if (!link.room.empty()) {
            directory->Leave(link.room, link.member);
        }
        LeaveRoom(link, id);
        ChatJson answer = ChatJson::object();
        answer["room"] = RoomKey(request.prefix, request.room);
        Place(link, id, "", {EventFrame("join", answer)});
        return;
    }
    request.leaving = link.room;
    link.deciding = true;
    directory->Join(request, [this, id, request](JoinAnswer answer) {
        // Decided on the main loop: Join answers now (here) or from a Redis reply.
        OnDecided(id, request, std::move(answer));
    });
}

void ChatServer::Impl::OnDecided(ConnectionId id, const JoinRequest& request, JoinAnswer answer) {
    Gone(answer.gone);
    auto it = links.find(id);
    const std::string roomKey = RoomKey(request.prefix, answer.room);
    if (it == links.end() || it->second.ended) {
        // The connection went away while its join was decided: nothing may keep it in a room.
        if (answer.outcome == JoinAnswer::Outcome::Admitted) {
            directory->Leave(roomKey, request.member);
        }
        if (it != links.end()) {
            links.erase(it);
        }
        return;
    }
    Link& link = it->second;
    link.deciding = false;
    const bool replaced = !link.join || link.join->room != request.room ||
                          link.join->prefix != request.prefix || link.join->who != request.who;
    if (answer.outcome == JoinAnswer::Outcome::Unavailable) {
        // Nothing changed: asked again when the directory answers (or a newer join is there),
        // for as long as the game waits for an answer; then its own time-out lets the player
        // try again.
        if (replaced) {
            return Decide(id);
        }
        if (Clock::now() - link.joinSince >= kJoinHold) {
            link.join.reset();
            return;
        }
        return Hold(id);
    }
    // The directory has taken the member out of the room it was in.
    LeaveRoom(link, id);
    if (replaced) {
        if (answer.outcome == JoinAnswer::Outcome::Admitted) {
            directory->Leave(roomKey, request.member);
        }
        return Decide(id);
    }
    switch (answer.outcome) {
        case JoinAnswer::Outcome::Admitted: {
            link.join.reset();
            link.who = request.who;
            link.room = roomKey;
            RoomLoad& load = loads[roomKey];
            if (load.perWorker.empty()) {
                load.perWorker.assign(workers.size(), 0);
                load.budget = TokenBucket(options.roomRate);
            }
            ++load.perWorker[static_cast<std::size_t>(link.worker->Index())];
            ++load.members;
            ChatJson joined = ChatJson::object();
            joined["room"] = roomKey;
            ChatJson members = ChatJson::object();
            members["members"] = ChatJson::array();
            for (const MemberIdentity& m : answer.members) {
                members["members"].push_back(IdentityJson(m));
            }
            Place(link, id, roomKey, {EventFrame("join", joined), EventFrame("members", members)});
            return;
        }
        case JoinAnswer::Outcome::Taken: {
            const std::string ours = serverId + ":";
            if (answer.holder.starts_with(ours)) {
                ConnectionId holder = 0;
                const std::string digits = answer.holder.substr(ours.size());
                std::from_chars(digits.data(), digits.data() + digits.size(), holder);
                if (auto h = links.find(holder); h != links.end() && !h->second.ended) {
                    return StartProbe(holder, id);
                }
            }
            // Held on another server: perhaps one that stopped and whose liveness has not
            // lapsed yet. Asked again a little later, for as long as a join may wait.
            if (Clock::now() - link.joinSince < kJoinHold) {
                return Hold(id);
            }
            return Refuse(link, id, roomKey, answer);
        }
        default:
            return Refuse(link, id, roomKey, answer);
    }
}

// A refused join: the answer the game understands as a full channel (or, when every channel
// is full, as no channel).
void ChatServer::Impl::Refuse(Link& link, ConnectionId id, const std::string& roomKey,
                              const JoinAnswer& answer) {
    const JoinRequest request = *link.join;
    link.join.reset();
    ChatJson joined = ChatJson::object();
    if (answer.outcome == JoinAnswer::Outcome::NoRoom) {
        joined["room"] = RoomKey(request.prefix, options.maxChannels + 1);
        return Place(link, id, "", {EventFrame("join", joined)});
    }
    joined["room"] = roomKey;
    ChatJson members = ChatJson::object();
    members["members"] = ChatJson::array();
    for (const MemberIdentity& m : answer.members) {
        members["members"].push_back(IdentityJson(m));
    }
    // One more than the room holds, whatever its members: the game counts them.
    while (static_cast<int>(members["members"].size()) <= options.maxMembers) {
        members["members"].push_back(IdentityJson(request.who));
    }
    Place(link, id, "", {EventFrame("join", joined), EventFrame("members", members)});
}

void ChatServer::Impl::Hold(ConnectionId id) {
    held.insert(id);
}

void ChatServer::Impl::RetryHeld() {
    const auto now = Clock::now();
    std::vector<ConnectionId> ready;
    for (auto it = held.begin(); it != held.end();) {
        auto link = links.find(*it);
        if (link == links.end() || link->second.ended || link->second.deciding ||
            !link->second.join) {
            it = held.erase(it);
        } else if (directory->Available()) {
            ready.push_back(*it);
            it = held.erase(it);
        } else if (now - link->second.joinSince >= kJoinHold) {
            link->second.join.reset();  // the game has given up waiting by now
            it = held.erase(it);
        } else {
            ++it;
        }
    }
    for (ConnectionId id : ready) {
        Decide(id);
    }
}

void ChatServer::Impl::StartProbe(ConnectionId holder, ConnectionId joiner) {
    const bool asked = std::any_of(probes.begin(), probes.end(),
                                   [holder](const Probe& p) { return p.holder == holder; });
    probes.push_back({holder, joiner, Clock::now() + kProbeWait});
    if (!asked) {
        Link& link = links.at(holder);
        net::post(link.worker->Io(), [w = link.worker, holder] { w->Probe(holder); });
    }
}

void ChatServer::Impl::OnAnswered(ConnectionId holder) {
    // The holder is there: whoever wanted its name is refused.
    std::vector<ConnectionId> refused;
    std::erase_if(probes, [&](const Probe& p) {
        if (p.holder == holder) {
            refused.push_back(p.joiner);
            return true;
        }
        return false;
    });
    for (ConnectionId joiner : refused) {
        auto it = links.find(joiner);
        if (it == links.end() || it->second.ended || !it->second.join) {
            continue;
        }
        JoinAnswer taken;
        taken.outcome = JoinAnswer::Outcome::Taken;
        Refuse(it->second, joiner, RoomKey(it->second.join->prefix, it->second.join->room), taken);
    }
}

void ChatServer::Impl::CheckProbes() {
    const auto now = Clock::now();
    std::vector<Probe> due;
    std::erase_if(probes, [&](const Probe& p) {
        if (p.until <= now) {
            due.push_back(p);
            return true;
        }
        return false;
    });
    for (const Probe& p : due) {
        // Silent: a connection that is gone without having said so. It gives way.
        if (auto h = links.find(p.holder); h != links.end() && !h->second.ended) {
            Worker* worker = h->second.worker;
            EndLink(p.holder);
            net::post(worker->Io(),
                      [worker, holder = p.holder] { worker->CloseConnection(holder); });
        }
        if (auto j = links.find(p.joiner);
            j != links.end() && !j->second.ended && j->second.join && !j->second.deciding) {
            Decide(p.joiner);
        }
    }
}

void ChatServer::Impl::LeaveRoom(Link& link, ConnectionId id) {
    if (link.room.empty()) {
        return;
    }
    const std::string room = std::exchange(link.room, std::string());
    if (auto it = loads.find(room); it != loads.end()) {
        --it->second.perWorker[static_cast<std::size_t>(link.worker->Index())];
        if (--it->second.members == 0) {
            loads.erase(it);
        }
    }
    Broadcast(room, "left", IdentityJson(link.who), id);
}

void ChatServer::Impl::Place(Link& link, ConnectionId id, const std::string& room,
                             std::vector<Frame> frames) {
    std::erase(frames, nullptr);
    net::post(link.worker->Io(),
              [w = link.worker, id, room, who = link.who, frames = std::move(frames)] {
                  w->Placed(id, room, who, frames);
              });
}

void ChatServer::Impl::EndLink(ConnectionId id) {
    auto it = links.find(id);
    if (it == links.end() || it->second.ended) {
        return;
    }
    Link& link = it->second;
    link.ended = true;
    if (!link.room.empty()) {
        directory->Leave(link.room, link.member);
    }
    LeaveRoom(link, id);
    if (auto a = perAddress.find(link.address); a != perAddress.end() && --a->second <= 0) {
        perAddress.erase(a);
    }
    std::erase_if(probes, [id](const Probe& p) { return p.joiner == id; });
    if (!link.deciding) {
        links.erase(it);  // else when its decision comes back
    }
}

// ---- Relaying -------------------------------------------------------------------------------

void ChatServer::Impl::OnLine(ConnectionId id, const std::string& repeatKey, ChatJson data) {
    auto it = links.find(id);
    if (it == links.end() || it->second.ended || it->second.room.empty()) {
        return;
    }
    Link& link = it->second;
    // The identity of the line is the one the connection holds in its room.
    data["identifier"] = link.who.identifier;
    data["name"] = link.who.name;
    const std::string room = link.room;
    const auto now = Clock::now();
    if (!repeatKey.empty() && repeats.Holds(repeatKey, now)) {
        // A resend of a line that went out: its sender gets the echo it missed, nobody else.
        if (Frame echo = EventFrame("echoRecv", data)) {
            net::post(link.worker->Io(), [w = link.worker, id, echo] { w->SendTo(id, echo); });
        }
        return;
    }
    if (!loads[room].budget.Take()) {
        // The room relays no more this second. The line is not marked as gone out: its resend
        // may still go out, and is not answered with an echo that says it did.
        return;
    }
    if (!repeatKey.empty()) {
        repeats.Mark(repeatKey, now);
    }
    Frame frame = EventFrame("chat", data);
    Frame echo = EventFrame("echoRecv", data);
    if (!frame || !echo) {
        return;
    }
    FanOut(room, frame, id);
    if (redis != nullptr) {
        redis->Publish(room, *frame, repeatKey);
    }
    net::post(link.worker->Io(), [w = link.worker, id, echo] { w->SendTo(id, echo); });
}

void ChatServer::Impl::FanOut(const std::string& room, const Frame& frame, ConnectionId except) {
    auto it = loads.find(room);
    if (it == loads.end()) {
        return;
    }
    for (std::size_t w = 0; w < workers.size(); ++w) {
        if (it->second.perWorker[w] > 0) {
            net::post(workers[w]->Io(), [worker = workers[w].get(), room, frame, except] {
                worker->Deliver(room, frame, except);
            });
        }
    }
}

void ChatServer::Impl::Broadcast(const std::string& room, const std::string& event,
                                 const ChatJson& data, ConnectionId except) {
    Frame frame = EventFrame(event, data);
    if (!frame) {
        return;
    }
    FanOut(room, frame, except);
    if (redis != nullptr) {
        redis->Publish(room, *frame);
    }
}

void ChatServer::Impl::Gone(const std::vector<std::pair<std::string, MemberIdentity>>& gone) {
    for (const auto& [room, who] : gone) {
        Broadcast(room, "left", IdentityJson(who), 0);
    }
}

// TLS handshakes leave their record buffers (about 34 KiB each) resident after they are freed,
// spread between the connections that remain. Once handshakes have stopped for a second, the
// heap is given back to the system. That walks every arena of the process for a while, so it
// runs on a thread of its own, never on a loop that relays.
void ChatServer::Impl::GiveMemoryBack() {
#ifdef __GLIBC__
    const auto now = Clock::now();
    if (handshaking.load() > 0) {
        lastHandshake = now;
        return;
    }
    if (now - lastHandshake < std::chrono::seconds(1) || trimming.load() || freed.load() == 0) {
        return;
    }
    freed.store(0);
    if (trimmer.joinable()) {
        trimmer.join();
    }
    trimming.store(true);
    trimmer = std::thread([this] {
        malloc_trim(0);
        trimming.store(false);
    });
#endif
}

void ChatServer::Impl::Tick() {
    CheckProbes();
    RetryHeld();
    GiveMemoryBack();
    tickTimer.expires_after(std::chrono::milliseconds(250));
    tickTimer.async_wait([this](const boost::system::error_code& ec) {
        if (!ec && !stopping) {
            Tick();
        }
    });
}

// ---- ChatServer -----------------------------------------------------------------------------

ChatServer::ChatServer(ServerOptions options) : mImpl(std::make_unique<Impl>(std::move(options))) {}

ChatServer::~ChatServer() = default;

bool ChatServer::Start(std::string& error) {
    return mImpl->Start(error);
}

std::string ChatServer::BoundAddress() const {
    boost::system::error_code ec;
    const tcp::endpoint endpoint = mImpl->acceptor.local_endpoint(ec);
    const std::string host = endpoint.address().is_v6() ? "[" + endpoint.address().to_string() + "]"
                                                        : endpoint.address().to_string();
    return host + ":" + std::to_string(endpoint.port());
}

void ChatServer::HandleStopSignals() {
    if (mImpl->signals) {
        return;
    }
    mImpl->signals.emplace(mImpl->io, SIGINT, SIGTERM);
    mImpl->signals->async_wait([this](const boost::system::error_code& ec, int) {
        if (!ec) {
            Stop();
        }
    });
}

void ChatServer::Run(bool handleSignals) {
    if (handleSignals) {
        HandleStopSignals();
    }
    mImpl->Run();
}

void ChatServer::Stop() {
    mImpl->Stop();
}

}  // namespace pallamore::chatserver
