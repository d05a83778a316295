#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace boost::system {
class error_code;
}

namespace pallamore {

// The parts of a "wss://host[:port]/path" address.
struct ChatUrl {
    std::string host;
    std::string port = "443";
    std::string target = "/";
    // Nothing when the text is not a secure websocket address with a host.
    static std::optional<ChatUrl> Parse(std::string_view url);
};

// Why the last connection attempt failed, or what ended the last connection.
enum class ChatSocketFailure {
    None,         // connected, or nothing tried yet
    Address,      // not a secure websocket address
    TrustStore,   // the extra authorities could not be read
    NoAnswer,     // the name lookup, the connection or the handshakes did not complete
    Certificate,  // the server's certificate was refused (authority or host name)
    Refused,      // the server refused the websocket handshake
    Lost,         // an open connection broke
};

// A secure websocket client for one address, reused for every connection. The server's
// certificate is always verified, against the system's trust store plus an optional PEM file of
// extra authorities, and must name the host (DNS name or IP address); nothing skips that.
//
// Its own network thread runs every socket operation and raises the open, message, error and
// close callbacks; Connect blocks the calling thread until the handshake ended. Send may be
// called from any thread; frames go out one at a time in the order given.
class ChatWebSocket {
  public:
    struct Callbacks {
        std::function<void()> onOpen;
        std::function<void(std::string text)> onMessage;
        std::function<void(const std::string& reason)> onError;
        std::function<void()> onClose;
        // Diagnostics worth a log line (a dropped frame); the owner decides where they go.
        std::function<void(const std::string& text)> onWarning;
    };
    struct Options {
        std::string caFile;                     // extra trusted authorities (PEM); empty: none
        std::size_t maxFrameBytes = 64 * 1024;  // a longer inbound frame is dropped whole
        int handshakeTimeoutMs = 5000;
    };

    ChatWebSocket(std::string url, Options options);
    ~ChatWebSocket();
    ChatWebSocket(const ChatWebSocket&) = delete;
    ChatWebSocket& operator=(const ChatWebSocket&) = delete;

    // Set before the first Connect.
    void SetCallbacks(Callbacks callbacks);

    // Resolves, connects, verifies the certificate and runs the websocket handshake. A failure
    // raises onError (with the reason) and returns false. Does nothing while connected. An
    // attempt that outlasts its time limit is cancelled, and Connect returns once the attempt has
    // ended (a name lookup in progress ends only when it returns): nothing of it is left running.
    bool Connect();
    // Closes the connection (the close handshake, bounded); onClose follows. Nothing when not
    // connected.
    void Close();
    // Queues one text frame; refused (onError, false) when not connected.
    bool Send(std::string text);
    bool IsConnected() const { return mConnected.load(); }
    // Aborts a connection attempt or connection at once (no close handshake).
    void Cancel();

    const std::string& Url() const { return mUrl; }
    // Frames dropped for their size since the start.
    std::size_t DroppedFrames() const { return mDroppedFrames.load(); }
    ChatSocketFailure LastFailure() const { return mLastFailure.load(); }

  private:
    struct Impl;
    struct Conn;
    // Calls one of the callbacks outside the lock (a callback may call back into this object).
    template <typename Slot, typename... Args>
    void Raise(Slot Callbacks::*slot, Args&&... args) {
        Slot callback;
        {
            std::lock_guard lock(mCallbackMutex);
            callback = mCallbacks.*slot;
        }
        if (callback) {
            callback(std::forward<Args>(args)...);
        }
    }
    void RaiseError(const std::string& reason) { Raise(&Callbacks::onError, reason); }
    void StartRead(Impl* impl, const std::shared_ptr<Conn>& conn);
    void EndConnection(Impl* impl, const std::shared_ptr<Conn>& conn,
                       const boost::system::error_code& ec);
    void DoWrite(Impl* impl, const std::shared_ptr<Conn>& conn);
    static void StartClose(const std::shared_ptr<Conn>& conn);

    std::string mUrl;
    Options mOptions;
    std::atomic<bool> mConnected{false};
    std::atomic<std::size_t> mDroppedFrames{0};
    std::atomic<ChatSocketFailure> mLastFailure{ChatSocketFailure::None};
    std::mutex mCallbackMutex;
    Callbacks mCallbacks;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace pallamore
