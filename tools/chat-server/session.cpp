// One client connection on a worker thread: the TLS websocket, the chat's frames, the limits of
// one connection (time-outs, rates, the write queue), and the worker that holds them.
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <charconv>
#include <deque>

#include "online/chat/chat_codec.hpp"
#include "tools/chat-server/chat_rules.hpp"
#include "tools/chat-server/server_parts.hpp"
#include "tools/chat-server/tls_socket_stream.hpp"
#include "tools/chat-server/token_bucket.hpp"

namespace pallamore::chatserver {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// The room number of a "room" text of up to four digits; 0 for none; -1 when malformed.
int RoomNumber(const std::string* text) {
    if (text == nullptr) {
        return 0;
    }
    int room = 0;
    auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), room);
    if (ec != std::errc() || ptr != text->data() + text->size() || text->size() > 4 || room < 1) {
        return -1;
    }
    return room;
}

constexpr int kSendBufferBytes = 64 * 1024;

Frame MakeFrame(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

}  // namespace

class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(Worker& worker, ConnectionId id, tcp::socket socket, std::string sid)
        : mWorker(worker),
          mHub(worker.GetHub()),
          mOptions(mHub.Options()),
          mId(id),
          mSid(std::move(sid)),
          mWs(std::move(socket), mHub.Tls()),
          mDeadline(worker.Io()),
          mPause(worker.Io()),
          mFrames(mOptions.frameRate),
          mPings(mOptions.pingRate),
          mJoins(mOptions.joinRate),
          mLines(mOptions.chatRate),
          mAnnouncements(mOptions.announcementRate) {}

    ConnectionId Id() const { return mId; }
    const std::string& Room() const { return mRoom; }
    bool Ended() const { return mEnded; }

    void Start() {
        mHandshaking = true;
        ++mHub.handshaking;
        // One deadline for the TLS handshake and the websocket upgrade together.
        mDeadline.expires_after(std::chrono::seconds(mOptions.handshakeTimeoutSeconds));
        mDeadline.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
            if (!ec && self->mHandshaking) {
                self->CloseSocket();
            }
        });
        mWs.next_layer().async_handshake(
            [self = shared_from_this()](const boost::system::error_code& ec) {
                if (ec) {
                    return self->End();
                }
                self->Upgrade();
            });
    }

    void Send(const Frame& frame) {
        if (!mOpen || mClosing) {
            return;
        }
        // A reader that does not keep up is let go before its queue grows past the cap: at
        // once, since no goodbye would get through to it either.
        if (mQueuedBytes + frame->size() > mOptions.maxQueueBytes) {
            mClosing = true;
            CloseSocket();  // the write under way fails, and the session ends with it
            return;
        }
        mQueuedBytes += frame->size();
        mQueue.push_back(frame);
        if (!mWriting) {
            Write();
        }
    }

    void Close() {
        if (mClosing || mEnded) {
            return;
        }
        mClosing = true;
        if (!mOpen) {
            return End();
        }
        mWs.async_close(
            websocket::close_code::normal,
            [self = shared_from_this()](const boost::system::error_code&) { self->End(); });
    }

    // Asks the client for a pong: it answers at once when it is still there.
    void Probe() {
        mProbing = true;
        Send(MakeFrame(EncodeEioPacket(EioKind::Ping)));
    }

    void Place(const std::string& room, const MemberIdentity& who) {
        mRoom = room;
        mIdentity = who;
    }

  private:
    void Upgrade() {
        websocket::stream_base::timeout t{};
        t.handshake_timeout = std::chrono::seconds(mOptions.handshakeTimeoutSeconds);
        t.idle_timeout = std::chrono::seconds(mOptions.idleTimeoutSeconds);
        t.keep_alive_pings = false;
        mWs.set_option(t);
        mWs.read_message_max(std::max<std::size_t>(64 * 1024, mOptions.maxMessageBytes * 4));
        // Websocket pings and pongs take from the same budget as every other frame.
        mWs.control_callback([weak = weak_from_this()](websocket::frame_type, beast::string_view) {
            if (auto self = weak.lock(); self && !self->mFrames.Take()) {
                net::post(self->mWorker.Io(), [self] { self->Close(); });
            }
        });
        mWs.async_accept([self = shared_from_this()](const boost::system::error_code& ec) {
            self->EndHandshake();
            if (ec) {
                return self->End();
            }
            self->mOpen = true;
            self->mWs.text(true);
            ChatJson open = ChatJson::object();
            open["sid"] = self->mSid;
            open["upgrades"] = ChatJson::array();
            open["pingInterval"] = 25000;
            open["pingTimeout"] = 20000;
            open["maxPayload"] = self->mOptions.maxMessageBytes;
            self->Send(MakeFrame(EncodeEioPacket(EioKind::Open, *DumpChatJson(open))));
            self->NextRead();
        });
    }

    // Every frame read takes from the connection's frame budget; when it is spent the
    // connection is not read until it refills, so a flood costs the server nothing but waiting.
    void NextRead() {
        if (mEnded || mClosing) {
            return;
        }
        const auto wait = mFrames.Wait();
        if (wait == Clock::duration::zero()) {
            mFrames.Take();
            return Read();
        }
        mPause.expires_after(wait);
        mPause.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
            if (!ec) {
                self->NextRead();
            }
        });
    }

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
                self->NextRead();
            });
    }

    void Write() {
        mWriting = true;
        mWs.async_write(
            net::buffer(*mQueue.front()),
            [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                self->mQueuedBytes -= self->mQueue.front()->size();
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
            mDeadline.cancel();
            --mHub.handshaking;
            ++mHub.freed;
        }
    }

    void End() {
        if (mEnded) {
            return;
        }
        mEnded = true;
        EndHandshake();
        mOpen = false;
        mDeadline.cancel();
        mPause.cancel();
        CloseSocket();
        ++mHub.freed;
        mWorker.Ended(*this);
    }

    void CloseSocket() {
        boost::system::error_code ignored;
        beast::get_lowest_layer(mWs).close(ignored);
    }

    void OnFrame(const std::string& text) {
        // Nothing a connection sends after it ended reaches the rooms.
        if (mEnded || mClosing) {
            return;
        }
        std::optional<ChatPacket> packet =
            DecodeChatFrame(text, ChatFrameLimits{mOptions.maxMessageBytes, 16});
        if (!packet) {
            return;  // malformed or beyond the limits: dropped
        }
        switch (packet->eio) {
            case EioKind::Ping:
                if (mPings.Take()) {
                    Send(MakeFrame(EncodeEioPacket(EioKind::Pong)));
                }
                return;
            case EioKind::Pong:
                if (std::exchange(mProbing, false)) {
                    mHub.TellAnswered(mId);
                }
                return;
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
            if (mJoins.Take()) {
                ChatJson ok = ChatJson::object();
                ok["sid"] = mSid;
                Send(MakeFrame("40" + *DumpChatJson(ok)));
            }
            return;
        }
        if (*packet->sio != SioKind::Event || !packet->json) {
            return;
        }
        std::optional<ChatEvent> event = ParseChatEvent(*packet->json);
        if (!event) {
            return;
        }
        if (event->name == "join") {
            OnJoin(event->data);
        } else if (event->name == "moveRoom") {
            const int room = RoomNumber(StringField(event->data, "room"));
            if (room > 0 && mJoins.Take()) {
                mHub.AskMove(mId, room);
            }
        } else if (event->name == "chat") {
            OnChat(event->data);
        }
    }

    void OnJoin(const ChatJson& data) {
        const std::string* app = StringField(data, "appName");
        const std::string* domain = StringField(data, "domain");
        const std::string* id = StringField(data, "identifier");
        const std::string* who = StringField(data, "name");
        if (app == nullptr || domain == nullptr || id == nullptr || who == nullptr ||
            !IsRoomToken(*app) || !IsRoomToken(*domain) || !IsChatIdentifier(*id) ||
            !IsChatName(*who)) {
            return;
        }
        const int room = RoomNumber(StringField(data, "room"));
        if (room < 0 || !mJoins.Take()) {
            return;
        }
        mHub.AskJoin(mId, *app + "::" + *domain + "::", room, MemberIdentity{*id, *who});
    }

    void OnChat(const ChatJson& data) {
        if (mRoom.empty()) {
            return;
        }
        const std::string* msg = StringField(data, "msg");
        auto meta = data.find("metadata");
        if (msg == nullptr || meta == data.end() || !meta->is_object()) {
            return;
        }
        const std::string line = OneLine(*msg);
        // An announcement is one of the game's own forms naming its sender, within its own
        // budget; any other line, whatever it calls itself, is the sender's own line.
        const bool asSystem = RequestedType(*meta) == "system";
        const bool announcement =
            asSystem && mHub.Forms().Matches(line, mIdentity.name) && mAnnouncements.Take();
        if (!announcement && !mLines.Take()) {
            return;
        }
        std::optional<ChatJson> metadata = RelayMetadata(*meta, announcement ? "system" : "user");
        if (!metadata) {
            return;
        }
        const std::string msgId = (*metadata)["msgId"].get<std::string>();
        ChatJson relay = ChatJson::object();
        relay["identifier"] = mIdentity.identifier;
        relay["name"] = mIdentity.name;
        relay["msg"] = line;
        relay["metadata"] = std::move(*metadata);
        if (announcement) {
            relay["system"] = true;
        }
        // The game's announcements all carry msgId "0" and are never sent again: only its user
        // lines are told apart by their msgId.
        std::string repeatKey;
        if (!asSystem) {
            repeatKey = mIdentity.identifier + ":" + msgId + ":" + mIdentity.name;
        }
        mHub.AskLine(mId, std::move(repeatKey), std::move(relay));
    }

    Worker& mWorker;
    Hub& mHub;
    const ServerOptions& mOptions;
    ConnectionId mId;
    std::string mSid;
    websocket::stream<TlsSocketStream> mWs;
    net::steady_timer mDeadline;  // the handshake's
    net::steady_timer mPause;     // waiting for the frame budget
    beast::flat_buffer mBuffer;
    std::deque<Frame> mQueue;
    std::size_t mQueuedBytes = 0;
    TokenBucket mFrames;
    TokenBucket mPings;
    TokenBucket mJoins;
    TokenBucket mLines;
    TokenBucket mAnnouncements;
    std::string mRoom;  // as the main loop placed it
    MemberIdentity mIdentity;
    bool mOpen = false;
    bool mWriting = false;
    bool mClosing = false;
    bool mEnded = false;
    bool mHandshaking = false;
    bool mProbing = false;
};

// ---- Worker ---------------------------------------------------------------------------------

Worker::Worker(Hub& hub, int index) : mHub(hub), mIndex(index), mGuard(mIo.get_executor()) {}

Worker::~Worker() {
    StopThread();
}

void Worker::StartThread() {
    mThread = std::thread([this] { mIo.run(); });
}

void Worker::StopThread() {
    mGuard.reset();
    mIo.stop();
    if (mThread.joinable()) {
        mThread.join();
    }
}

void Worker::Open(ConnectionId id, tcp::socket socket, std::string sid) {
    // What a connection has on its way out is bounded twice: its write queue, and a fixed
    // socket send buffer (the system's own would grow to megabytes for a reader that stalls).
    boost::system::error_code ignored;
    socket.set_option(net::socket_base::send_buffer_size(kSendBufferBytes), ignored);
    socket.set_option(tcp::no_delay(true), ignored);
    auto session = std::make_shared<Session>(*this, id, std::move(socket), std::move(sid));
    mSessions.emplace(id, session);
    session->Start();
}

void Worker::Deliver(const std::string& room, const Frame& frame, ConnectionId except) {
    auto it = mRooms.find(room);
    if (it == mRooms.end()) {
        return;
    }
    // A copy: a member whose queue overflows ends while the room is walked.
    const std::vector<Session*> members = it->second;
    for (Session* member : members) {
        if (member->Id() != except) {
            member->Send(frame);
        }
    }
}

void Worker::Placed(ConnectionId id, const std::string& room, const MemberIdentity& who,
                    const std::vector<Frame>& frames) {
    auto it = mSessions.find(id);
    if (it == mSessions.end() || it->second->Ended()) {
        // Ended meanwhile (it stays in the map until its last handler has returned): the main
        // loop hears of it and takes it out of the room; it must not be put in one here.
        return;
    }
    Session& session = *it->second;
    Unlist(session);
    session.Place(room, who);
    if (!room.empty()) {
        mRooms[room].push_back(&session);
    }
    for (const Frame& frame : frames) {
        session.Send(frame);
    }
}

void Worker::SendTo(ConnectionId id, const Frame& frame) {
    if (auto it = mSessions.find(id); it != mSessions.end()) {
        it->second->Send(frame);
    }
}

void Worker::Probe(ConnectionId id) {
    if (auto it = mSessions.find(id); it != mSessions.end()) {
        it->second->Probe();
    }
}

void Worker::CloseConnection(ConnectionId id) {
    if (auto it = mSessions.find(id); it != mSessions.end()) {
        it->second->Close();
    }
}

void Worker::CloseAll() {
    std::vector<std::shared_ptr<Session>> all;
    for (auto& [id, session] : mSessions) {
        all.push_back(session);
    }
    for (auto& session : all) {
        session->Close();
    }
}

void Worker::Unlist(Session& session) {
    auto it = mRooms.find(session.Room());
    if (it != mRooms.end()) {
        std::erase(it->second, &session);
        if (it->second.empty()) {
            mRooms.erase(it);
        }
    }
}

void Worker::Ended(Session& session) {
    Unlist(session);
    session.Place("", {});
    const ConnectionId id = session.Id();
    // The session stays alive until its last handler has returned.
    net::post(mIo, [this, id] { mSessions.erase(id); });
    mHub.TellEnded(id);
}

}  // namespace pallamore::chatserver
