#include "online/chat/chat_transport.hpp"

#include <cmath>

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

}  // namespace

VyChatCompo::VyChatCompo(std::string endpoint, ChatWebSocket::Options socketOptions,
                         ChatFrameLimits limits)
    : url(std::move(endpoint)), mSocketOptions(std::move(socketOptions)), mLimits(limits) {
    mSocketOptions.maxFrameBytes = std::min(mSocketOptions.maxFrameBytes, mLimits.maxFrameBytes);
}

VyChatCompo::~VyChatCompo() {
    TerminateRunningThread();
    if (ws) {
        ws->Cancel();
    }
    {
        std::lock_guard lock(mSessionMutex);
        if (mSession) {
            mRetired.push_back(std::move(mSession));
        }
    }
    JoinEndedSessions(true);
    ws.reset();
}

std::string VyChatCompo::UrlForHost(std::string_view host) {
    return "wss://" + std::string(host) + "/socket.io/?EIO=4&transport=websocket";
}

void VyChatCompo::Init() {
    {
        std::lock_guard lock(mSidMutex);
        _sid.clear();
    }
    packetId = 0;
    ws = std::make_unique<ChatWebSocket>(url, mSocketOptions);
    ws->SetCallbacks(
        {[this] { OnOpen(); }, [this](std::string text) { OnMessage(std::move(text)); },
         [this](const std::string& reason) { OnError(reason); }, [this] { OnClose(); }});
    wsConnected.store(false);
    connected.store(false);
    if (autoConnect) {
        Connect();
    }
}

std::shared_ptr<VyChatCompo::Session> VyChatCompo::CurrentSession() const {
    std::lock_guard lock(mSessionMutex);
    return mSession;
}

void VyChatCompo::JoinEndedSessions(bool all) {
    std::vector<std::shared_ptr<Session>> done;
    {
        std::lock_guard lock(mSessionMutex);
        for (auto it = mRetired.begin(); it != mRetired.end();) {
            if (all || ((*it)->terminateSocketEvent.IsSet() && (*it)->terminatePingEvent.IsSet())) {
                done.push_back(*it);
                it = mRetired.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& session : done) {
        session->active.store(false);
        session->suspendEvent.Set();
        session->delayEvent.Set();
        if (session->socketThread.joinable()) {
            session->socketThread.join();
        }
        if (session->pingThread.joinable()) {
            session->pingThread.join();
        }
    }
}

void VyChatCompo::Connect() {
    if (!ws) {
        return;
    }
    JoinEndedSessions(false);
    connected.store(true);
    auto session = std::make_shared<Session>();
    {
        std::lock_guard lock(mSessionMutex);
        if (mSession) {
            mSession->active.store(false);
            mSession->suspendEvent.Set();
            mSession->delayEvent.Set();
            mRetired.push_back(mSession);
        }
        mSession = session;
    }
    session->terminateSocketEvent.Reset();
    session->terminatePingEvent.Reset();
    // Each thread counts as background work until its function returns, so that the way out of
    // the game waits for a thread that outlives its transport.
    session->socketThread = std::thread(
        [this, session, work = engine::BackgroundWork::Begin("chat socket thread")]() mutable {
            SocketThread(session);
            work.End();
        });
    session->pingThread = std::thread(
        [this, session, work = engine::BackgroundWork::Begin("chat ping thread")]() mutable {
            PingThread(session);
            work.End();
        });
}

void VyChatCompo::SocketThread(std::shared_ptr<Session> session) {
    while (connected.load() && session->active.load()) {
        session->suspendEvent.Wait();
        if (!session->active.load()) {
            break;
        }
        session->delayEvent.WaitFor(std::chrono::milliseconds(
            static_cast<std::int64_t>(reconnectDelay.load()) * delayUnitMs));
        session->delayEvent.Reset();
        if (!session->active.load() || !connected.load()) {
            break;
        }
        if (!ws->IsConnected()) {
            ws->Connect();
        }
    }
    // A later Connect owns the websocket now: only the current connection's thread closes it.
    if (CurrentSession() == session || !connected.load()) {
        ws->Close();
    }
    session->terminateSocketEvent.Set();
}

void VyChatCompo::PingThread(std::shared_ptr<Session> session) {
    const auto interval =
        std::chrono::milliseconds(static_cast<std::int64_t>(std::floor(pingInterval * 1000.0f)));
    auto pause = [&session](std::chrono::milliseconds total) {
        // Short steps so that the end of the connection ends the pause.
        const auto end = std::chrono::steady_clock::now() + total;
        while (session->active.load() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(
                std::min(std::chrono::milliseconds(20),
                         std::chrono::duration_cast<std::chrono::milliseconds>(
                             end - std::chrono::steady_clock::now()) +
                             std::chrono::milliseconds(1)));
        }
    };
    while (connected.load() && session->active.load()) {
        session->suspendEvent.Wait();
        if (!session->active.load()) {
            break;
        }
        if (wsConnected.load()) {
            thPinging.store(true);
            thPong.store(false);
            EmitFrame(EncodeEioPacket(EioKind::Ping));
            const auto start = std::chrono::steady_clock::now();
            const auto timeout = std::chrono::duration<double>(pingTimeout);
            while (ws->IsConnected() && thPinging.load() && session->active.load() &&
                   std::chrono::steady_clock::now() - start < timeout) {
                pause(std::chrono::milliseconds(200));
            }
            if (!thPong.load() && session->active.load()) {
                engine::LogWarning("chat: no pong within the ping time-out; reconnecting");
                ws->Close();
            }
            session->delayEvent.WaitFor(interval);
        } else {
            session->delayEvent.WaitFor(std::chrono::milliseconds(
                static_cast<std::int64_t>(reconnectDelay.load()) * delayUnitMs));
        }
        session->delayEvent.Reset();
    }
    session->terminatePingEvent.Set();
}

void VyChatCompo::Update() {
    eventQueue.Drain();
    ackQueue.Drain();
    if (ws) {
        const bool now = ws->IsConnected();
        if (now != wsConnected.load()) {
            wsConnected.store(now);
            EmitEvent(ChatEvent{now ? "connect" : "disconnect", nullptr});
        }
    }
    std::lock_guard lock(ackQueueLock);
    if (!ackList.empty() && std::chrono::steady_clock::now() - ackList.front().created >=
                                std::chrono::duration<double>(ackExpirationTime)) {
        ackList.erase(ackList.begin());
    }
}

void VyChatCompo::Close() {
    connected.store(false);
    // The goodbye goes out before the threads end: the socket thread closes the websocket as it
    // ends, and the frames are sent ahead of that close.
    EmitClose();
    TerminateRunningThread();
}

void VyChatCompo::TerminateRunningThread() {
    const std::shared_ptr<Session> session = CurrentSession();
    if (!session) {
        return;
    }
    session->active.store(false);
    session->suspendEvent.Set();
    if (session->socketThread.joinable()) {
        session->delayEvent.Set();
        session->terminateSocketEvent.WaitFor(std::chrono::milliseconds(100));
    }
    if (session->pingThread.joinable()) {
        session->delayEvent.Set();
        session->terminatePingEvent.WaitFor(std::chrono::milliseconds(100));
    }
}

void VyChatCompo::VerifyingConnection() {
    if (connected.load() && ws && !ws->IsConnected()) {
        reconnectDelay.store(2);
        if (auto session = CurrentSession()) {
            session->delayEvent.Set();
        }
    }
}

void VyChatCompo::SuspendThread() {
    if (auto session = CurrentSession()) {
        session->suspendEvent.Reset();
    }
}

void VyChatCompo::ResumeThread() {
    if (auto session = CurrentSession()) {
        session->suspendEvent.Set();
    }
}

void VyChatCompo::On(const std::string& ev, ChatCallback callback) {
    std::lock_guard lock(mHandlersMutex);
    handlers[ev].push_back(std::move(callback));
}

void VyChatCompo::Off(const std::string& ev, const ChatCallback& callback) {
    std::lock_guard lock(mHandlersMutex);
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

void VyChatCompo::EmitFrame(std::string frame) {
    if (ws) {
        ws->Send(std::move(frame));
    }
}

void VyChatCompo::EmitData(const std::string& ev, const ChatJson* data, AckCallback action) {
    std::int32_t id = -1;
    if (action) {
        std::lock_guard lock(ackQueueLock);
        id = ++packetId;
        ackList.push_back(PendingAck{id, std::chrono::steady_clock::now(), std::move(action)});
    }
    if (std::optional<std::string> frame = EncodeChatEvent(ev, data, id)) {
        EmitFrame(std::move(*frame));
    }
}

void VyChatCompo::Emit(const std::string& ev) {
    EmitData(ev, nullptr, nullptr);
}

void VyChatCompo::Emit(const std::string& ev, AckCallback action) {
    EmitData(ev, nullptr, std::move(action));
}

void VyChatCompo::Emit(const std::string& ev, const ChatJson& data) {
    EmitData(ev, &data, nullptr);
}

void VyChatCompo::Emit(const std::string& ev, const ChatJson& data, AckCallback action) {
    EmitData(ev, &data, std::move(action));
}

void VyChatCompo::EmitClose() {
    // Nothing to say goodbye to once the websocket is down: sending would only be refused.
    if (ws && ws->IsConnected()) {
        EmitFrame(EncodeEioPacket(EioKind::Message, "1"));
        EmitFrame(EncodeEioPacket(EioKind::Close));
    }
}

void VyChatCompo::EmitEvent(const ChatEvent& ev) {
    std::vector<ChatCallback> list;
    {
        std::lock_guard lock(mHandlersMutex);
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

void VyChatCompo::InvokeAck(std::int32_t id, const ChatJson& json) {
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

std::string VyChatCompo::sid() const {
    std::lock_guard lock(mSidMutex);
    return _sid;
}

std::size_t VyChatCompo::PendingAckCount() const {
    std::lock_guard lock(ackQueueLock);
    return ackList.size();
}

void VyChatCompo::OnOpen() {
    EmitEvent(ChatEvent{"open", nullptr});
}

void VyChatCompo::OnClose() {
    EmitEvent(ChatEvent{"close", nullptr});
}

void VyChatCompo::OnError(const std::string& reason) {
    engine::LogWarning("chat: websocket error: " + reason);
    EmitEvent(ChatEvent{"error", nullptr});
    std::int32_t delay = reconnectDelay.load();
    while (delay < 60 && !reconnectDelay.compare_exchange_weak(delay, delay * 2)) {
    }
}

void VyChatCompo::OnMessage(std::string text) {
    ChatDecodeError error = ChatDecodeError::None;
    std::optional<ChatPacket> packet = DecodeChatFrame(text, mLimits, &error);
    if (!packet) {
        engine::LogWarning(std::string("chat: dropped an inbound frame (") +
                           ChatDecodeErrorText(error) + ", " + std::to_string(text.size()) +
                           " bytes)");
        return;
    }
    switch (packet->eio) {
        case EioKind::Open: {
            if (packet->json && packet->json->is_object() && packet->json->contains("sid")) {
                const nlohmann::json& sid = packet->json->at("sid");
                if (sid.is_string()) {
                    std::lock_guard lock(mSidMutex);
                    _sid = sid.get<std::string>();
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
        bool pending = false;
        {
            std::lock_guard lock(ackQueueLock);
            for (const PendingAck& ack : ackList) {
                pending = pending || ack.id == packet->id;
            }
        }
        if (pending) {
            ackQueue.Post(
                [this, id = packet->id, json = std::move(*packet->json)] { InvokeAck(id, json); });
        }
        return;
    }
    if (*packet->sio != SioKind::Event) {
        return;
    }
    std::optional<ChatEvent> event = ParseChatEvent(*packet->json);
    if (!event) {
        engine::LogWarning("chat: dropped an event whose payload is not [name] or [name, object]");
        return;
    }
    if (IsReservedEventName(event->name)) {
        engine::LogWarning("chat: dropped a server event named \"" + event->name + "\"");
        return;
    }
    eventQueue.Post([this, ev = std::move(*event)] { EmitEvent(ev); });
}

}  // namespace pallamore
