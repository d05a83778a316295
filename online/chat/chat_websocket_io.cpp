// ChatWebSocket's reading and writing on the network thread, and the end of a connection.

#include "online/chat/chat_websocket.hpp"
#include "online/chat/chat_websocket_stream.hpp"

namespace pallamore {

// Keeps one read pending at a time: the handler starts the next one itself until an error leads to
// EndConnection. The captured conn keeps the stream and buffer alive meanwhile. A read may deliver
// just part of a message, so parts gather in the buffer until is_message_done.
void ChatWebSocket::StartRead(Impl* impl, const std::shared_ptr<Conn>& conn) {
    conn->ws.async_read_some(
        conn->buffer.prepare(16 * 1024),
        [this, impl, conn](const boost::system::error_code& ec, std::size_t n) {
            if (ec) {
                return EndConnection(impl, conn, ec);
            }
            conn->buffer.commit(n);
            // With a limit of 64 KiB and full 16 KiB parts, the fifth part (80 KiB) empties the
            // buffer. dropping then stays set, so the rest is discarded too, even though it would
            // fit the limit by itself.
            if (conn->buffer.size() > mOptions.maxFrameBytes) {
                conn->dropping = true;
                conn->buffer.consume(conn->buffer.size());
            }
            if (conn->ws.is_message_done()) {
                if (conn->dropping) {
                    mDroppedFrames.fetch_add(1);
                    Raise(&Callbacks::onWarning, "chat: dropped an inbound frame of more than " +
                                                     std::to_string(mOptions.maxFrameBytes) +
                                                     " bytes");
                } else if (!conn->ws.got_text()) {
                    mDroppedFrames.fetch_add(1);
                    Raise(&Callbacks::onWarning,
                          std::string("chat: dropped an inbound binary frame"));
                } else {
                    std::string text = beast::buffers_to_string(conn->buffer.data());
                    Raise(&Callbacks::onMessage, std::move(text));
                }
                conn->dropping = false;
                conn->buffer.consume(conn->buffer.size());
            }
            StartRead(impl, conn);
        });
}

// Takes effect once per connection; ended turns later calls away.
void ChatWebSocket::EndConnection(Impl* impl, const std::shared_ptr<Conn>& conn,
                                  const boost::system::error_code& ec) {
    if (conn->ended) {
        return;
    }
    conn->ended = true;
    const bool wasOpen = conn->open;
    conn->open = false;
    // A connection that Connect has already replaced must not mark the new one as disconnected.
    if (impl->conn == conn) {
        mConnected.store(false);
    }
    beast::get_lowest_layer(conn->ws).close();
    const bool clean =
        ec == websocket::error::closed || ec == net::error::operation_aborted || conn->closing;
    if (!clean) {
        if (wasOpen) {
            mLastFailure.store(ChatSocketFailure::Lost);
        }
        RaiseError("connection lost: " + ec.message());
    }
    if (wasOpen) {
        Raise(&Callbacks::onClose);
    }
    // Waiters are released last, after onClose has been raised.
    for (auto& waiter : conn->closeWaiters) {
        waiter->Set(true);
    }
    conn->closeWaiters.clear();
}

// Needs a non-empty queue and no write in progress, since the stream allows one at a time. The
// frame stays at the front until its write completes, because net::buffer refers to its bytes
// without copying them.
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
                                 // A close asked for during sending waits until the queue has run
                                 // empty.
                                 if (conn->closeRequested) {
                                     StartClose(conn);
                                 }
                             }
                         });
}

}  // namespace pallamore
