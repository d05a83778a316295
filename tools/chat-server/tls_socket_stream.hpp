#pragma once

// TLS straight over a TCP socket, as the next layer of Beast's websocket stream: the server's
// side (and, for the server's load tests, the client's). OpenSSL reads and writes the socket itself
// through a small BIO, so a connection keeps no staging buffers of its own: Asio's ssl::stream
// holds two fixed 17 KiB buffers and a BIO pair of two more per connection for its whole life. With
// SSL_MODE_RELEASE_BUFFERS on the context an idle connection holds only OpenSSL's connection state.
//
// One thread drives a stream (its socket's executor). At most one read, one write and one
// handshake or shutdown are outstanding at a time, as Beast's websocket stream does.
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/async_base.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <cstddef>
#include <cstring>
#include <memory>

namespace pallamore::chatserver {

class TlsSocketStream {
  public:
    using next_layer_type = boost::asio::ip::tcp::socket;
    using executor_type = next_layer_type::executor_type;
    using error_code = boost::system::error_code;

    // The outcome of one OpenSSL step.
    enum class Step { Done, WantRead, WantWrite, Failed };
    enum class Side { Server, Client };

    // `socket` is connected; the stream takes the given side of the handshake.
    TlsSocketStream(next_layer_type socket, boost::asio::ssl::context& context,
                    Side side = Side::Server);
    TlsSocketStream(const TlsSocketStream&) = delete;
    TlsSocketStream& operator=(const TlsSocketStream&) = delete;

    executor_type get_executor() noexcept { return mSocket.get_executor(); }
    next_layer_type& next_layer() noexcept { return mSocket; }
    SSL* native_handle() noexcept { return mSsl.get(); }

    // void(error_code)
    template <class Handler>
    auto async_handshake(Handler&& handler);
    // void(error_code, std::size_t): into the first non-empty buffer.
    template <class MutableBuffers, class Handler>
    auto async_read_some(const MutableBuffers& buffers, Handler&& handler);
    // void(error_code, std::size_t): the buffers, gathered into one record of at most 16 KiB.
    template <class ConstBuffers, class Handler>
    auto async_write_some(const ConstBuffers& buffers, Handler&& handler);
    // void(error_code): sends close_notify and waits for the peer's; a peer that just goes
    // away ends it with eof.
    template <class Handler>
    auto async_shutdown(Handler&& handler);

    // Single non-blocking steps; a closed socket fails with bad_descriptor.
    Step Handshake(error_code& ec);
    Step Read(void* data, std::size_t size, std::size_t& done, error_code& ec);
    Step Write(const void* data, std::size_t size, std::size_t& done, error_code& ec);
    Step Shutdown(error_code& ec);

    // Most bytes gathered into one write.
    static constexpr std::size_t kMaxWrite = 16 * 1024;

  private:
    struct SslFree {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };
    // Before each step: a closed socket fails it with bad_descriptor (its descriptor number may
    // already be another connection's); otherwise the error queues are cleared.
    bool BeginStep(error_code& ec);
    Step Result(int ret, error_code& ec);

    next_layer_type mSocket;
    std::unique_ptr<SSL, SslFree> mSsl;
};

namespace tlsdetail {

namespace net = boost::asio;
using Base = TlsSocketStream;

// Waits on the socket as a step asks, or completes.
template <class Op>
void Continue(Op&& op, TlsSocketStream& stream, TlsSocketStream::Step step,
              const boost::system::error_code& ec, bool cont) {
    switch (step) {
        case TlsSocketStream::Step::WantRead:
            return stream.next_layer().async_wait(net::socket_base::wait_read, std::move(op));
        case TlsSocketStream::Step::WantWrite:
            return stream.next_layer().async_wait(net::socket_base::wait_write, std::move(op));
        default:
            return op.Finish(ec, cont);
    }
}

template <class Handler>
class HandshakeOp : public boost::beast::async_base<Handler, Base::executor_type> {
  public:
    template <class H>
    HandshakeOp(H&& handler, TlsSocketStream& stream)
        : boost::beast::async_base<Handler, Base::executor_type>(std::forward<H>(handler),
                                                                 stream.get_executor()),
          mStream(stream) {
        (*this)({}, false);
    }
    void operator()(boost::system::error_code ec, bool cont = true) {
        const auto step = ec ? Base::Step::Failed : mStream.Handshake(ec);
        Continue(std::move(*this), mStream, step, ec, cont);
    }
    void Finish(const boost::system::error_code& ec, bool cont) { this->complete(cont, ec); }

  private:
    TlsSocketStream& mStream;
};

template <class Handler>
class ShutdownOp : public boost::beast::async_base<Handler, Base::executor_type> {
  public:
    template <class H>
    ShutdownOp(H&& handler, TlsSocketStream& stream)
        : boost::beast::async_base<Handler, Base::executor_type>(std::forward<H>(handler),
                                                                 stream.get_executor()),
          mStream(stream) {
        (*this)({}, false);
    }
    void operator()(boost::system::error_code ec, bool cont = true) {
        const auto step = ec ? Base::Step::Failed : mStream.Shutdown(ec);
        Continue(std::move(*this), mStream, step, ec, cont);
    }
    void Finish(const boost::system::error_code& ec, bool cont) { this->complete(cont, ec); }

  private:
    TlsSocketStream& mStream;
};

template <class Handler, class Buffers>
class ReadOp : public boost::beast::async_base<Handler, Base::executor_type> {
  public:
    template <class H>
    ReadOp(H&& handler, TlsSocketStream& stream, const Buffers& buffers)
        : boost::beast::async_base<Handler, Base::executor_type>(std::forward<H>(handler),
                                                                 stream.get_executor()),
          mStream(stream) {
        for (auto it = net::buffer_sequence_begin(buffers); it != net::buffer_sequence_end(buffers);
             ++it) {
            const net::mutable_buffer b(*it);
            if (b.size() > 0) {
                mBuffer = b;
                break;
            }
        }
        (*this)({}, false);
    }
    void operator()(boost::system::error_code ec, bool cont = true) {
        if (!ec && mBuffer.size() == 0) {
            return Finish(ec, cont);
        }
        const auto step =
            ec ? Base::Step::Failed : mStream.Read(mBuffer.data(), mBuffer.size(), mDone, ec);
        Continue(std::move(*this), mStream, step, ec, cont);
    }
    void Finish(const boost::system::error_code& ec, bool cont) { this->complete(cont, ec, mDone); }

  private:
    TlsSocketStream& mStream;
    net::mutable_buffer mBuffer;
    std::size_t mDone = 0;
};

template <class Handler, class Buffers>
class WriteOp : public boost::beast::async_base<Handler, Base::executor_type> {
  public:
    template <class H>
    WriteOp(H&& handler, TlsSocketStream& stream, const Buffers& buffers)
        : boost::beast::async_base<Handler, Base::executor_type>(std::forward<H>(handler),
                                                                 stream.get_executor()),
          mStream(stream) {
        // One buffer is written where it is; several (a websocket frame header and its
        // payload) are gathered so that they go out as one record.
        std::size_t total = 0;
        int nonEmpty = 0;
        for (auto it = net::buffer_sequence_begin(buffers); it != net::buffer_sequence_end(buffers);
             ++it) {
            const net::const_buffer b(*it);
            if (b.size() > 0) {
                if (nonEmpty++ == 0) {
                    mBuffer = b;
                }
                total += b.size();
            }
        }
        if (nonEmpty > 1 && mBuffer.size() < Base::kMaxWrite) {
            const std::size_t size = std::min(total, Base::kMaxWrite);
            mGathered = std::make_unique<char[]>(size);
            std::size_t at = 0;
            for (auto it = net::buffer_sequence_begin(buffers);
                 it != net::buffer_sequence_end(buffers) && at < size; ++it) {
                const net::const_buffer b(*it);
                const std::size_t n = std::min(b.size(), size - at);
                std::memcpy(mGathered.get() + at, b.data(), n);
                at += n;
            }
            mBuffer = net::const_buffer(mGathered.get(), size);
        } else if (mBuffer.size() > Base::kMaxWrite) {
            mBuffer = net::const_buffer(mBuffer.data(), Base::kMaxWrite);
        }
        (*this)({}, false);
    }
    void operator()(boost::system::error_code ec, bool cont = true) {
        if (!ec && mBuffer.size() == 0) {
            return Finish(ec, cont);
        }
        const auto step =
            ec ? Base::Step::Failed : mStream.Write(mBuffer.data(), mBuffer.size(), mDone, ec);
        Continue(std::move(*this), mStream, step, ec, cont);
    }
    void Finish(const boost::system::error_code& ec, bool cont) {
        mGathered.reset();
        this->complete(cont, ec, mDone);
    }

  private:
    TlsSocketStream& mStream;
    net::const_buffer mBuffer;
    std::unique_ptr<char[]> mGathered;
    std::size_t mDone = 0;
};

}  // namespace tlsdetail

template <class Handler>
auto TlsSocketStream::async_handshake(Handler&& handler) {
    return boost::asio::async_initiate<Handler, void(error_code)>(
        [this](auto&& h) {
            tlsdetail::HandshakeOp<std::decay_t<decltype(h)>>(std::forward<decltype(h)>(h), *this);
        },
        handler);
}

template <class Handler>
auto TlsSocketStream::async_shutdown(Handler&& handler) {
    return boost::asio::async_initiate<Handler, void(error_code)>(
        [this](auto&& h) {
            tlsdetail::ShutdownOp<std::decay_t<decltype(h)>>(std::forward<decltype(h)>(h), *this);
        },
        handler);
}

template <class MutableBuffers, class Handler>
auto TlsSocketStream::async_read_some(const MutableBuffers& buffers, Handler&& handler) {
    return boost::asio::async_initiate<Handler, void(error_code, std::size_t)>(
        [this](auto&& h, const MutableBuffers& b) {
            tlsdetail::ReadOp<std::decay_t<decltype(h)>, MutableBuffers>(
                std::forward<decltype(h)>(h), *this, b);
        },
        handler, buffers);
}

template <class ConstBuffers, class Handler>
auto TlsSocketStream::async_write_some(const ConstBuffers& buffers, Handler&& handler) {
    return boost::asio::async_initiate<Handler, void(error_code, std::size_t)>(
        [this](auto&& h, const ConstBuffers& b) {
            tlsdetail::WriteOp<std::decay_t<decltype(h)>, ConstBuffers>(
                std::forward<decltype(h)>(h), *this, b);
        },
        handler, buffers);
}

// The websocket's closing handshake ends with the TLS one (found by argument lookup).
void teardown(boost::beast::role_type role, TlsSocketStream& stream, boost::system::error_code& ec);

template <class TeardownHandler>
void async_teardown(boost::beast::role_type, TlsSocketStream& stream, TeardownHandler&& handler) {
    stream.async_shutdown(std::forward<TeardownHandler>(handler));
}

}  // namespace pallamore::chatserver
