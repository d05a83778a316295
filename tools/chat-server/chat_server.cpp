#include "tools/chat-server/chat_server.hpp"

#include <hiredis/hiredis.h>
#include <malloc.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "online/chat/chat_codec.hpp"
#include "tools/chat-server/tls_socket_stream.hpp"

namespace pallamore::chatserver {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

// ---- Command line ---------------------------------------------------------------------------

std::string ServerUsage() {
    return "usage: pallamore-chat-server --listen ADDR:PORT --cert PEM --key PEM [--redis URL]\n"
           "       [--max-members N] [--max-channels N] [--max-connections N]\n"
           "       [--max-message-bytes N] [--max-messages-per-second N]\n";
}

namespace {

template <typename T>
bool ParsePositive(const std::string& text, T& out, T max) {
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value < 1 || value > max) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args,
                                                std::string& error) {
    ServerOptions options;
    bool haveListen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (i + 1 >= args.size()) {
            error = "missing value after " + flag;
            return std::nullopt;
        }
        const std::string& value = args[++i];
        bool ok = true;
        if (flag == "--listen") {
            const std::size_t colon = value.rfind(':');
            std::uint32_t port = 0;
            std::string host = value.substr(0, colon);
            if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
                host = host.substr(1, host.size() - 2);
            }
            const std::string portText = colon == std::string::npos ? "" : value.substr(colon + 1);
            auto [ptr, ec] =
                std::from_chars(portText.data(), portText.data() + portText.size(), port);
            ok = colon != std::string::npos && !host.empty() && ec == std::errc() &&
                 ptr == portText.data() + portText.size() && !portText.empty() && port <= 65535;
            options.listenAddress = host;
            options.listenPort = static_cast<std::uint16_t>(port);
            haveListen = ok;
        } else if (flag == "--cert") {
            options.certFile = value;
        } else if (flag == "--key") {
            options.keyFile = value;
        } else if (flag == "--redis") {
            options.redisUrl = value;
        } else if (flag == "--max-members") {
            ok = ParsePositive(value, options.maxMembers, 100000);
        } else if (flag == "--max-channels") {
            ok = ParsePositive(value, options.maxChannels, 9999);
        } else if (flag == "--max-connections") {
            ok = ParsePositive(value, options.maxConnections, 1000000);
        } else if (flag == "--max-message-bytes") {
            ok = ParsePositive(value, options.maxMessageBytes, std::size_t{1} << 20);
        } else if (flag == "--max-messages-per-second") {
            ok = ParsePositive(value, options.maxMessagesPerSecond, 100000);
        } else {
            error = "unknown option " + flag;
            return std::nullopt;
        }
        if (!ok) {
            error = "bad value for " + flag + ": " + value;
            return std::nullopt;
        }
    }
    if (!haveListen || options.certFile.empty() || options.keyFile.empty()) {
        error = "--listen, --cert and --key are required";
        return std::nullopt;
    }
    return options;
}

// ---- Server ---------------------------------------------------------------------------------

namespace {

using Stream = websocket::stream<TlsSocketStream>;
using Frame = std::shared_ptr<const std::string>;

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

std::string FourDigits(int room) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", room);
    return text;
}

bool IsToken(const std::string& text, std::size_t maxLength) {
    if (text.empty() || text.size() > maxLength) {
        return false;
    }
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

const std::string* StringField(const ChatJson& data, const char* key) {
    if (!data.is_object()) {
        return nullptr;
    }
    auto it = data.find(key);
    return it != data.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// "redis://host[:port][/db]".
bool ParseRedisUrl(const std::string& url, std::string& host, int& port) {
    constexpr std::string_view kScheme = "redis://";
    if (url.rfind(kScheme, 0) != 0) {
        return false;
    }
    std::string rest = url.substr(kScheme.size());
    rest = rest.substr(0, rest.find('/'));
    const std::size_t colon = rest.rfind(':');
    host = rest.substr(0, colon);
    port = 6379;
    if (colon != std::string::npos) {
        const std::string p = rest.substr(colon + 1);
        auto [ptr, ec] = std::from_chars(p.data(), p.data() + p.size(), port);
        if (ec != std::errc() || ptr != p.data() + p.size() || port < 1 || port > 65535) {
            return false;
        }
    }
    return !host.empty();
}

struct RedisReplyDeleter {
    void operator()(redisReply* reply) const { freeReplyObject(reply); }
};
using RedisReply = std::unique_ptr<redisReply, RedisReplyDeleter>;
struct RedisContextDeleter {
    void operator()(redisContext* context) const { redisFree(context); }
};
using RedisContext = std::unique_ptr<redisContext, RedisContextDeleter>;

// Joins atomically: the requested room, or the lowest one with space; admits the member while
// the room has space. Returns {room (-1: none), admitted, members}.
constexpr const char* kJoinScript = R"lua(
local prefix = ARGV[1]
local room = tonumber(ARGV[2])
local maxChannels = tonumber(ARGV[3])
local maxMembers = tonumber(ARGV[4])
if room == 0 then
  room = -1
  for i = 1, maxChannels do
    if redis.call('SCARD', prefix .. string.format('%04d', i)) < maxMembers then
      room = i
      break
    end
  end
  if room < 0 then return {-1, 0, {}} end
end
local key = prefix .. string.format('%04d', room)
local admitted = 0
if redis.call('SCARD', key) < maxMembers then
  redis.call('SADD', key, ARGV[5])
  admitted = 1
end
return {room, admitted, redis.call('SMEMBERS', key)}
)lua";

}  // namespace

class Session;

struct ChatServer::Impl {
    explicit Impl(ServerOptions o) : options(std::move(o)) {}

    ServerOptions options;
    net::io_context io;
    ssl::context ctx{ssl::context::tls_server};
    tcp::acceptor acceptor{io};
    std::optional<net::signal_set> signals;
    std::string serverId = RandomHex(8);
    std::uint64_t nextSession = 0;
    std::unordered_map<Session*, std::shared_ptr<Session>> sessions;
    std::unordered_map<std::string, std::vector<Session*>> rooms;  // members connected here
    bool stopping = false;

    // Each TLS handshake holds OpenSSL's record buffers (about 34 KiB) until it is done; after a
    // burst of connections that memory is free again but stays resident between the
    // connections that remain. It is given back once no handshake is in flight: at once after
    // enough handshakes or closed connections, else a second later.
    int handshaking = 0;
    int freedSinceTrim = 0;
    bool trimArmed = false;
    net::steady_timer trimTimer{io};
    void HandshakeStarted() { ++handshaking; }
    void HandshakeEnded() {
        --handshaking;
        NoteFreed();
    }
    void NoteFreed();
    void TrimHeap();

    // Redis (the command context is used on the network thread only).
    RedisContext redis;
    RedisContext subscriber;
    std::thread subscriberThread;
    std::string keyPrefix = "pallamore-chat";

    ChatFrameLimits Limits() const { return ChatFrameLimits{options.maxMessageBytes, 16}; }
    bool StartRedis(std::string& error);
    void StopRedis();
    void SubscriberLoop();

    void Accept();
    void Deliver(const std::string& roomKey, const Frame& frame, const std::string& exceptSid);
    void Broadcast(const std::string& roomKey, const std::string& event, const ChatJson& data,
                   const std::string& exceptSid);
    struct JoinResult {
        int room = -1;
        bool admitted = false;
        ChatJson members = ChatJson::array();
    };
    JoinResult JoinRoom(const std::string& prefix, int requested, Session& session);
    void LeaveRoom(Session& session);
    void Remove(Session& session);
};

class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(ChatServer::Impl& server, tcp::socket socket)
        : mServer(server), mWs(std::move(socket), server.ctx), mHandshakeTimer(server.io) {
        sid = server.serverId + "-" + std::to_string(++server.nextSession);
        mTokens = static_cast<double>(server.options.maxMessagesPerSecond);
        mLastRefill = std::chrono::steady_clock::now();
    }

    void Start() {
        mHandshaking = true;
        mServer.HandshakeStarted();
        mHandshakeTimer.expires_after(std::chrono::seconds(10));
        mHandshakeTimer.async_wait(
            [self = shared_from_this()](const boost::system::error_code& ec) {
                if (!ec) {
                    self->CloseSocket();
                }
            });
        mWs.next_layer().async_handshake(
            [self = shared_from_this()](const boost::system::error_code& ec) {
                self->mHandshakeTimer.cancel();
                if (ec) {
                    return self->End();
                }
                websocket::stream_base::timeout t{};
                t.handshake_timeout = std::chrono::seconds(10);
                t.idle_timeout = std::chrono::seconds(60);
                t.keep_alive_pings = false;
                self->mWs.set_option(t);
                self->mWs.read_message_max(
                    std::max<std::size_t>(64 * 1024, self->mServer.options.maxMessageBytes * 4));
                self->mWs.async_accept([self](const boost::system::error_code& ec2) {
                    self->EndHandshake();
                    if (ec2) {
                        return self->End();
                    }
                    self->mOpen = true;
                    self->mWs.text(true);
                    ChatJson open = ChatJson::object();
                    open["sid"] = self->sid;
                    open["upgrades"] = ChatJson::array();
                    open["pingInterval"] = 25000;
                    open["pingTimeout"] = 20000;
                    open["maxPayload"] = self->mServer.options.maxMessageBytes;
                    self->Send(std::make_shared<const std::string>(
                        EncodeEioPacket(EioKind::Open, *DumpChatJson(open))));
                    self->Read();
                });
            });
    }

    void Send(Frame frame) {
        if (!mOpen || mClosing) {
            return;
        }
        if (mQueue.size() >= 4096) {  // a reader that does not keep up is let go
            return Close();
        }
        mQueue.push_back(std::move(frame));
        if (!mWriting) {
            Write();
        }
    }
    void SendEvent(const std::string& event, const ChatJson& data) {
        if (auto frame = EncodeChatEvent(event, &data)) {
            Send(std::make_shared<const std::string>(std::move(*frame)));
        }
    }

    void Close() {
        if (mClosing || mEnded) {
            return;
        }
        mClosing = true;
        mServer.LeaveRoom(*this);
        if (!mOpen) {
            return End();
        }
        mWs.async_close(
            websocket::close_code::normal,
            [self = shared_from_this()](const boost::system::error_code&) { self->End(); });
    }

    std::string sid;
    std::string identifier;
    std::string name;
    std::string prefix;  // "<app>::<domain>::" of the last join
    std::string roomKey;

  private:
    void Read() {
        mWs.async_read(
            mBuffer, [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                if (ec) {
                    return self->End();
                }
                std::string text = beast::buffers_to_string(self->mBuffer.data());
                self->mBuffer.consume(self->mBuffer.size());
                if (self->mWs.got_text()) {
                    self->OnFrame(text);
                }
                if (!self->mEnded) {
                    self->Read();
                }
            });
    }

    void Write() {
        mWriting = true;
        mWs.async_write(
            net::buffer(*mQueue.front()),
            [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                self->mQueue.pop_front();
                if (ec) {
                    self->mWriting = false;
                    return self->End();
                }
                if (!self->mQueue.empty()) {
                    self->Write();
                } else {
                    self->mWriting = false;
                }
            });
    }

    void EndHandshake() {
        if (mHandshaking) {
            mHandshaking = false;
            mServer.HandshakeEnded();
        }
    }

    void End() {
        if (mEnded) {
            return;
        }
        mEnded = true;
        EndHandshake();
        mOpen = false;
        mServer.LeaveRoom(*this);
        mHandshakeTimer.cancel();
        CloseSocket();
        mServer.Remove(*this);
    }

    void CloseSocket() {
        boost::system::error_code ignored;
        beast::get_lowest_layer(mWs).close(ignored);
    }

    bool TakeToken() {
        const auto now = std::chrono::steady_clock::now();
        const double rate = static_cast<double>(mServer.options.maxMessagesPerSecond);
        mTokens = std::min(
            rate, mTokens + rate * std::chrono::duration<double>(now - mLastRefill).count());
        mLastRefill = now;
        if (mTokens < 1.0) {
            return false;
        }
        mTokens -= 1.0;
        return true;
    }

    void OnFrame(const std::string& text) {
        std::optional<ChatPacket> packet = DecodeChatFrame(text, mServer.Limits());
        if (!packet) {
            return;  // malformed or beyond the limits: dropped
        }
        switch (packet->eio) {
            case EioKind::Ping:
                return Send(std::make_shared<const std::string>(EncodeEioPacket(EioKind::Pong)));
            case EioKind::Close:
                return Close();
            case EioKind::Message:
                break;
            default:
                return;
        }
        if (!packet->sio) {
            return;
        }
        if (*packet->sio == SioKind::Disconnect) {
            return Close();
        }
        if (*packet->sio == SioKind::Connect) {
            ChatJson ok = ChatJson::object();
            ok["sid"] = sid;
            return Send(std::make_shared<const std::string>("40" + *DumpChatJson(ok)));
        }
        if (*packet->sio != SioKind::Event || !packet->json) {
            return;
        }
        std::optional<ChatEvent> event = ParseChatEvent(*packet->json);
        if (!event || !TakeToken()) {
            return;
        }
        if (event->name == "join") {
            OnJoin(event->data);
        } else if (event->name == "moveRoom") {
            OnMove(event->data);
        } else if (event->name == "chat") {
            OnChat(event->data);
        }
    }

    // The room number of a "room" text of up to four digits; 0 for none; -1 when malformed.
    static int RoomNumber(const std::string* text) {
        if (text == nullptr) {
            return 0;
        }
        int room = 0;
        auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), room);
        if (ec != std::errc() || ptr != text->data() + text->size() || text->size() > 4 ||
            room < 1) {
            return -1;
        }
        return room;
    }

    void OnJoin(const ChatJson& data) {
        const std::string* app = StringField(data, "appName");
        const std::string* domain = StringField(data, "domain");
        const std::string* id = StringField(data, "identifier");
        const std::string* who = StringField(data, "name");
        if (app == nullptr || domain == nullptr || id == nullptr || who == nullptr ||
            !IsToken(*app, 32) || !IsToken(*domain, 32) || id->empty() || id->size() > 16 ||
            who->empty() || who->size() > 64) {
            return;
        }
        const int room = RoomNumber(StringField(data, "room"));
        if (room < 0) {
            return;
        }
        identifier = *id;
        name = *who;
        prefix = *app + "::" + *domain + "::";
        EnterRoom(room);
    }

    void OnMove(const ChatJson& data) {
        const int room = RoomNumber(StringField(data, "room"));
        if (prefix.empty() || room <= 0) {
            return;
        }
        EnterRoom(room);
    }

    void EnterRoom(int requested) {
        mServer.LeaveRoom(*this);
        const int maxChannels = mServer.options.maxChannels;
        ChatJson joinAnswer = ChatJson::object();
        if (requested > maxChannels) {
            joinAnswer["room"] = prefix + FourDigits(requested);
            return SendEvent("join", joinAnswer);
        }
        ChatServer::Impl::JoinResult result = mServer.JoinRoom(prefix, requested, *this);
        if (result.room < 0) {  // every channel is full
            joinAnswer["room"] = prefix + FourDigits(maxChannels + 1);
            return SendEvent("join", joinAnswer);
        }
        joinAnswer["room"] = prefix + FourDigits(result.room);
        SendEvent("join", joinAnswer);
        if (!result.admitted) {
            ChatJson self = ChatJson::object();
            self["identifier"] = identifier;
            self["name"] = name;
            result.members.push_back(self);
        }
        ChatJson members = ChatJson::object();
        members["members"] = std::move(result.members);
        SendEvent("members", members);
    }

    void OnChat(const ChatJson& data) {
        if (roomKey.empty()) {
            return;
        }
        const std::string* msg = StringField(data, "msg");
        auto meta = data.find("metadata");
        if (msg == nullptr || meta == data.end() || !meta->is_object()) {
            return;
        }
        ChatJson relay = ChatJson::object();
        relay["identifier"] = identifier;
        relay["name"] = name;
        relay["msg"] = *msg;
        relay["metadata"] = *meta;
        // A system announcement of this game always names its sender; only such a line is
        // marked as one, so that nobody can post anonymous announcements.
        const std::string* type = StringField(*meta, "msgType");
        if (type != nullptr && *type == "system" && msg->find(name) != std::string::npos) {
            relay["system"] = true;
        }
        mServer.Broadcast(roomKey, "chat", relay, sid);
        SendEvent("echoRecv", relay);
    }

    ChatServer::Impl& mServer;
    Stream mWs;
    net::steady_timer mHandshakeTimer;  // the TLS handshake's time limit
    beast::flat_buffer mBuffer;
    std::deque<Frame> mQueue;
    bool mOpen = false;
    bool mWriting = false;
    bool mClosing = false;
    bool mEnded = false;
    bool mHandshaking = false;
    double mTokens = 0;
    std::chrono::steady_clock::time_point mLastRefill;
};

void ChatServer::Impl::Accept() {
    acceptor.async_accept([this](const boost::system::error_code& ec, tcp::socket socket) {
        if (ec) {
            if (ec != net::error::operation_aborted && !stopping) {
                Accept();
            }
            return;
        }
        if (static_cast<int>(sessions.size()) >= options.maxConnections) {
            boost::system::error_code ignored;
            socket.close(ignored);
        } else {
            auto session = std::make_shared<Session>(*this, std::move(socket));
            sessions.emplace(session.get(), session);
            session->Start();
        }
        Accept();
    });
}

void ChatServer::Impl::Remove(Session& session) {
    // Keep the session alive until its last handler has returned.
    net::post(io, [this, ptr = &session] {
        sessions.erase(ptr);
        NoteFreed();
    });
}

void ChatServer::Impl::NoteFreed() {
    ++freedSinceTrim;
    if (handshaking > 0 || stopping) {
        return;
    }
    if (freedSinceTrim >= 32) {
        return TrimHeap();
    }
    if (!trimArmed) {
        trimArmed = true;
        trimTimer.expires_after(std::chrono::seconds(1));
        trimTimer.async_wait([this](const boost::system::error_code& ec) {
            trimArmed = false;
            if (!ec && !stopping && freedSinceTrim > 0) {
                TrimHeap();
            }
        });
    }
}

void ChatServer::Impl::TrimHeap() {
    freedSinceTrim = 0;
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void ChatServer::Impl::Deliver(const std::string& roomKey, const Frame& frame,
                               const std::string& exceptSid) {
    auto it = rooms.find(roomKey);
    if (it == rooms.end()) {
        return;
    }
    const std::vector<Session*> members = it->second;
    for (Session* member : members) {
        if (member->sid != exceptSid) {
            member->Send(frame);
        }
    }
}

void ChatServer::Impl::Broadcast(const std::string& roomKey, const std::string& event,
                                 const ChatJson& data, const std::string& exceptSid) {
    std::optional<std::string> text = EncodeChatEvent(event, &data);
    if (!text) {
        return;
    }
    auto frame = std::make_shared<const std::string>(std::move(*text));
    Deliver(roomKey, frame, exceptSid);
    if (redis) {
        ChatJson envelope = ChatJson::object();
        envelope["o"] = serverId;
        envelope["r"] = roomKey;
        envelope["x"] = exceptSid;
        envelope["f"] = *frame;
        const std::string body = *DumpChatJson(envelope);
        const std::string channel = keyPrefix + ":relay:" + roomKey;
        RedisReply reply(
            static_cast<redisReply*>(redisCommand(redis.get(), "PUBLISH %b %b", channel.data(),
                                                  channel.size(), body.data(), body.size())));
        if (!reply) {
            std::fprintf(stderr, "chat-server: redis publish failed: %s\n", redis->errstr);
        }
    }
}

ChatServer::Impl::JoinResult ChatServer::Impl::JoinRoom(const std::string& prefix, int requested,
                                                        Session& session) {
    JoinResult result;
    const int maxMembers = options.maxMembers;
    if (redis) {
        ChatJson member = ChatJson::object();
        member["sid"] = session.sid;
        member["identifier"] = session.identifier;
        member["name"] = session.name;
        const std::string memberText = *DumpChatJson(member);
        const std::string roomsPrefix = keyPrefix + ":room:" + prefix;
        const std::string req = std::to_string(requested);
        const std::string maxCh = std::to_string(options.maxChannels);
        const std::string maxMem = std::to_string(maxMembers);
        const char* argv[] = {
            "EVAL",         kJoinScript,       "0", roomsPrefix.c_str(), req.c_str(), maxCh.c_str(),
            maxMem.c_str(), memberText.c_str()};
        const std::size_t lens[] = {4,
                                    std::strlen(kJoinScript),
                                    1,
                                    roomsPrefix.size(),
                                    req.size(),
                                    maxCh.size(),
                                    maxMem.size(),
                                    memberText.size()};
        RedisReply reply(static_cast<redisReply*>(redisCommandArgv(redis.get(), 8, argv, lens)));
        if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements != 3) {
            std::fprintf(stderr, "chat-server: redis join failed: %s\n",
                         reply && reply->type == REDIS_REPLY_ERROR ? reply->str : redis->errstr);
            return result;
        }
        result.room = static_cast<int>(reply->element[0]->integer);
        result.admitted = reply->element[1]->integer == 1;
        const redisReply* list = reply->element[2];
        for (std::size_t i = 0; i < list->elements; ++i) {
            ChatJson entry = ChatJson::parse(
                std::string_view(list->element[i]->str, list->element[i]->len), nullptr, false);
            if (entry.is_object()) {
                ChatJson shown = ChatJson::object();
                shown["identifier"] = entry.value("identifier", "");
                shown["name"] = entry.value("name", "");
                result.members.push_back(std::move(shown));
            }
        }
    } else {
        int room = requested;
        if (room == 0) {
            for (int i = 1; i <= options.maxChannels; ++i) {
                auto it = rooms.find(prefix + FourDigits(i));
                if (it == rooms.end() || static_cast<int>(it->second.size()) < maxMembers) {
                    room = i;
                    break;
                }
            }
            if (room == 0) {
                return result;
            }
        }
        result.room = room;
        std::vector<Session*>& members = rooms[prefix + FourDigits(room)];
        result.admitted = static_cast<int>(members.size()) < maxMembers;
        if (result.admitted) {
            members.push_back(&session);
        }
        for (Session* m : members) {
            ChatJson shown = ChatJson::object();
            shown["identifier"] = m->identifier;
            shown["name"] = m->name;
            result.members.push_back(std::move(shown));
        }
        if (result.admitted) {
            session.roomKey = prefix + FourDigits(room);
        }
        return result;
    }
    if (result.admitted) {
        session.roomKey = prefix + FourDigits(result.room);
        rooms[session.roomKey].push_back(&session);
    }
    return result;
}

void ChatServer::Impl::LeaveRoom(Session& session) {
    if (session.roomKey.empty()) {
        return;
    }
    const std::string key = session.roomKey;
    session.roomKey.clear();
    auto it = rooms.find(key);
    if (it != rooms.end()) {
        std::erase(it->second, &session);
        if (it->second.empty()) {
            rooms.erase(it);
        }
    }
    if (redis) {
        ChatJson member = ChatJson::object();
        member["sid"] = session.sid;
        member["identifier"] = session.identifier;
        member["name"] = session.name;
        const std::string memberText = *DumpChatJson(member);
        const std::string setKey = keyPrefix + ":room:" + key;
        RedisReply reply(static_cast<redisReply*>(
            redisCommand(redis.get(), "SREM %b %b", setKey.data(), setKey.size(), memberText.data(),
                         memberText.size())));
    }
    ChatJson left = ChatJson::object();
    left["identifier"] = session.identifier;
    left["name"] = session.name;
    Broadcast(key, "left", left, session.sid);
}

bool ChatServer::Impl::StartRedis(std::string& error) {
    std::string host;
    int port = 0;
    if (!ParseRedisUrl(options.redisUrl, host, port)) {
        error = "bad redis URL (redis://host:port): " + options.redisUrl;
        return false;
    }
    const timeval timeout{5, 0};
    redis.reset(redisConnectWithTimeout(host.c_str(), port, timeout));
    subscriber.reset(redisConnectWithTimeout(host.c_str(), port, timeout));
    if (!redis || redis->err || !subscriber || subscriber->err) {
        error = "cannot connect to redis at " + host + ":" + std::to_string(port);
        redis.reset();
        subscriber.reset();
        return false;
    }
    const std::string pattern = keyPrefix + ":relay:*";
    RedisReply reply(static_cast<redisReply*>(
        redisCommand(subscriber.get(), "PSUBSCRIBE %b", pattern.data(), pattern.size())));
    if (!reply) {
        error = "redis subscribe failed";
        return false;
    }
    subscriberThread = std::thread([this] { SubscriberLoop(); });
    return true;
}

void ChatServer::Impl::SubscriberLoop() {
    for (;;) {
        void* raw = nullptr;
        if (redisGetReply(subscriber.get(), &raw) != REDIS_OK || raw == nullptr) {
            return;
        }
        RedisReply reply(static_cast<redisReply*>(raw));
        // ["pmessage", pattern, channel, body]
        if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 4) {
            continue;
        }
        const redisReply* body = reply->element[3];
        ChatJson envelope = ChatJson::parse(std::string_view(body->str, body->len), nullptr, false);
        if (!envelope.is_object() || envelope.value("o", "") == serverId) {
            continue;
        }
        const std::string* room = StringField(envelope, "r");
        const std::string* frame = StringField(envelope, "f");
        const std::string* except = StringField(envelope, "x");
        if (room == nullptr || frame == nullptr || except == nullptr) {
            continue;
        }
        net::post(io, [this, r = *room, f = std::make_shared<const std::string>(*frame),
                       x = *except] { Deliver(r, f, x); });
    }
}

void ChatServer::Impl::StopRedis() {
    if (subscriber) {
        ::shutdown(subscriber->fd, SHUT_RDWR);
    }
    if (subscriberThread.joinable()) {
        subscriberThread.join();
    }
    subscriber.reset();
    redis.reset();
}

ChatServer::ChatServer(ServerOptions options) : mImpl(std::make_unique<Impl>(std::move(options))) {}

ChatServer::~ChatServer() {
    mImpl->StopRedis();
}

bool ChatServer::Start(std::string& error) {
    Impl& impl = *mImpl;
    boost::system::error_code ec;
    impl.ctx.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                         ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                         ssl::context::no_tlsv1_1);
    // Idle connections give their TLS buffers back: most chat connections are idle most of the
    // time.
    SSL_CTX_ctrl(impl.ctx.native_handle(), SSL_CTRL_MODE, SSL_MODE_RELEASE_BUFFERS, nullptr);
    impl.ctx.use_certificate_chain_file(impl.options.certFile, ec);
    if (ec) {
        error = "cannot use the certificate " + impl.options.certFile + ": " + ec.message();
        return false;
    }
    impl.ctx.use_private_key_file(impl.options.keyFile, ssl::context::pem, ec);
    if (ec) {
        error = "cannot use the key " + impl.options.keyFile + ": " + ec.message();
        return false;
    }
    const net::ip::address address = net::ip::make_address(impl.options.listenAddress, ec);
    if (ec) {
        error = "bad listen address " + impl.options.listenAddress;
        return false;
    }
    const tcp::endpoint endpoint(address, impl.options.listenPort);
    impl.acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        impl.acceptor.set_option(net::socket_base::reuse_address(true), ec);
        impl.acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        impl.acceptor.listen(net::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        error = "cannot listen on " + impl.options.listenAddress + ":" +
                std::to_string(impl.options.listenPort) + ": " + ec.message();
        return false;
    }
    if (!impl.options.redisUrl.empty() && !impl.StartRedis(error)) {
        return false;
    }
    impl.Accept();
    return true;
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
    mImpl->io.run();
}

void ChatServer::Stop() {
    Impl* impl = mImpl.get();
    net::post(impl->io, [impl] {
        if (impl->stopping) {
            return;
        }
        impl->stopping = true;
        impl->trimTimer.cancel();
        boost::system::error_code ignored;
        impl->acceptor.close(ignored);
        if (impl->signals) {
            impl->signals->cancel(ignored);
        }
        std::vector<std::shared_ptr<Session>> all;
        for (auto& [ptr, session] : impl->sessions) {
            all.push_back(session);
        }
        for (auto& session : all) {
            session->Close();
        }
        // Closing handshakes get a short moment; then the loop ends.
        auto timer = std::make_shared<net::steady_timer>(impl->io, std::chrono::milliseconds(500));
        timer->async_wait([impl, timer](const boost::system::error_code&) { impl->io.stop(); });
    });
}

}  // namespace pallamore::chatserver
