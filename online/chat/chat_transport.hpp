#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/main_thread_queue.hpp"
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
class VyChatCompo {
  public:
    using AckCallback = std::function<void(const ChatJson&)>;

    // `url`: "wss://<chat host>/socket.io/?EIO=4&transport=websocket".
    VyChatCompo(std::string url, ChatWebSocket::Options socketOptions = {},
                ChatFrameLimits limits = {});
    ~VyChatCompo();
    VyChatCompo(const VyChatCompo&) = delete;
    VyChatCompo& operator=(const VyChatCompo&) = delete;

    // The endpoint for a chat host "host[:port]".
    static std::string UrlForHost(std::string_view host);

    bool autoConnect = true;
    // Pause of the socket thread between connection checks (and of the ping thread while the
    // websocket is down), in units of `delayUnitMs`: 2, doubled on each websocket error while
    // below 60 (so 2, 4, ..., 64), back to 2 on an open packet and on VerifyingConnection.
    std::atomic<std::int32_t> reconnectDelay{2};
    float ackExpirationTime = 1800.0f;
    float pingInterval = 15.0f;
    float pingTimeout = 10.0f;
    // Milliseconds of one `reconnectDelay` unit (a second; tests shorten it).
    int delayUnitMs = 1000;

    void Init();
    void Connect();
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

    bool IsConnected() const { return connected.load(); }
    ChatWebSocket* socket() const { return ws.get(); }
    std::string sid() const;
    std::size_t PendingAckCount() const;
    const ChatFrameLimits& Limits() const { return mLimits; }

  private:
    struct Session {
        ManualResetEvent suspendEvent{true};
        ManualResetEvent delayEvent{true};
        ManualResetEvent terminateSocketEvent{true};
        ManualResetEvent terminatePingEvent{true};
        std::atomic<bool> active{true};
        std::thread socketThread;
        std::thread pingThread;
    };
    struct PendingAck {
        std::int32_t id;
        std::chrono::steady_clock::time_point created;
        AckCallback action;
    };

    void SocketThread(std::shared_ptr<Session> session);
    void PingThread(std::shared_ptr<Session> session);
    void EmitFrame(std::string frame);
    void EmitData(const std::string& ev, const ChatJson* data, AckCallback action);
    void InvokeAck(std::int32_t id, const ChatJson& json);
    std::shared_ptr<Session> CurrentSession() const;
    void JoinEndedSessions(bool all);

    std::string url;
    ChatWebSocket::Options mSocketOptions;
    ChatFrameLimits mLimits;

    mutable std::mutex mSidMutex;
    std::string _sid;
    std::atomic<bool> connected{false};
    std::atomic<bool> thPinging{false};
    std::atomic<bool> thPong{false};
    std::atomic<bool> wsConnected{false};

    mutable std::mutex mSessionMutex;
    std::shared_ptr<Session> mSession;
    std::vector<std::shared_ptr<Session>> mRetired;

    mutable std::mutex mHandlersMutex;
    std::map<std::string, std::vector<ChatCallback>> handlers;

    mutable std::mutex ackQueueLock;  // guards ackList
    std::vector<PendingAck> ackList;
    std::int32_t packetId = 0;

    engine::MainThreadQueue eventQueue;
    engine::MainThreadQueue ackQueue;

    std::unique_ptr<ChatWebSocket> ws;
};

}  // namespace pallamore
