/*
 * Drives a chat server from a test over loopback, as a TLS websocket client, as a TCP connection
 * that stays mute, or as the owner of the server process. A client has no thread of its own: its
 * handlers run inside the calls that run its io_context, so frames arrive and queued writes go out
 * only while a test waits on it or pumps it. Open comes first, since it creates the stream that
 * reads and writes use. Received frames and the events parsed from them pile up in arrival order,
 * and the queries look through those lists.
 */
#include "tests/tools/chat_server/server_fixture.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <fstream>
#include <sstream>
#include <thread>

#include "online/chat/chat_codec.hpp"

namespace pallamore::servertest {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// ---- ChatClient -----------------------------------------------------------------------------

struct ChatClient::Impl {
    Impl(int p, Options o) : port(p), options(o) {
        ctx.load_verify_file(chattest::TestPki::Get().caCert.string());
        // Without verify_peer the client would accept any certificate; with it the server's must
        // chain to the test CA loaded above.
        ctx.set_verify_mode(ssl::verify_peer);
    }

    // Runs the loop in slices of at most 5 ms and tests `done` between them. With a zero timeout
    // no handler runs and the result is just the condition as it stands.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        const auto end = Clock::now() + timeout;
        while (!done() && Clock::now() < end) {
            // A context that ran out of work stays stopped, and run_for would return at once until
            // it is restarted.
            io.restart();
            io.run_for(std::chrono::milliseconds(5));
        }
        // Asked once more, so that a condition met during the last slice still counts.
        return done();
    }

    // Keeps one read outstanding: the handler stores the frame and calls Read again. `reading` is
    // looked at only here, so clearing it lets a read already started finish.
    void Read() {
        if (!reading || closed) {
            return;
        }
        ws->async_read(buffer, [this](const boost::system::error_code& ec, std::size_t) {
            // Any read error ends the chain, an orderly close by the server included.
            if (ec) {
                closed = true;
                return;
            }
            std::string text = beast::buffers_to_string(buffer.data());
            // async_read appends to the buffer, so without this the next frame would start with
            // the text of this one.
            buffer.consume(buffer.size());
            // The ping is recorded in `frames` like any other frame, answered or not.
            if (text == "2" && options.answerPings) {
                Write("3");
            }
            // A frame that does not decode, or is no event, is kept in `frames` alone and does not
            // end the reading.
            auto packet = DecodeChatFrame(text, ChatFrameLimits{});
            if (packet && packet->json && packet->sio == SioKind::Event) {
                if (auto event = ParseChatEvent(*packet->json)) {
                    events.push_back(std::move(*event));
                }
            }
            frames.push_back(std::move(text));
            Read();
        });
    }

    // The stream allows one async_write at a time, so frames queue here. Three calls before the
    // first write completes give one write under way and two frames waiting.
    void Write(std::string frame) {
        outbox.push_back(std::move(frame));
        if (!writing) {
            WriteNext();
        }
    }

    void WriteNext() {
        if (outbox.empty() || closed) {
            // Clearing the flag lets the next Write start a new chain; left set, later frames
            // would queue and never go out.
            writing = false;
            return;
        }
        writing = true;
        // The buffer only points into the string, so the frame must stay at the front until the
        // handler runs. Appending to a deque does not move its elements, so Write may add frames
        // meanwhile.
        ws->async_write(net::buffer(outbox.front()),
                        [this](const boost::system::error_code& ec, std::size_t) {
                            // Taken off only once the write has completed, which is why an empty
                            // outbox tells Flush that everything is out.
                            outbox.pop_front();
                            if (ec) {
                                writing = false;
                                return;
                            }
                            WriteNext();
                        });
    }

    int port;
    Options options;
    // io and ctx stand before ws because members are destroyed in reverse order and the stream
    // must go before what it runs on.
    net::io_context io;
    ssl::context ctx{ssl::context::tls_client};
    std::unique_ptr<websocket::stream<beast::ssl_stream<tcp::socket>>> ws;
    beast::flat_buffer buffer;
    std::vector<std::string> frames;
    std::vector<ChatEvent> events;  // the event frames among them
    std::deque<std::string> outbox;
    bool writing = false;
    bool reading = false;
    // Set by a read error, a failed or timed out handshake, or Abort; nothing sets it back.
    bool closed = false;
};

ChatClient::ChatClient(int port, Options options) : mImpl(std::make_unique<Impl>(port, options)) {}

// Closing the socket cancels the outstanding read and write. The poll then delivers their handlers
// while the Impl they point to still exists.
ChatClient::~ChatClient() {
    if (mImpl->ws) {
        boost::system::error_code ignored;
        beast::get_lowest_layer(*mImpl->ws).close(ignored);
        mImpl->io.restart();
        mImpl->io.poll();
    }
}

bool ChatClient::Open(std::chrono::milliseconds timeout) {
    Impl& c = *mImpl;
    c.ws = std::make_unique<websocket::stream<beast::ssl_stream<tcp::socket>>>(c.io, c.ctx);
    tcp::socket& socket = beast::get_lowest_layer(*c.ws);
    boost::system::error_code ec;
    socket.open(tcp::v4(), ec);
    // Set before connecting, because TCP settles its window scaling during the connection
    // handshake.
    if (c.options.receiveBuffer > 0) {
        socket.set_option(net::socket_base::receive_buffer_size(c.options.receiveBuffer), ec);
    }
    socket.connect(
        tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(c.port)), ec);
    if (ec) {
        return false;
    }
    SSL_set1_host(c.ws->next_layer().native_handle(), "127.0.0.1");
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(c.ws->next_layer().native_handle()), "127.0.0.1");
    int step = 0;  // 1 TLS done, 2 websocket done, -1 failed
    c.ws->next_layer().async_handshake(
        ssl::stream_base::client, [&](const boost::system::error_code& e) {
            if (e) {
                step = -1;
                return;
            }
            // The query asks for Engine.IO protocol 4 directly over a websocket, with no long
            // polling first.
            c.ws->async_handshake("127.0.0.1", "/socket.io/?EIO=4&transport=websocket",
                                  [&](const boost::system::error_code& e2) { step = e2 ? -1 : 2; });
        });
    // `step` leaves 0 when the websocket handshake ends or either handshake fails, so a 0 after
    // the wait means the time ran out.
    if (!c.RunUntil([&] { return step != 0; }, timeout) || step < 0) {
        c.closed = true;
        return false;
    }
    c.ws->text(true);
    c.reading = true;
    c.Read();
    // The first frame must be the Engine.IO open packet, type 0 followed by a JSON object. This
    // wait gets the full timeout again, so with 20 s the two waits can take 40 s together.
    return c.RunUntil([&] { return !c.frames.empty() || c.closed; }, timeout) &&
           !c.frames.empty() && c.frames.front().starts_with("0{");
}

// Queues the frame and gives the loop one turn without waiting. A frame the socket cannot take yet
// stays queued until a later call runs the loop.
void ChatClient::Send(const std::string& frame) {
    mImpl->Write(frame);
    Pump();
}

void ChatClient::Emit(const std::string& event, const ChatJson& data) {
    // When the encoder yields no frame, nothing is sent.
    if (auto frame = EncodeChatEvent(event, &data)) {
        Send(*frame);
    }
}

void ChatClient::Pump() {
    mImpl->io.restart();
    mImpl->io.poll();
}

bool ChatClient::Flush() {
    // A close also ends this wait with true; false means the 10 s ran out.
    return mImpl->RunUntil([this] { return mImpl->outbox.empty() || mImpl->closed; }, 10s);
}

void ChatClient::StopReading() {
    // Once the pending read has ended, pings go unanswered and a close by the server goes
    // unnoticed, since both are seen by Read.
    mImpl->reading = false;
}

bool ChatClient::Closed() const {
    return mImpl->closed;
}

void ChatClient::Abort() {
    if (!mImpl->ws) {
        return;
    }
    tcp::socket& socket = beast::get_lowest_layer(*mImpl->ws);
    boost::system::error_code ignored;
    // Lingering for zero seconds makes close send a reset instead of the usual FIN.
    socket.set_option(net::socket_base::linger(true, 0), ignored);
    socket.close(ignored);
    mImpl->closed = true;
    Pump();
}

const std::vector<std::string>& ChatClient::Frames() const {
    return mImpl->frames;
}

std::vector<ChatJson> ChatClient::Events(const std::string& name) const {
    std::vector<ChatJson> out;
    for (const ChatEvent& event : mImpl->events) {
        if (event.name == name) {
            out.push_back(event.data);
        }
    }
    return out;
}

int ChatClient::Count(const std::string& name) const {
    return static_cast<int>(std::count_if(mImpl->events.begin(), mImpl->events.end(),
                                          [&](const ChatEvent& e) { return e.name == name; }));
}

bool ChatClient::Until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return mImpl->RunUntil(condition, timeout);
}

void ChatClient::AskJoin(const std::string& id, const std::string& name, int room) {
    ChatJson data = ChatJson::object();
    data["appName"] = "pallamore";
    data["domain"] = "korea";
    if (room != 0) {
        char digits[16];
        // Rooms go out as text of at least four digits: 7 becomes "0007". Room 0 leaves the field
        // out.
        std::snprintf(digits, sizeof digits, "%04d", room);
        data["room"] = digits;
    }
    data["identifier"] = id;
    data["name"] = name;
    Emit("join", data);
}

std::optional<std::vector<std::string>> ChatClient::Join(const std::string& id,
                                                         const std::string& name, int room,
                                                         std::chrono::milliseconds timeout) {
    // Counted before asking, so that a list from an earlier join is not taken for the answer: with
    // one already there, the wait is for a second.
    const int before = Count("members");
    AskJoin(id, name, room);
    // A closed connection ends the wait too, so the count is compared again to tell it from an
    // answer.
    if (!Until([&] { return Count("members") > before || Closed(); }, timeout) ||
        Count("members") == before) {
        return std::nullopt;
    }
    return MemberNames(Events("members").back());
}

std::string ChatClient::JoinedRoom() const {
    auto joins = Events("join");
    return joins.empty() ? std::string() : joins.back().value("room", "");
}

void ChatClient::Say(const std::string& msg, const std::string& msgId, const std::string& type) {
    ChatJson data = ChatJson::object();
    data["msg"] = msg;
    data["metadata"] = {{"userGrade", "1"}, {"msgType", type}, {"msgId", msgId}, {"nickname", "0"}};
    Emit("chat", data);
}

std::vector<std::string> MemberNames(const ChatJson& members) {
    std::vector<std::string> names;
    // Anything but an object with a "members" array gives an empty list, the same as an empty
    // room.
    if (members.is_object() && members.contains("members") && members["members"].is_array()) {
        for (const auto& m : members["members"]) {
            names.push_back(m.value("name", ""));
        }
    }
    return names;
}

bool UntilAll(const std::vector<ChatClient*>& clients, const std::function<bool()>& condition,
              std::chrono::milliseconds timeout) {
    // Until runs a single client's loop, which leaves the others deaf to pings and messages; here
    // every client gets a turn in each step.
    return chattest::WaitFor(condition, timeout, [&clients] {
        for (ChatClient* c : clients) {
            c->Pump();
        }
    });
}

// ---- SilentConnection -----------------------------------------------------------------------

SilentConnection::SilentConnection(int port) {
    mFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (mFd >= 0 && ::connect(mFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(mFd);
        mFd = -1;
    }
}

SilentConnection::~SilentConnection() {
    if (mFd >= 0) {
        ::close(mFd);
    }
}

bool SilentConnection::Closed() {
    // A connection that was never made counts as closed.
    if (mFd < 0) {
        return true;
    }
    pollfd p{mFd, POLLIN, 0};
    // Nothing to read and no error means the connection is still open.
    if (::poll(&p, 1, 0) <= 0) {
        return false;
    }
    char byte = 0;
    const ssize_t n = ::recv(mFd, &byte, 1, MSG_DONTWAIT);
    // Zero bytes is an orderly end and an error such as a reset is a close as well. A byte of data
    // means open; it is consumed, so data ahead of a close delays the answer by one call per byte.
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// ---- LoggedServer ---------------------------------------------------------------------------

namespace {

// Makes one shell word. A quote inside closes the string, adds an escaped quote and reopens it:
// it's becomes 'it'\''s'.
std::string Quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

}  // namespace

LoggedServer::LoggedServer(const std::vector<std::string>& args, int descriptorLimit) {
    char tmpl[] = "/tmp/pallamore-chat-log-XXXXXX";
    // mkstemp creates the file and fills in the name; the shell opens it again by path, so this
    // descriptor is not needed.
    const int fd = ::mkstemp(tmpl);
    if (fd >= 0) {
        ::close(fd);
    }
    mLog = tmpl;
    const chattest::TestPki& pki = chattest::TestPki::Get();
    // exec replaces the shell with the server, so Pid() is the server's own and Kill and CpuTime
    // reach it rather than a shell.
    std::string command = "exec ";
    if (descriptorLimit > 0) {
        // Soft and hard limit are set alike: 64 gives --nofile=64:64, which leaves the soft limit
        // no room to rise.
        command += "prlimit --nofile=" + std::to_string(descriptorLimit) + ":" +
                   std::to_string(descriptorLimit) + " -- ";
    }
    // Port 0 lets the system choose a free port, so servers can run side by side; the number comes
    // back in the first line of output.
    command += Quoted(PALLAMORE_CHAT_SERVER_PATH) + " --listen 127.0.0.1:0 --cert " +
               Quoted(pki.serverCert.string()) + " --key " + Quoted(pki.serverKey.string());
    for (const std::string& a : args) {
        command += " " + Quoted(a);
    }
    // Only stderr goes to the file, since stdout carries the line read below.
    command += " 2>" + Quoted(mLog.string());
    mProcess = std::make_unique<chattest::ChildProcess>("/bin/sh",
                                                        std::vector<std::string>{"-c", command});
    const std::optional<std::string> line = mProcess->ReadLine(std::chrono::seconds(30));
    constexpr std::string_view kPrefix = "listening on 127.0.0.1:";
    if (line && line->rfind(kPrefix, 0) == 0) {
        mPort = std::stoi(line->substr(kPrefix.size()));
    }
}

LoggedServer::~LoggedServer() {
    // The server is stopped before the file it writes to is removed.
    mProcess->Stop();
    std::error_code ec;
    std::filesystem::remove(mLog, ec);
}

std::string LoggedServer::Log() const {
    std::ifstream in(mLog);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void LoggedServer::Kill() {
    ::kill(mProcess->Pid(), SIGKILL);
    mProcess->Stop();
}

std::chrono::milliseconds CpuTime(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name (in parentheses): state is field 3, utime 14, stime 15.
    const std::size_t close = text.rfind(')');
    // No parenthesis means the file could not be read, as for a process that is gone; its time
    // counts as 0. The search runs from the end because the name may itself contain ")".
    if (close == std::string::npos) {
        return std::chrono::milliseconds(0);
    }
    // Skipping ") " makes f[0] field 3, so utime, field 14, is f[11] and stime is f[12], which
    // takes at least 13 entries.
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> f;
    for (std::string word; fields >> word;) {
        f.push_back(word);
    }
    if (f.size() < 13) {
        return std::chrono::milliseconds(0);
    }
    const long ticks = std::stol(f[11]) + std::stol(f[12]);
    // Multiplying first keeps the fractions of a second: 250 ticks at 100 per second are 2500 ms.
    return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

}  // namespace pallamore::servertest
