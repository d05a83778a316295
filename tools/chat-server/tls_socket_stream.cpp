/*
 * Runs TLS over a non-blocking TCP socket by giving OpenSSL a small BIO whose callbacks send and
 * receive on the stream's own descriptor. Each step passes BeginStep, makes one OpenSSL call and
 * has its return value read as Done, WantRead, WantWrite or Failed, mostly by Result. A Want
 * answer means that the caller waits for the socket and repeats the same step. errno and OpenSSL's
 * per-thread error queue carry the failure reason between callback and Result, so both are cleared
 * before the call and read straight after it.
 */
#include "tools/chat-server/tls_socket_stream.hpp"

#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <stdexcept>

namespace pallamore::chatserver {

namespace {

using Socket = TlsSocketStream::next_layer_type;

// The BIO reads and writes the stream's socket without SIGPIPE, and reads nothing once the
// socket is closed (its descriptor may already belong to another connection).
int SocketOf(BIO* bio) {
    auto* socket = static_cast<Socket*>(BIO_get_data(bio));
    return socket != nullptr && socket->is_open() ? socket->native_handle() : -1;
}

int BioWrite(BIO* bio, const char* data, int size) {
    // A retry flag left from an earlier call would make a hard failure look like a wait.
    BIO_clear_retry_flags(bio);
    const int fd = SocketOf(bio);
    if (fd < 0) {
        // Result reports this errno when OpenSSL answers SSL_ERROR_SYSCALL.
        errno = EBADF;
        return -1;
    }
    const ssize_t n = ::send(fd, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        BIO_set_retry_write(bio);
    }
    return static_cast<int>(n);
}

int BioRead(BIO* bio, char* data, int size) {
    BIO_clear_retry_flags(bio);
    const int fd = SocketOf(bio);
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    const ssize_t n = ::recv(fd, data, static_cast<std::size_t>(size), 0);
    // A return of 0 is the peer's end of stream and sets no retry flag, so it is not mistaken for
    // a wait.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        BIO_set_retry_read(bio);
    }
    return static_cast<int>(n);
}

long BioCtrl(BIO*, int command, long, void*) {
    // OpenSSL flushes after its handshake messages and fails if that is refused; writes go
    // straight to the socket, so there is nothing left to flush.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int BioCreate(BIO* bio) {
    // BIO_read and BIO_write refuse a BIO that is not marked initialised.
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* SocketBioMethod() {
    // One method table, built once under the static's thread-safe initialisation, serves every
    // stream and stays for the life of the process.
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m =
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "chat server socket");
        if (m != nullptr) {
            BIO_meth_set_write(m, BioWrite);
            BIO_meth_set_read(m, BioRead);
            BIO_meth_set_ctrl(m, BioCtrl);
            BIO_meth_set_create(m, BioCreate);
        }
        return m;
    }();
    return method;
}

[[noreturn]] void ThrowSslError(const char* what) {
    ERR_clear_error();
    throw boost::system::system_error(boost::system::error_code(boost::asio::error::no_memory),
                                      what);
}

}  // namespace

TlsSocketStream::TlsSocketStream(next_layer_type socket, boost::asio::ssl::context& context,
                                 Side side)
    : mSocket(std::move(socket)), mSsl(SSL_new(context.native_handle())) {
    const BIO_METHOD* method = SocketBioMethod();
    if (!mSsl || method == nullptr) {
        ThrowSslError("SSL_new");
    }
    BIO* bio = BIO_new(method);
    if (bio == nullptr) {
        ThrowSslError("BIO_new");
    }
    // The BIO keeps the address of mSocket, so the stream must stay where it was built.
    BIO_set_data(bio, &mSocket);
    // With the same BIO on both sides SSL_set_bio takes over a single reference, and SSL_free
    // releases it.
    SSL_set_bio(mSsl.get(), bio, bio);
    // A repeated write may then come from another address, but it must still offer the same bytes.
    SSL_set_mode(mSsl.get(), SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (side == Side::Server) {
        SSL_set_accept_state(mSsl.get());
    } else {
        SSL_set_connect_state(mSsl.get());
    }
    error_code ignored;
    mSocket.non_blocking(true, ignored);
}

TlsSocketStream::Step TlsSocketStream::Result(int ret, error_code& ec) {
    // Saved first, since the calls below may change errno.
    const int savedErrno = errno;
    const int error = SSL_get_error(mSsl.get(), ret);
    switch (error) {
        case SSL_ERROR_NONE:
            return Step::Done;
        case SSL_ERROR_WANT_READ:
            return Step::WantRead;
        case SSL_ERROR_WANT_WRITE:
            return Step::WantWrite;
        case SSL_ERROR_ZERO_RETURN:
            ec = boost::asio::error::eof;
            break;
        case SSL_ERROR_SYSCALL:
            if (const unsigned long e = ERR_get_error(); e != 0) {
                ec = error_code(static_cast<int>(e), boost::asio::error::get_ssl_category());
            } else if (savedErrno != 0 && ret < 0) {
                ec = error_code(savedErrno, boost::system::system_category());
            } else {
                ec = boost::asio::error::eof;  // the peer went away without close_notify
            }
            break;
        default: {
            const unsigned long e = ERR_get_error();
            // OpenSSL 3 reports a missing close_notify as this protocol error; it becomes eof, as
            // in the SYSCALL case.
            ec = ERR_GET_REASON(e) == SSL_R_UNEXPECTED_EOF_WHILE_READING
                     ? error_code(boost::asio::error::eof)
                     : error_code(static_cast<int>(e), boost::asio::error::get_ssl_category());
            break;
        }
    }
    ERR_clear_error();
    return Step::Failed;
}

bool TlsSocketStream::BeginStep(error_code& ec) {
    if (!mSocket.is_open()) {
        ec = boost::asio::error::bad_descriptor;
        return false;
    }
    ERR_clear_error();
    errno = 0;
    return true;
}

TlsSocketStream::Step TlsSocketStream::Handshake(error_code& ec) {
    if (!BeginStep(ec)) {
        return Step::Failed;
    }
    return Result(SSL_do_handshake(mSsl.get()), ec);
}

TlsSocketStream::Step TlsSocketStream::Read(void* data, std::size_t size, std::size_t& done,
                                            error_code& ec) {
    if (!BeginStep(ec)) {
        return Step::Failed;
    }
    return Result(SSL_read_ex(mSsl.get(), data, size, &done), ec);
}

TlsSocketStream::Step TlsSocketStream::Write(const void* data, std::size_t size, std::size_t& done,
                                             error_code& ec) {
    if (!BeginStep(ec)) {
        return Step::Failed;
    }
    return Result(SSL_write_ex(mSsl.get(), data, size, &done), ec);
}

TlsSocketStream::Step TlsSocketStream::Shutdown(error_code& ec) {
    if (!BeginStep(ec)) {
        return Step::Failed;
    }
    // The first call usually returns 0 and gives WantRead; repeated once the socket is readable,
    // it returns 1 when the peer's close_notify has come.
    const int ret = SSL_shutdown(mSsl.get());
    if (ret == 1) {
        return Step::Done;
    }
    if (ret == 0) {
        // close_notify is out; the peer's is awaited.
        return SSL_get_shutdown(mSsl.get()) & SSL_RECEIVED_SHUTDOWN ? Step::Done : Step::WantRead;
    }
    return Result(ret, ec);
}

void teardown(boost::beast::role_type, TlsSocketStream& stream, boost::system::error_code& ec) {
    // Without waiting: close_notify goes out if the socket takes it.
    stream.Shutdown(ec);
    // A peer that has already gone leaves nothing to close, so this counts as success.
    if (ec == boost::asio::error::eof) {
        ec = {};
    }
}

}  // namespace pallamore::chatserver
