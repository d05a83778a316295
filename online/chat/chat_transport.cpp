#include "online/chat/chat_transport.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "engine/system/background_work.hpp"
#include "engine/system/log.hpp"

namespace pallamore {

void ManualResetEvent::Set() {
    {
        std::lock_guard lock(mMutex);
        mSignalled = true;
    }
    mCv.notify_all();
}

void ManualResetEvent::Reset() {
    std::lock_guard lock(mMutex);
    mSignalled = false;
}

void ManualResetEvent::Wait() {
    std::unique_lock lock(mMutex);
    mCv.wait(lock, [this] { return mSignalled; });
}

bool ManualResetEvent::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mMutex);
    return mCv.wait_for(lock, timeout, [this] { return mSignalled; });
}

bool ManualResetEvent::IsSet() const {
    std::lock_guard lock(mMutex);
    return mSignalled;
}

namespace {

// Names the transport raises itself; a server event of one of these names is not delivered.
bool IsReservedEventName(const std::string& name) {
    return name == "open" || name == "close" || name == "error" || name == "connect" ||
           name == "disconnect";
}

// Lets the owner's code (its handlers, the log) be reached until the owner leaves: Close waits
// for the calls in progress and lets no new one start. Calls may nest.
class OwnerGate {
  public:
    bool Enter() {
        std::lock_guard lock(mMutex);
        if (mClosed) {
            return false;
        }
        ++mInside;
        return true;
    }
    void Exit() {
        {
            std::lock_guard lock(mMutex);
            --mInside;
        }
        mCv.notify_all();
    }
    void Close() {
        std::unique_lock lock(mMutex);
        mClosed = true;
        mCv.wait(lock, [this] { return mInside == 0; });
    }

  private:
    std::mutex mMutex;
    std::condition_variable mCv;
    int mInside = 0;
    bool mClosed = false;
};

// The owner's code is reached only through one of these.
class OwnerCall {
  public:
    explicit OwnerCall(OwnerGate& gate) : mGate(gate), mOpen(gate.Enter()) {}
    ~OwnerCall() {
        if (mOpen) {
            mGate.Exit();
        }
    }
    OwnerCall(const OwnerCall&) = delete;
    OwnerCall& operator=(const OwnerCall&) = delete;
    explicit operator bool() const { return mOpen; }

  private:
    OwnerGate& mGate;
    bool mOpen;
};

// Log lines of the received-event backlog at most this often.
constexpr std::int64_t kDropReportMillis = 5000;

}  // namespace

// What the transport's threads share with its owner. Nothing in it reaches a static of the game:
// log lines and handlers go through the owner's gate, times come from the chat clock.
struct VyChatCompo::Core {
    Core(std::string endpoint, ChatWebSocket::Options options, ChatFrameLimits frameLimits,
         std::shared_ptr<const ChatClock> chatClock)
        : url(std::move(endpoint)),
          socketOptions(std::move(options)),
          limits(frameLimits),
          clock(std::move(chatClock)) {
        socketOptions.maxFrameBytes = std::min(socketOptions.maxFrameBytes, limits.maxFrameBytes);
    }
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // One connection's threads: their events and settings. The threads end when `active` goes
    // false (a later Connect, TerminateRunningThread, the owner's destruction) or `connected`
    // does.
    struct Session {
        ManualResetEvent suspendEvent{true};
        ManualResetEvent delayEvent{true};
        ManualResetEvent terminateSocketEvent{true};
        ManualResetEvent terminatePingEvent{true};
        std::atomic<bool> active{true};
        std::chrono::milliseconds pingInterval{15000};
        double pingTimeoutSeconds = 10.0;
        int delayUnitMs = 1000;
    };
    struct PendingAck {
        std::int32_t id;
        std::int64_t createdMillis;
        AckCallback action;
    };
    struct ReceivedAck {
        std::int64_t id;
        ChatJson json;
    };

    void SocketThread(Session& s);
    void PingThread(Session& s);
    void Pause(Session& s, std::chrono::milliseconds total) const;
    std::chrono::milliseconds ReconnectPause(const Session& s) const {
        return std::chrono::milliseconds(static_cast<std::int64_t>(reconnectDelay.load()) *
                                         s.delayUnitMs);
    }
    std::shared_ptr<Session> CurrentSession() const {
        std::lock_guard lock(sessionMutex);
        return session;
    }

    void EmitFrame(std::string frame);
    void EmitData(const std::string& ev, const ChatJson* data, AckCallback action);
    void EmitEvent(const ChatEvent& ev);
    void InvokeAck(std::int64_t id, const ChatJson& json);
    void Warn(const std::string& text);

    void OnOpen() {
        opens.fetch_add(1);
        EmitEvent(ChatEvent{"open", nullptr});
    }
    void OnClose() { EmitEvent(ChatEvent{"close", nullptr}); }
    void OnError(const std::string& reason);
    void OnMessage(const std::string& text);
    void QueueEvent(ChatEvent event);

    const std::string url;
    ChatWebSocket::Options socketOptions;
    const ChatFrameLimits limits;
    const std::shared_ptr<const ChatClock> clock;
    OwnerGate gate;

    mutable std::mutex sidMutex;
    std::string sid;
    std::atomic<bool> connected{false};
    std::atomic<bool> thPinging{false};
    std::atomic<bool> thPong{false};
    std::atomic<bool> wsConnected{false};
    // Links the websocket has opened: tells the link a ping went out on from a later one.
    std::atomic<std::uint64_t> opens{0};
    std::atomic<std::int32_t> reconnectDelay{2};

    mutable std::mutex sessionMutex;
    std::shared_ptr<Session> session;

    mutable std::mutex handlersMutex;
    std::map<std::string, std::vector<ChatCallback>> handlers;

    mutable std::mutex ackQueueLock;  // guards ackList, packetId and ackQueue
    std::vector<PendingAck> ackList;
    std::int32_t packetId = 0;
    std::deque<ReceivedAck> ackQueue;

    mutable std::mutex eventQueueLock;  // guards the three below
    std::deque<ChatEvent> eventQueue;
    std::size_t droppedEvents = 0;
    std::size_t droppedSinceReport = 0;
    std::int64_t lastDropReportMillis = 0;

    // Last: destroyed first, so that its network thread, which calls into this core, has ended
    // before anything else of the core goes.
    std::unique_ptr<ChatWebSocket> ws;
};

// ---- The threads --------------------------------------------------------------------------

void VyChatCompo::Core::SocketThread(Session& s) {
    while (connected.load() && s.active.load()) {
        s.suspendEvent.Wait();
        if (!s.active.load()) {
            break;
        }
        s.delayEvent.WaitFor(ReconnectPause(s));
        s.delayEvent.Reset();
        if (!s.active.load() || !connected.load()) {
            break;
        }
        if (!ws->IsConnected()) {
            ws->Connect();
        }
    }
    // A later Connect owns the websocket now: only the current connection's thread closes it.
    if (CurrentSession().get() == &s || !connected.load()) {
        ws->Close();
    }
    s.terminateSocketEvent.Set();
}

void VyChatCompo::Core::Pause(Session& s, std::chrono::milliseconds total) const {
    // Short steps, so that the end of the connection ends the pause.
    const auto end = std::chrono::steady_clock::now() + total;
    while (s.active.load() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::min(std::chrono::milliseconds(20),
                                             std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 end - std::chrono::steady_clock::now()) +
                                                 std::chrono::milliseconds(1)));
    }
}

void VyChatCompo::Core::PingThread(Session& s) {
    while (connected.load() && s.active.load()) {
        s.suspendEvent.Wait();
        if (!s.active.load()) {
            break;
        }
        // A ping goes out only on a link that is up now: `wsConnected` is what the last frame
        // saw, and may still hold a link that has gone since (a Close and a Connect between two
        // frames). The wait for its pong starts once it is sent and ends with that link: a pong
        // missing from a link that went down closes nothing, above all not the one that the
        // socket thread has opened since.
        const std::uint64_t link = opens.load();
        if (wsConnected.load() && ws->IsConnected()) {
            thPinging.store(true);
            thPong.store(false);
            const bool sent = ws->Send(EncodeEioPacket(EioKind::Ping));
            const auto start = std::chrono::steady_clock::now();
            const auto timeout = std::chrono::duration<double>(s.pingTimeoutSeconds);
            const auto sameLink = [&] { return ws->IsConnected() && opens.load() == link; };
            while (sent && sameLink() && thPinging.load() && s.active.load() &&
                   std::chrono::steady_clock::now() - start < timeout) {
                Pause(s, std::chrono::milliseconds(200));
            }
            if (sent && !thPong.load() && s.active.load() && sameLink()) {
                Warn("chat: no pong within the ping time-out; reconnecting");
                ws->Close();
            }
            thPinging.store(false);
            s.delayEvent.WaitFor(s.pingInterval);
        } else {
            s.delayEvent.WaitFor(ReconnectPause(s));
        }
        s.delayEvent.Reset();
    }
    s.terminatePingEvent.Set();
}

// ---- Sending and raising ------------------------------------------------------------------

void VyChatCompo::Core::EmitFrame(std::string frame) {
    if (ws) {
        ws->Send(std::move(frame));
    }
}

void VyChatCompo::Core::EmitData(const std::string& ev, const ChatJson* data, AckCallback action) {
    std::int32_t id = -1;
    if (action) {
        std::lock_guard lock(ackQueueLock);
        id = ++packetId;
        ackList.push_back(PendingAck{id, clock->NowMillis(), std::move(action)});
    }
    if (std::optional<std::string> frame = EncodeChatEvent(ev, data, id)) {
        EmitFrame(std::move(*frame));
    }
}

void VyChatCompo::Core::EmitEvent(const ChatEvent& ev) {
    const OwnerCall call(gate);
    if (!call) {
        return;
    }
    std::vector<ChatCallback> list;
    {
        std::lock_guard lock(handlersMutex);
        auto it = handlers.find(ev.name);
        if (it == handlers.end()) {
            return;
        }
        list = it->second;
    }
    for (const ChatCallback& callback : list) {
        try {
            if (callback.fn) {
                callback.fn(ev);
            }
        } catch (...) {
            // A failing handler does not stop the others.
        }
    }
}

void VyChatCompo::Core::InvokeAck(std::int64_t id, const ChatJson& json) {
    AckCallback action;
    {
        std::lock_guard lock(ackQueueLock);
        for (auto it = ackList.begin(); it != ackList.end(); ++it) {
            if (it->id == id) {
                action = std::move(it->action);
                ackList.erase(it);
                break;
            }
        }
    }
    if (action) {
        action(json);
    }
}

void VyChatCompo::Core::Warn(const std::string& text) {
    if (const OwnerCall call(gate); call) {
        engine::LogWarning(text);
    }
}

// ---- Receiving (the websocket's network thread) -------------------------------------------

void VyChatCompo::Core::OnError(const std::string& reason) {
    Warn("chat: websocket error: " + reason);
    EmitEvent(ChatEvent{"error", nullptr});
    std::int32_t delay = reconnectDelay.load();
    while (delay < 60 && !reconnectDelay.compare_exchange_weak(delay, delay * 2)) {
    }
}

void VyChatCompo::Core::QueueEvent(ChatEvent event) {
    std::lock_guard lock(eventQueueLock);
    eventQueue.push_back(std::move(event));
    if (eventQueue.size() > kMaxQueuedEvents) {
        eventQueue.pop_front();
        ++droppedEvents;
        ++droppedSinceReport;
    }
}

void VyChatCompo::Core::OnMessage(const std::string& text) {
    ChatDecodeError error = ChatDecodeError::None;
    std::optional<ChatPacket> packet = DecodeChatFrame(text, limits, &error);
    if (!packet) {
        Warn(std::string("chat: dropped an inbound frame (") + ChatDecodeErrorText(error) + ", " +
             std::to_string(text.size()) + " bytes)");
        return;
    }
    switch (packet->eio) {
        case EioKind::Open: {
            if (packet->json && packet->json->is_object()) {
                auto it = packet->json->find("sid");
                if (it != packet->json->end() && it->is_string()) {
                    std::lock_guard lock(sidMutex);
                    sid = it->get<std::string>();
                }
            }
            EmitEvent(ChatEvent{"open", nullptr});
            reconnectDelay.store(2);
            return;
        }
        case EioKind::Close:
            EmitEvent(ChatEvent{"close", nullptr});
            return;
        case EioKind::Ping:
            EmitFrame(EncodeEioPacket(EioKind::Pong));
            return;
        case EioKind::Pong:
            thPong.store(true);
            thPinging.store(false);
            return;
        case EioKind::Message:
            break;
        default:
            return;
    }
    if (!packet->json || !packet->sio) {
        return;
    }
    if (*packet->sio == SioKind::Ack) {
        std::lock_guard lock(ackQueueLock);
        const bool pending =
            std::any_of(ackList.begin(), ackList.end(),
                        [&](const PendingAck& ack) { return ack.id == packet->id; });
        if (pending) {
            ackQueue.push_back(ReceivedAck{packet->id, std::move(*packet->json)});
        }
        return;
    }
    if (*packet->sio != SioKind::Event) {
        return;
    }
    std::optional<ChatEvent> event = ParseChatEvent(*packet->json);
    if (!event) {
        Warn("chat: dropped an event whose payload is not [name] or [name, object]");
        return;
    }
    if (IsReservedEventName(event->name)) {
        Warn("chat: dropped a server event named \"" + event->name + "\"");
        return;
    }
    QueueEvent(std::move(*event));
}

// ---- VyChatCompo --------------------------------------------------------------------------

VyChatCompo::VyChatCompo(std::string endpoint, ChatWebSocket::Options socketOptions,
                         ChatFrameLimits limits, std::shared_ptr<const ChatClock> clock)
    : mCore(std::make_shared<Core>(std::move(endpoint), std::move(socketOptions), limits,
                                   clock ? std::move(clock) : ChatClock::Steady())) {}

VyChatCompo::~VyChatCompo() {
    Shutdown();
}

void VyChatCompo::Shutdown() {
    // No handler of the owner runs from here on; the threads end by themselves and the last of
    // the core's owners frees it.
    mCore->gate.Close();
    mCore->connected.store(false);
    if (const std::shared_ptr<Core::Session> session = mCore->CurrentSession()) {
        session->active.store(false);
        session->suspendEvent.Set();
        session->delayEvent.Set();
    }
    if (mCore->ws) {
        mCore->ws->Cancel();
    }
}

std::string VyChatCompo::UrlForHost(std::string_view host) {
    return "wss://" + std::string(host) + "/socket.io/?EIO=4&transport=websocket";
}

void VyChatCompo::Init() {
    Core& core = *mCore;
    {
        std::lock_guard lock(core.sidMutex);
        core.sid.clear();
    }
    {
        std::lock_guard lock(core.ackQueueLock);
        core.packetId = 0;
    }
    if (!core.ws) {  // one websocket client for the transport's whole life
        core.ws = std::make_unique<ChatWebSocket>(core.url, core.socketOptions);
        // The network thread ends before the core goes (the websocket is its last member), so
        // the callbacks hold it by a plain pointer: they never own it.
        Core* raw = mCore.get();
        core.ws->SetCallbacks(
            {[raw] { raw->OnOpen(); }, [raw](std::string text) { raw->OnMessage(text); },
             [raw](const std::string& reason) { raw->OnError(reason); }, [raw] { raw->OnClose(); },
             [raw](const std::string& text) { raw->Warn(text); }});
    }
    core.wsConnected.store(false);
    core.connected.store(false);
    if (autoConnect) {
        Connect();
    }
}

void VyChatCompo::Connect() {
    Core& core = *mCore;
    if (!core.ws) {
        return;
    }
    core.connected.store(true);
    auto session = std::make_shared<Core::Session>();
    session->pingInterval =
        std::chrono::milliseconds(static_cast<std::int64_t>(std::floor(pingInterval * 1000.0f)));
    session->pingTimeoutSeconds = pingTimeout;
    session->delayUnitMs = delayUnitMs;
    session->terminateSocketEvent.Reset();
    session->terminatePingEvent.Reset();
    {
        std::lock_guard lock(core.sessionMutex);
        if (core.session) {
            // The previous connection's threads end as soon as they notice.
            core.session->active.store(false);
            core.session->suspendEvent.Set();
            core.session->delayEvent.Set();
        }
        core.session = session;
    }
    // Nothing joins the threads: each counts as background work until it has returned and let go
    // of the core, so that the way out of the game also waits for the websocket and its TLS
    // objects, which the last holder of the core frees.
    const auto start = [&](const char* name, void (Core::*run)(Core::Session&)) {
        std::thread([core = mCore, session, run,
                     work = engine::BackgroundWork::Begin(name)]() mutable {
            ((*core).*run)(*session);
            core.reset();
            session.reset();
            work.End();
        }).detach();
    };
    start("chat socket thread", &Core::SocketThread);
    start("chat ping thread", &Core::PingThread);
}

void VyChatCompo::Update() {
    Core& core = *mCore;
    std::deque<ChatEvent> events;
    std::int64_t dropped = 0;
    {
        std::lock_guard lock(core.eventQueueLock);
        const std::size_t n = std::min(core.eventQueue.size(), kMaxEventsPerUpdate);
        const auto end = core.eventQueue.begin() + static_cast<std::ptrdiff_t>(n);
        events.insert(events.end(), std::make_move_iterator(core.eventQueue.begin()),
                      std::make_move_iterator(end));
        core.eventQueue.erase(core.eventQueue.begin(), end);
        const std::int64_t now = core.clock->NowMillis();
        if (core.droppedSinceReport > 0 && now - core.lastDropReportMillis >= kDropReportMillis) {
            dropped = static_cast<std::int64_t>(core.droppedSinceReport);
            core.droppedSinceReport = 0;
            core.lastDropReportMillis = now;
        }
    }
    if (dropped > 0) {
        engine::LogWarning("chat: " + std::to_string(dropped) +
                           " received events dropped unread (more than " +
                           std::to_string(kMaxQueuedEvents) + " were waiting)");
    }
    for (const ChatEvent& ev : events) {
        core.EmitEvent(ev);
    }
    std::deque<Core::ReceivedAck> acks;
    {
        std::lock_guard lock(core.ackQueueLock);
        acks.swap(core.ackQueue);
    }
    for (const Core::ReceivedAck& ack : acks) {
        core.InvokeAck(ack.id, ack.json);
    }
    if (core.ws) {
        const bool now = core.ws->IsConnected();
        if (now != core.wsConnected.load()) {
            core.wsConnected.store(now);
            core.EmitEvent(ChatEvent{now ? "connect" : "disconnect", nullptr});
        }
    }
    std::lock_guard lock(core.ackQueueLock);
    if (!core.ackList.empty() && core.clock->NowMillis() - core.ackList.front().createdMillis >=
                                     static_cast<std::int64_t>(std::llround(
                                         static_cast<double>(ackExpirationTime) * 1000.0))) {
        core.ackList.erase(core.ackList.begin());
    }
}

void VyChatCompo::Close() {
    mCore->connected.store(false);
    // The goodbye goes out before the threads end: the socket thread closes the websocket as it
    // ends, and the frames are sent ahead of that close.
    EmitClose();
    TerminateRunningThread();
}

void VyChatCompo::TerminateRunningThread() {
    const std::shared_ptr<Core::Session> session = mCore->CurrentSession();
    if (!session) {
        return;
    }
    session->suspendEvent.Set();
    // Threads already told to end had their waits then: quitting waits once.
    if (!session->active.exchange(false)) {
        return;
    }
    session->delayEvent.Set();
    session->terminateSocketEvent.WaitFor(std::chrono::milliseconds(100));
    session->delayEvent.Set();
    session->terminatePingEvent.WaitFor(std::chrono::milliseconds(100));
}

void VyChatCompo::VerifyingConnection() {
    Core& core = *mCore;
    if (core.connected.load() && core.ws && !core.ws->IsConnected()) {
        core.reconnectDelay.store(2);
        if (auto session = core.CurrentSession()) {
            session->delayEvent.Set();
        }
    }
}

void VyChatCompo::SuspendThread() {
    if (auto session = mCore->CurrentSession()) {
        session->suspendEvent.Reset();
    }
}

void VyChatCompo::ResumeThread() {
    if (auto session = mCore->CurrentSession()) {
        session->suspendEvent.Set();
    }
}

void VyChatCompo::On(const std::string& ev, ChatCallback callback) {
    std::lock_guard lock(mCore->handlersMutex);
    mCore->handlers[ev].push_back(std::move(callback));
}

void VyChatCompo::Off(const std::string& ev, const ChatCallback& callback) {
    std::lock_guard lock(mCore->handlersMutex);
    auto& handlers = mCore->handlers;
    auto it = handlers.find(ev);
    if (it == handlers.end()) {
        return;
    }
    auto& list = it->second;
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
        if (entry->SameAs(callback)) {
            list.erase(entry);
            break;
        }
    }
    if (list.empty()) {
        handlers.erase(it);
    }
}

void VyChatCompo::Emit(const std::string& ev) {
    mCore->EmitData(ev, nullptr, nullptr);
}

void VyChatCompo::Emit(const std::string& ev, AckCallback action) {
    mCore->EmitData(ev, nullptr, std::move(action));
}

void VyChatCompo::Emit(const std::string& ev, const ChatJson& data) {
    mCore->EmitData(ev, &data, nullptr);
}

void VyChatCompo::Emit(const std::string& ev, const ChatJson& data, AckCallback action) {
    mCore->EmitData(ev, &data, std::move(action));
}

void VyChatCompo::EmitClose() {
    // Nothing to say goodbye to once the websocket is down: sending would only be refused.
    if (mCore->ws && mCore->ws->IsConnected()) {
        mCore->EmitFrame(EncodeEioPacket(EioKind::Message, "1"));
        mCore->EmitFrame(EncodeEioPacket(EioKind::Close));
    }
}

void VyChatCompo::EmitEvent(const ChatEvent& ev) {
    mCore->EmitEvent(ev);
}

void VyChatCompo::OnOpen() {
    mCore->OnOpen();
}

void VyChatCompo::OnMessage(std::string text) {
    mCore->OnMessage(text);
}

void VyChatCompo::OnError(const std::string& reason) {
    mCore->OnError(reason);
}

void VyChatCompo::OnClose() {
    mCore->OnClose();
}

std::int32_t VyChatCompo::ReconnectDelay() const {
    return mCore->reconnectDelay.load();
}

bool VyChatCompo::IsConnected() const {
    return mCore->connected.load();
}

ChatWebSocket* VyChatCompo::socket() const {
    return mCore->ws.get();
}

ChatSocketFailure VyChatCompo::LastFailure() const {
    return mCore->ws ? mCore->ws->LastFailure() : ChatSocketFailure::None;
}

std::string VyChatCompo::sid() const {
    std::lock_guard lock(mCore->sidMutex);
    return mCore->sid;
}

std::size_t VyChatCompo::PendingAckCount() const {
    std::lock_guard lock(mCore->ackQueueLock);
    return mCore->ackList.size();
}

std::size_t VyChatCompo::QueuedEventCount() const {
    std::lock_guard lock(mCore->eventQueueLock);
    return mCore->eventQueue.size();
}

std::size_t VyChatCompo::DroppedEventCount() const {
    std::lock_guard lock(mCore->eventQueueLock);
    return mCore->droppedEvents;
}

const ChatFrameLimits& VyChatCompo::Limits() const {
    return mCore->limits;
}

}  // namespace pallamore
