// ChatWebSocket::Connect: resolving, the TCP connection, the TLS and websocket handshakes.

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "online/chat/chat_websocket.hpp"
#include "online/chat/chat_websocket_stream.hpp"

namespace pallamore {

using chat_websocket_detail::kHardMessageLimit;
using chat_websocket_detail::OneShot;

// Blocks the calling thread while the attempt runs as a chain of handlers on the network thread:
// resolve, TCP connect, TLS handshake, websocket handshake. It must not be called from the network
// thread, because the handlers it waits for run there. On failure the reason is in mLastFailure by
// the time false is returned.
bool ChatWebSocket::Connect() {
    if (mConnected.load()) {
        return true;
    }
    if (!mImpl->url) {
        mLastFailure.store(ChatSocketFailure::Address);
        RaiseError("not a secure websocket address");
        return false;
    }
    if (!mImpl->ctxError.empty()) {
        mLastFailure.store(ChatSocketFailure::TrustStore);
        RaiseError(mImpl->ctxError);
        return false;
    }
    // Shared with the handlers, so the promise lives as long as any of them still holds it. The
    // first Set decides the result and later ones are ignored.
    auto result = std::make_shared<OneShot<bool>>();
    // Set once the attempt outlasted its limit: whatever step it was in then, it did not answer.
    auto timedOut = std::make_shared<std::atomic<bool>>(false);
    std::future<bool> done = result->promise.get_future();
    Impl* impl = mImpl.get();
    const ChatUrl url = *impl->url;
    const auto timeout = std::chrono::milliseconds(mOptions.handshakeTimeoutMs);

    // The common end of a failed step. The reason is stored and the error raised before Set(false)
    // wakes the caller. Once timedOut is set it overrides the kind: a websocket handshake cut off
    // by Cancel is reported as NoAnswer, not Refused.
    auto fail = [this, result, timedOut](ChatSocketFailure kind, const std::string& stage,
                                         const boost::system::error_code& ec) {
        mLastFailure.store(timedOut->load() ? ChatSocketFailure::NoAnswer : kind);
        RaiseError((timedOut->load() ? "timed out; " : "") + stage + ": " + ec.message());
        result->Set(false);
    };

    net::post(impl->io, [this, impl, url, timeout, result, fail] {
        // Closing the old socket makes its pending read finish with an error. By then impl->conn
        // names the new connection, so EndConnection for the old one leaves mConnected alone.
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
                    return fail(ChatSocketFailure::NoAnswer, "resolve", ec);
                }
                // One deadline covers both the TCP connect and the TLS handshake, as it is not
                // renewed between them. The name lookup before it has no timer of its own.
                beast::get_lowest_layer(conn->ws).expires_after(timeout);
                beast::get_lowest_layer(conn->ws).async_connect(
                    results, [this, impl, url, timeout, result, fail, conn](
                                 const boost::system::error_code& ec2, const tcp::endpoint&) {
                        if (ec2) {
                            return fail(ChatSocketFailure::NoAnswer, "connect", ec2);
                        }
                        SSL* ssl = conn->ws.next_layer().native_handle();
                        boost::system::error_code addrError;
                        net::ip::make_address(url.host, addrError);
                        const bool isAddress = !addrError;
                        X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
                        X509_VERIFY_PARAM_set_hostflags(param,
                                                        X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
                        // The expected name has to be in place before the handshake, where it is
                        // checked along with the certificate chain. A literal IP address is
                        // matched against the certificate's address entries, anything else against
                        // its host names; length 0 means the string is null-terminated.
                        const int named =
                            isAddress ? X509_VERIFY_PARAM_set1_ip_asc(param, url.host.c_str())
                                      : X509_VERIFY_PARAM_set1_host(param, url.host.c_str(), 0);
                        // The server name extension is sent for host names alone, since TLS does
                        // not allow literal addresses in it.
                        if (named != 1 ||
                            (!isAddress &&
                             SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                                      const_cast<char*>(url.host.c_str())) != 1)) {
                            return fail(ChatSocketFailure::Address, "TLS set-up",
                                        boost::system::error_code(net::error::invalid_argument));
                        }
                        conn->ws.next_layer().set_verify_mode(ssl::verify_peer);
                        conn->ws.next_layer().async_handshake(
                            ssl::stream_base::client, [this, impl, url, timeout, result, fail,
                                                       conn](const boost::system::error_code& ec3) {
                                if (ec3) {
                                    // A verification that ran and failed refused the certificate;
                                    // anything else is a server that did not complete the
                                    // handshake.
                                    const long verified = SSL_get_verify_result(
                                        conn->ws.next_layer().native_handle());
                                    return verified != X509_V_OK
                                               ? fail(ChatSocketFailure::Certificate,
                                                      "TLS handshake (certificate or host name "
                                                      "refused)",
                                                      ec3)
                                               : fail(ChatSocketFailure::NoAnswer, "TLS handshake",
                                                      ec3);
                                }
                                // The deadline set before the TCP connect would otherwise stay
                                // armed and cut off the open connection later. From here the
                                // websocket layer's own timeout governs the handshake, and an idle
                                // connection is left open.
                                beast::get_lowest_layer(conn->ws).expires_never();
                                websocket::stream_base::timeout t{};
                                t.handshake_timeout = timeout;
                                t.idle_timeout = websocket::stream_base::none();
                                t.keep_alive_pings = false;
                                conn->ws.set_option(t);
                                // A message above this size makes the read fail and ends the
                                // connection, while StartRead drops one that is merely above
                                // maxFrameBytes and reads on.
                                conn->ws.read_message_max(kHardMessageLimit);
                                conn->ws.text(true);
                                // The default port is left out of the Host header; port 8443 would
                                // give "host:8443".
                                const std::string hostHeader =
                                    url.port == "443" ? url.host : url.host + ":" + url.port;
                                conn->ws.async_handshake(
                                    hostHeader, url.target,
                                    [this, impl, result, fail,
                                     conn](const boost::system::error_code& ec4) {
                                        if (ec4) {
                                            return fail(ChatSocketFailure::Refused,
                                                        "websocket handshake", ec4);
                                        }
                                        // The state is complete before Set(true) lets Connect
                                        // return. Reading starts after onOpen is raised, so no
                                        // message can be raised ahead of it.
                                        conn->open = true;
                                        mLastFailure.store(ChatSocketFailure::None);
                                        mConnected.store(true);
                                        result->Set(true);
                                        Raise(&Callbacks::onOpen);
                                        StartRead(impl, conn);
                                    });
                            });
                    });
            });
    });
    // With a handshake timeout of 10000 ms this waits 35 seconds, which leaves room for the
    // untimed name lookup beside the two timed stages.
    if (done.wait_for(timeout * 3 + std::chrono::seconds(5)) != std::future_status::ready) {
        // Set before Cancel, so that the step Cancel interrupts already sees the flag when it
        // calls fail.
        timedOut->store(true);
        Cancel();
        // Every step ends once cancelled (a name lookup when it returns) and reports through
        // `fail`: wait for that, so that no part of this attempt outlives the call.
        done.wait();
    }
    return done.get();
}

}  // namespace pallamore
