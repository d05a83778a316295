#include "online/chat/chat_websocket.hpp"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <future>
#include <vector>

#include "engine/system/log.hpp"

namespace pallamore {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

std::optional<ChatUrl> ChatUrl::Parse(std::string_view url) {
    constexpr std::string_view kScheme = "wss://";
    if (url.substr(0, kScheme.size()) != kScheme) {
        return std::nullopt;
    }
    url.remove_prefix(kScheme.size());
    ChatUrl out;
    const std::size_t slash = url.find('/');
    std::string_view authority = url.substr(0, slash);
    out.target = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    if (!authority.empty() && authority.front() == '[') {  // [v6]:port
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        out.host = std::string(authority.substr(1, close - 1));
        authority.remove_prefix(close + 1);
        if (!authority.empty()) {
            if (authority.front() != ':') {
                return std::nullopt;
            }
            out.port = std::string(authority.substr(1));
        }
    } else {
        const std::size_t colon = authority.rfind(':');
        out.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            out.port = std::string(authority.substr(colon + 1));
        }
    }
    if (out.host.empty() || out.port.empty() ||
        out.port.find_first_not_of("0123456789") != std::string::npos || out.port.size() > 5) {
        return std::nullopt;
    }
    return out;
}

namespace {

using Stream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// A result handed from the network thread to one waiting caller, set once.
template <typename T>
struct OneShot {
    std::promise<T> promise;
    std::atomic<bool> set{false};
    void Set(T value) {
        if (!set.exchange(true)) {
            promise.set_value(std::move(value));
        }
    }
};

constexpr std::size_t kHardMessageLimit = 16u * 1024u * 1024u;

}  // namespace

struct ChatWebSocket::Conn {
    Conn(net::io_context& io, ssl::context& ctx) : ws(io, ctx) {}
    Stream ws;
    beast::flat_buffer buffer;
    bool dropping = false;
    bool open = false;
    bool ended = false;
    bool closing = false;
    bool writing = false;
    bool closeRequested = false;  // close once the queued frames are out
    std::deque<std::string> queue;
    std::vector<std::shared_ptr<OneShot<bool>>> closeWaiters;
};

struct ChatWebSocket::Impl {
    net::io_context io;
    net::executor_work_guard<net::io_context::executor_type> work{io.get_executor()};
    ssl::context ctx{ssl::context::tls_client};
    std::string ctxError;  // why the trust store could not be set up
    std::optional<ChatUrl> url;
    tcp::resolver resolver{io};
    std::shared_ptr<Conn> conn;  // network thread only
    std::thread thread;
};

ChatWebSocket::ChatWebSocket(std::string url, Options options)
    : mUrl(std::move(url)), mOptions(std::move(options)), mImpl(std::make_unique<Impl>()) {
    mImpl->url = ChatUrl::Parse(mUrl);
    boost::system::error_code ec;
    mImpl->ctx.set_default_verify_paths(ec);
    if (ec) {
        engine::LogWarning("chat: the system trust store could not be loaded: " + ec.message());
    }
    if (!mOptions.caFile.empty()) {
        mImpl->ctx.load_verify_file(mOptions.caFile, ec);
        if (ec) {
            mImpl->ctxError = "the chat CA file could not be read: " + ec.message();
            engine::LogError("chat: " + mImpl->ctxError);
        }
    }
    mImpl->ctx.set_verify_mode(ssl::verify_peer);
    mImpl->thread = std::thread([impl = mImpl.get()] { impl->io.run(); });
}

ChatWebSocket::~ChatWebSocket() {
    SetCallbacks({});
    Cancel();
    mImpl->work.reset();
    // Handlers still pending after the cancel are dropped with the context.
    net::post(mImpl->io, [impl = mImpl.get()] { impl->io.stop(); });
    if (mImpl->thread.joinable()) {
        mImpl->thread.join();
    }
}

void ChatWebSocket::SetCallbacks(Callbacks callbacks) {
    std::lock_guard lock(mCallbackMutex);
    mCallbacks = std::move(callbacks);
}

void ChatWebSocket::RaiseError(const std::string& reason) {
    std::function<void(const std::string&)> onError;
    {
        std::lock_guard lock(mCallbackMutex);
        onError = mCallbacks.onError;
    }
    if (onError) {
        onError(reason);
    }
}

bool ChatWebSocket::Connect() {
    if (mConnected.load()) {
        return true;
    }
    if (!mImpl->url) {
        RaiseError("not a secure websocket address");
        return false;
    }
    if (!mImpl->ctxError.empty()) {
        RaiseError(mImpl->ctxError);
        return false;
    }
    auto result = std::make_shared<OneShot<bool>>();
    std::future<bool> done = result->promise.get_future();
    Impl* impl = mImpl.get();
    const ChatUrl url = *impl->url;
    const auto timeout = std::chrono::milliseconds(mOptions.handshakeTimeoutMs);

    auto fail = [this, result](const std::string& stage, const boost::system::error_code& ec) {
        RaiseError(stage + ": " + ec.message());
        result->Set(false);
    };

    net::post(impl->io, [this, impl, url, timeout, result, fail] {
        if (impl->conn && !impl->conn->ended) {
            beast::get_lowest_layer(impl->conn->ws).close();
        }
        auto conn = std::make_shared<Conn>(impl->io, impl->ctx);
        impl->conn = conn;
        impl->resolver.async_resolve(
            url.host, url.port,
            [this, impl, url, timeout, result, fail, conn](const boost::system::error_code& ec,
                                                           tcp::resolver::results_type results) {
                if (ec) {
                    return fail("resolve", ec);
                }
                beast::get_lowest_layer(conn->ws).expires_after(timeout);
                beast::get_lowest_layer(conn->ws).async_connect(
                    results, [this, impl, url, timeout, result, fail, conn](
                                 const boost::system::error_code& ec2, const tcp::endpoint&) {
                        if (ec2) {
                            return fail("connect", ec2);
                        }
                        SSL* ssl = conn->ws.next_layer().native_handle();
                        boost::system::error_code addrError;
                        net::ip::make_address(url.host, addrError);
                        const bool isAddress = !addrError;
                        X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
                        X509_VERIFY_PARAM_set_hostflags(param,
                                                        X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
                        const int named =
                            isAddress ? X509_VERIFY_PARAM_set1_ip_asc(param, url.host.c_str())
                                      : X509_VERIFY_PARAM_set1_host(param, url.host.c_str(), 0);
                        if (named != 1 ||
                            (!isAddress &&
                             SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                                      const_cast<char*>(url.host.c_str())) != 1)) {
                            return fail("TLS set-up",
                                        boost::system::error_code(net::error::invalid_argument));
                        }
                        conn->ws.next_layer().set_verify_mode(ssl::verify_peer);
                        conn->ws.next_layer().async_handshake(
                            ssl::stream_base::client, [this, impl, url, timeout, result, fail,
                                                       conn](const boost::system::error_code& ec3) {
                                if (ec3) {
                                    return fail("TLS handshake (certificate or host name refused)",
                                                ec3);
                                }
                                beast::get_lowest_layer(conn->ws).expires_never();
                                websocket::stream_base::timeout t{};
                                t.handshake_timeout = timeout;
                                t.idle_timeout = websocket::stream_base::none();
                                t.keep_alive_pings = false;
                                conn->ws.set_option(t);
                                conn->ws.read_message_max(kHardMessageLimit);
                                conn->ws.text(true);
                                const std::string hostHeader =
                                    url.port == "443" ? url.host : url.host + ":" + url.port;
                                conn->ws.async_handshake(
                                    hostHeader, url.target,
                                    [this, impl, result, fail,
                                     conn](const boost::system::error_code& ec4) {
                                        if (ec4) {
                                            return fail("websocket handshake", ec4);
                                        }
                                        conn->open = true;
                                        mConnected.store(true);
                                        result->Set(true);
                                        std::function<void()> onOpen;
                                        {
                                            std::lock_guard lock(mCallbackMutex);
                                            onOpen = mCallbacks.onOpen;
                                        }
                                        if (onOpen) {
                                            onOpen();
                                        }
                                        StartRead(impl, conn);
                                    });
                            });
                    });
            });
    });
    if (done.wait_for(timeout * 3 + std::chrono::seconds(5)) != std::future_status::ready) {
        Cancel();
        RaiseError("connect: timed out");
        return false;
    }
    return done.get();
}

void ChatWebSocket::StartRead(Impl* impl, const std::shared_ptr<Conn>& conn) {
    conn->ws.async_read_some(
        conn->buffer.prepare(16 * 1024),
        [this, impl, conn](const boost::system::error_code& ec, std::size_t n) {
            if (ec) {
                return EndConnection(impl, conn, ec);
            }
            conn->buffer.commit(n);
            if (conn->buffer.size() > mOptions.maxFrameBytes) {
                conn->dropping = true;
                conn->buffer.consume(conn->buffer.size());
            }
            if (conn->ws.is_message_done()) {
                if (conn->dropping) {
                    mDroppedFrames.fetch_add(1);
                    engine::LogWarning("chat: dropped an inbound frame of more than " +
                                       std::to_string(mOptions.maxFrameBytes) + " bytes");
                } else if (!conn->ws.got_text()) {
                    mDroppedFrames.fetch_add(1);
                    engine::LogWarning("chat: dropped an inbound binary frame");
                } else {
                    std::string text = beast::buffers_to_string(conn->buffer.data());
                    std::function<void(std::string)> onMessage;
                    {
                        std::lock_guard lock(mCallbackMutex);
                        onMessage = mCallbacks.onMessage;
                    }
                    if (onMessage) {
                        onMessage(std::move(text));
                    }
                }
                conn->dropping = false;
                conn->buffer.consume(conn->buffer.size());
            }
            StartRead(impl, conn);
        });
}

void ChatWebSocket::EndConnection(Impl* impl, const std::shared_ptr<Conn>& conn,
                                  const boost::system::error_code& ec) {
    if (conn->ended) {
        return;
    }
    conn->ended = true;
    const bool wasOpen = conn->open;
    conn->open = false;
    if (impl->conn == conn) {
        mConnected.store(false);
    }
    beast::get_lowest_layer(conn->ws).close();
    const bool clean =
        ec == websocket::error::closed || ec == net::error::operation_aborted || conn->closing;
    if (!clean) {
        RaiseError("connection lost: " + ec.message());
    }
    if (wasOpen) {
        std::function<void()> onClose;
        {
            std::lock_guard lock(mCallbackMutex);
            onClose = mCallbacks.onClose;
        }
        if (onClose) {
            onClose();
        }
    }
    for (auto& waiter : conn->closeWaiters) {
        waiter->Set(true);
    }
    conn->closeWaiters.clear();
}

void ChatWebSocket::StartClose(const std::shared_ptr<Conn>& conn) {
    if (conn->closing || conn->ended) {
        return;
    }
    conn->closing = true;
    conn->ws.async_close(websocket::close_code::normal,
                         [conn](const boost::system::error_code& ec) {
                             if (ec) {
                                 beast::get_lowest_layer(conn->ws).close();
                             }
                         });
}

void ChatWebSocket::Close() {
    auto done = std::make_shared<OneShot<bool>>();
    std::future<bool> finished = done->promise.get_future();
    Impl* impl = mImpl.get();
    net::post(impl->io, [impl, done] {
        const std::shared_ptr<Conn> conn = impl->conn;
        if (!conn || conn->ended) {
            done->Set(true);
            return;
        }
        conn->closeWaiters.push_back(done);
        if (!conn->open) {  // still connecting: abort it
            beast::get_lowest_layer(conn->ws).close();
            return;
        }
        conn->closeRequested = true;
        if (!conn->writing) {
            StartClose(conn);
        }
    });
    if (impl->thread.get_id() == std::this_thread::get_id()) {
        return;  // a callback closes: the close goes on after it returns
    }
    finished.wait_for(std::chrono::milliseconds(mOptions.handshakeTimeoutMs + 500));
}

bool ChatWebSocket::Send(std::string text) {
    if (!mConnected.load()) {
        RaiseError("send refused: not connected");
        return false;
    }
    Impl* impl = mImpl.get();
    net::post(impl->io, [this, impl, text = std::move(text)]() mutable {
        const std::shared_ptr<Conn> conn = impl->conn;
        if (!conn || !conn->open || conn->closeRequested) {
            RaiseError("send refused: not connected");
            return;
        }
        conn->queue.push_back(std::move(text));
        if (!conn->writing) {
            DoWrite(impl, conn);
        }
    });
    return true;
}

void ChatWebSocket::DoWrite(Impl* impl, const std::shared_ptr<Conn>& conn) {
    conn->writing = true;
    conn->ws.async_write(net::buffer(conn->queue.front()),
                         [this, impl, conn](const boost::system::error_code& ec, std::size_t) {
                             conn->queue.pop_front();
                             if (ec) {
                                 conn->writing = false;
                                 conn->queue.clear();
                                 if (ec != net::error::operation_aborted) {
                                     RaiseError("send failed: " + ec.message());
                                 }
                                 return;
                             }
                             if (!conn->queue.empty() && conn->open) {
                                 DoWrite(impl, conn);
                             } else {
                                 conn->writing = false;
                                 if (conn->closeRequested) {
                                     StartClose(conn);
                                 }
                             }
                         });
}

void ChatWebSocket::Cancel() {
    Impl* impl = mImpl.get();
    net::post(impl->io, [impl] {
        impl->resolver.cancel();
        if (impl->conn && !impl->conn->ended) {
            beast::get_lowest_layer(impl->conn->ws).close();
        }
    });
}

}  // namespace pallamore
