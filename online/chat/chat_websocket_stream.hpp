#pragma once

// The inside of ChatWebSocket, shared by its source files: the connection (a websocket over TLS
// over TCP) and the network thread's state. The websocket's operations are large to compile, so
// the class's code is spread over chat_websocket.cpp (set-up, close, send, cancel),
// chat_websocket_connect.cpp (the handshakes) and chat_websocket_io.cpp (reading and writing),
// which compile side by side. Nothing else includes this.

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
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
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "online/chat/chat_websocket.hpp"

namespace pallamore {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace chat_websocket_detail {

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

}  // namespace chat_websocket_detail

struct ChatWebSocket::Conn {
    Conn(net::io_context& io, ssl::context& ctx) : ws(io, ctx) {}
    chat_websocket_detail::Stream ws;
    beast::flat_buffer buffer;
    bool dropping = false;
    bool open = false;
    bool ended = false;
    bool closing = false;
    bool writing = false;
    bool closeRequested = false;  // close once the queued frames are out
    std::deque<std::string> queue;
    std::vector<std::shared_ptr<chat_websocket_detail::OneShot<bool>>> closeWaiters;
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

}  // namespace pallamore
