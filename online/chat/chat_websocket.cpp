/*
 * Parses secure websocket addresses and runs the lifetime, sending and closing of a client whose
 * socket work belongs to one network thread. The constructor prepares certificate checking and
 * then starts that thread on the io context. Close, Send and Cancel post their work to it, so the
 * connection state they share is touched there without a lock. The callbacks have their own mutex
 * because other threads can replace or raise them.
 */
#include "online/chat/chat_websocket.hpp"

#include "engine/system/log.hpp"
#include "online/chat/chat_websocket_stream.hpp"

namespace pallamore {

using chat_websocket_detail::OneShot;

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
        // The brackets keep the colons of an IPv6 address apart from the port's: "[::1]:8443"
        // gives host "::1" and port "8443".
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
        // With no colon, substr takes the whole authority as host and the port stays "443".
        const std::size_t colon = authority.rfind(':');
        out.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            out.port = std::string(authority.substr(colon + 1));
        }
    }
    // An explicit port needs one to five digits, so "host:" is refused instead of falling back to
    // 443.
    if (out.host.empty() || out.port.empty() ||
        out.port.find_first_not_of("0123456789") != std::string::npos || out.port.size() > 5) {
        return std::nullopt;
    }
    return out;
}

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
    // Started last, once the TLS context is set up. The raw pointer stays valid because the
    // destructor joins the thread before mImpl is freed.
    mImpl->thread = std::thread([impl = mImpl.get()] { impl->io.run(); });
}

ChatWebSocket::~ChatWebSocket() {
    // Cleared first so that the cancel below raises no callback. The join waits for one already
    // running, so the destructor must not run on the network thread.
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
    // Shared with the posted handler, which may set the result after the wait below has timed out.
    auto done = std::make_shared<OneShot<bool>>();
    std::future<bool> finished = done->promise.get_future();
    Impl* impl = mImpl.get();
    net::post(impl->io, [impl, done] {
        const std::shared_ptr<Conn> conn = impl->conn;
        if (!conn || conn->ended) {
            done->Set(true);
            return;
        }
        // Still connecting, or never got through: aborted, with no close handshake to wait for.
        if (!conn->open) {
            beast::get_lowest_layer(conn->ws).close();
            done->Set(true);
            return;
        }
        conn->closeWaiters.push_back(done);
        // Makes Send's handler refuse later frames, even while a write in progress delays the
        // close handshake.
        conn->closeRequested = true;
        if (!conn->writing) {
            StartClose(conn);
        }
    });
    if (impl->thread.get_id() == std::this_thread::get_id()) {
        return;  // a callback closes: the close goes on after it returns
    }
    // Bounded wait, 5500 ms with the default options; Close returns even if the handshake has not
    // finished.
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
        // Checked again because the connection may have changed since the post. A true result from
        // Send therefore means queued, not sent.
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
