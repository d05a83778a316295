#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "online/chat/chat_clock.hpp"
#include "online/chat/chat_codec.hpp"
#include "online/chat/chat_websocket.hpp"

namespace pallamore {

// A manual-reset event: Set opens it until Reset; waiters pass while it is open.
class ManualResetEvent {
  public:
    explicit ManualResetEvent(bool signalled) : mSignalled(signalled) {}
    void Set();
    void Reset();
    void Wait();
    // True when it was open before the time ran out.
    bool WaitFor(std::chrono::milliseconds timeout);
    bool IsSet() const;

  private:
    mutable std::mutex mMutex;
    std::condition_variable mCv;
    bool mSignalled;
};

// One handler of a received event. Two handlers are the same when they name the same target
// object and method (what Off compares).
struct ChatCallback {
    const void* target = nullptr;
    std::string method;
    std::function<void(const ChatEvent&)> fn;
    bool SameAs(const ChatCallback& other) const {
        return target == other.target && method == other.method;
    }
};

// The chat's client for its socket.io server: Engine.IO version 4 text packets over one secure
// websocket. A socket thread keeps the websocket connected and a ping thread keeps it alive;
// received events wait in a queue until the owner's per-frame Update raises them on the main
// thread, while "open", "close" and "error" reach their handlers at once on the thread they arose
// on. The owner calls Init, Update once per frame, and Close.
//
// Threads and ownership: the websocket, the queues, the handlers and the connection state live in
// a shared core that the socket and ping threads own with this object. The threads are never
// joined: each ends by itself once its connection is over (at most a moment after Close, or
// after a name lookup or handshake in progress has ended) and the last of the three owners frees
// the core. Destroying this object waits for no thread; no handler is called once its destructor
// has returned (it waits for a handler call in progress, which only sets flags and queues frames).
// Never destroy it, nor call Shutdown, from one of its own handlers.
class VyChatCompo {
  public:
    using AckCallback = std::function<void(const ChatJson&)>;

    // Received events waiting for the main thread at most; a longer backlog loses its oldest.
    static constexpr std::size_t kMaxQueuedEvents = 500;
    // Events raised by one Update at most; the rest wait for the next frames.
    static constexpr std::size_t kMaxEventsPerUpdate = 64;

    // `url`: "wss://<chat host>/socket.io/?EIO=4&transport=websocket".
    explicit VyChatCompo(std::string url, ChatWebSocket::Options socketOptions = {},
                         ChatFrameLimits limits = {},
                         std::shared_ptr<const ChatClock> clock = ChatClock::Steady());
    ~VyChatCompo();
    VyChatCompo(const VyChatCompo&) = delete;
    VyChatCompo& operator=(const VyChatCompo&) = delete;

    // The endpoint for a chat host "host[:port]".
    static std::string UrlForHost(std::string_view host);

    // Settings, read when the threads start (Connect) or by Update.
    bool autoConnect = true;
    float ackExpirationTime = 1800.0f;
    float pingInterval = 15.0f;
    float pingTimeout = 10.0f;
    // Milliseconds of one reconnection-delay unit (a second; tests shorten it).
    int delayUnitMs = 1000;

    // Pause of the socket thread between connection checks (and of the ping thread while the
    // websocket is down), in units of `delayUnitMs`: 2, doubled on each websocket error while
    // below 60 (so 2, 4, ..., 64), back to 2 on an open packet and on VerifyingConnection.
    std::int32_t ReconnectDelay() const;

    void Init();
    void Connect();
    // Ends the transport's ties to its owner: waits for a handler call in progress, calls no
    // handler afterwards, and tells the threads to end without waiting for them. For good: the
    // transport is then only to be destroyed. The destructor does it too.
    void Shutdown();
    void Update();
    void Close();
    void TerminateRunningThread();
    void VerifyingConnection();
    void SuspendThread();
    void ResumeThread();

    void On(const std::string& ev, ChatCallback callback);
    void Off(const std::string& ev, const ChatCallback& callback);
    void Emit(const std::string& ev);
    void Emit(const std::string& ev, AckCallback action);
    void Emit(const std::string& ev, const ChatJson& data);
    void Emit(const std::string& ev, const ChatJson& data, AckCallback action);
    void EmitClose();
    void EmitEvent(const ChatEvent& ev);

    // The websocket's callbacks (its network thread).
    void OnOpen();
    void OnMessage(std::string text);
    void OnError(const std::string& reason);
    void OnClose();

    bool IsConnected() const;
    ChatWebSocket* socket() const;
    // Why the last connection attempt failed (None once connected).
    ChatSocketFailure LastFailure() const;
    std::string sid() const;
    std::size_t PendingAckCount() const;
    // Received events waiting for Update, and those dropped because too many were waiting.
    std::size_t QueuedEventCount() const;
    std::size_t DroppedEventCount() const;
    const ChatFrameLimits& Limits() const;

  private:
    struct Core;
    std::shared_ptr<Core> mCore;
};

}  // namespace pallamore
