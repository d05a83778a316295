/*
 * Runs the client's side of the chat: it joins channels over the socket transport, sends the
 * player's lines and turns received events into items for the chat window and the ticker.
 * Transport events enter at OnRecv and go on to OnWSConn, OnWSRoom or OnWSChat. The connection and
 * room handlers leave bits in _status, and StatusStep, run from OnUpdate by way of Step, acts on
 * them. A join stays pending until the member list or the time-out ends it, and a sent line stays
 * in _msgQueue until its echo arrives. Without a chat host there is no transport, so every use of
 * it is checked first.
 */
#include "online/chat/chat_manager.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/player/user_data_manager.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/log.hpp"
#include "engine/system/random.hpp"
#include "online/chat/chat_text.hpp"
#include "platform/properties/platform_settings.hpp"

namespace pallamore {

namespace {

// Pads with zeros to at least four places and cuts nothing off: 7 gives "0007" and 12345 stays
// "12345". The longest 32-bit number takes 11 characters, so the buffer is large enough.
std::string FourDigits(std::int32_t channel) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", channel);
    return text;
}

// Changes only the ASCII letters A to Z, so the result does not depend on the locale and the bytes
// of UTF-8 text pass through unchanged.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return out;
}

std::string Text(std::string_view key, std::string_view builtIn,
                 const std::vector<std::string>& args = {}) {
    return ChatText(key, builtIn, args);
}

// The pointer leads into `object` itself, so it is valid only while that JSON value lives and is
// not changed. Null covers three cases alike: not an object, no such key, or a value that is not a
// string.
const std::string* StringAt(const ChatJson& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// A decimal number that fits T, or `fallback`.
template <typename T>
T NumberOr(const std::string* text, T fallback) {
    if (text == nullptr) {
        return fallback;
    }
    // The number is parsed as 64 bits and only then compared with the limits of T, so the cast
    // below cannot wrap. For a 32-bit unsigned T, "4294967295" is accepted while "4294967296" and
    // "-1" give the fallback.
    const std::optional<std::int64_t> value = ParseChatDecimal(*text);
    if (!value || *value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        *value > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
        return fallback;
    }
    return static_cast<T>(*value);
}

}  // namespace

void ZuChatManager::Describe(engine::TypeBuilder<ZuChatManager>& type) {
    (void)type;
}

// The index is tied to the grade in GetRGBColoredChatByGrade and GetColoredChatByGrade: 0 is for
// grade 99, 3 to 8 are for grades 1 to 6, and 2 is for other grades. Moving an entry means
// changing both methods.
ZuChatManager::ZuChatManager() {
    _chatColor[0] = ColorRef(255, 200, 31);
    _chatColor[1] = ColorRef(255, 200, 31);
    _chatColor[2] = ColorRef(249, 242, 242);
    _chatColor[3] = ColorRef(90, 226, 43);
    _chatColor[4] = ColorRef(15, 184, 255);
    _chatColor[5] = ColorRef(243, 44, 255);
    _chatColor[6] = ColorRef(255, 30, 62);
    _chatColor[7] = ColorRef(255, 30, 62);
    _chatColor[8] = ColorRef(255, 30, 62);
}

ZuChatManager::~ZuChatManager() = default;

void ZuChatManager::OnCreate() {
    ComponentSingleton<ZuChatManager>::OnCreate();
}

std::int64_t ZuChatManager::NowMillis() const {
    return mClock->NowMillis();
}

// Returns a copy made under the lock, so the caller's string stays valid when SetAppName replaces
// the value. JoinChannel reads the name and the domain under the same mutex.
std::string ZuChatManager::AppName() const {
    std::lock_guard lock(mSettingsMutex);
    return _appName;
}

void ZuChatManager::SetAppName(std::string value) {
    std::lock_guard lock(mSettingsMutex);
    _appName = std::move(value);
}

std::string ZuChatManager::DomainName() const {
    std::lock_guard lock(mSettingsMutex);
    return _domainName;
}

void ZuChatManager::SetDomainName(std::string value) {
    std::lock_guard lock(mSettingsMutex);
    _domainName = std::move(value);
}

// The transport has to exist before the handlers are registered, because RegistRecvHandler
// subscribes to it only if it is there. Init comes last, after the identity and the forbidden
// words have been prepared.
void ZuChatManager::OnStart() {
    RefreshIdentity();
    const PlatformSettings& settings = PlatformSettings::Get();
    if (!settings.chatHost.empty()) {
        ChatWebSocket::Options options;
        options.caFile = settings.chatCaFile;
        _vyChatComp = std::make_unique<VyChatCompo>(VyChatCompo::UrlForHost(settings.chatHost),
                                                    options, ChatFrameLimits{}, mClock);
    } else {
        engine::LogInfo("chat: no chat host is configured (PALLAMORE_CHAT_HOST); chat is off");
    }
    // The handlers are in place before the transport can raise its first event.
    auto conn = [this](const std::string& ev, const ChatData& d) { OnWSConn(ev, d); };
    auto chat = [this](const std::string& ev, const ChatData& d) { OnWSChat(ev, d); };
    auto room = [this](const std::string& ev, const ChatData& d) { OnWSRoom(ev, d); };
    // The method names given here are the keys by which OnDestroy finds the entries again, so the
    // event and name pairs in both places must stay the same.
    for (const char* ev : {"open", "close", "error"}) {
        RegistRecvHandler(ev, RecvHandlerDelegate{this, "OnWSConn", conn});
    }
    for (const char* ev : {"echoRecv", "chat"}) {
        RegistRecvHandler(ev, RecvHandlerDelegate{this, "OnWSChat", chat});
    }
    for (const char* ev : {"join", "left", "members"}) {
        RegistRecvHandler(ev, RecvHandlerDelegate{this, "OnWSRoom", room});
    }
    mHandlersRegistered = true;
    ReloadSlangs();
    if (_vyChatComp) {
        _vyChatComp->Init();
    }
}

void ZuChatManager::OnUpdate() {
    Step();
}

// The identity is refreshed first, so a join made later in the same step carries the current name
// and id. The transport is updated before StatusStep, which can then act on the bits that are set
// by that time.
void ZuChatManager::Step() {
    RefreshIdentity();
    // The forbidden words arrive with the string table, which the first run only has after the
    // content patch: keep trying now and then until the dictionary is built.
    if (!mSlangsLoaded && NowMillis() >= mNextSlangTryMillis) {
        ReloadSlangs();
    }
    if (_vyChatComp) {
        _vyChatComp->Update();
    }
    StatusStep();
}

void ZuChatManager::OnPause(bool paused) {
    if (!_vyChatComp) {
        return;
    }
    if (paused) {
        _vyChatComp->SuspendThread();
    } else {
        _vyChatComp->ResumeThread();
    }
}

// The transport is closed while the manager is still whole. It is destroyed later, in OnDestroy.
void ZuChatManager::OnQuit() {
    if (_vyChatComp) {
        _vyChatComp->Close();
    }
    ComponentSingleton<ZuChatManager>::OnQuit();
}

// Takes the handlers off before the transport is shut down and released. The flag and the reset
// pointer make a second call do nothing.
void ZuChatManager::OnDestroy() {
    if (mHandlersRegistered) {
        for (const char* ev : {"open", "close", "error"}) {
            // The empty function is enough here, since UnRegistRecvHandler compares only the
            // target and the method name.
            UnRegistRecvHandler(ev, RecvHandlerDelegate{this, "OnWSConn", {}});
        }
        for (const char* ev : {"echoRecv", "chat"}) {
            UnRegistRecvHandler(ev, RecvHandlerDelegate{this, "OnWSChat", {}});
        }
        for (const char* ev : {"join", "left", "members"}) {
            UnRegistRecvHandler(ev, RecvHandlerDelegate{this, "OnWSRoom", {}});
        }
        mHandlersRegistered = false;
    }
    if (_vyChatComp) {
        // Waits only when Close has not done so already; the threads then end by themselves.
        _vyChatComp->TerminateRunningThread();
        // No handler of this manager runs past this point, so the transport can go.
        _vyChatComp->Shutdown();
        _vyChatComp.reset();
    }
}

// JoinChannel reads the id and the name from these copies under the same mutex rather than from
// _userInfo, so it gets a pair that belongs together even when it runs outside the main thread.
// Without user data the nickname selected before is kept.
void ZuChatManager::RefreshIdentity() {
    std::lock_guard lock(mIdentityMutex);
    mJoinId = _userInfo.userId();
    mJoinName = _userInfo.userName();
    if (const MsgUser* user = UserDataManager::instance().user()) {
        mSelectedNickname.store(static_cast<std::int32_t>(user->selected_nickname));
    }
}

bool ZuChatManager::ReloadSlangs() {
    // The next try is set before the load, so a failed load also waits 5 seconds instead of being
    // repeated on every update.
    mNextSlangTryMillis = NowMillis() + 5000;
    try {
        const StringTable& table = StringTable::instance();
        _slangList.Clear();
        _slangList.LoadSlangs(table.ForbiddenStringTable());
        mSlangsLoaded = true;
    } catch (const StringTableError&) {
        // Not readable yet (first run before the content patch): tried again later.
    }
    // A failed load does not set the flag back, so the result is also true when an earlier load
    // succeeded.
    return mSlangsLoaded;
}

// Asks the socket itself, whereas IsConnect asks the transport component. The two are separate
// questions, and VerifyingConnection looks at both.
bool ZuChatManager::IsAlive() const {
    return _vyChatComp && _vyChatComp->socket() != nullptr && _vyChatComp->socket()->IsConnected();
}

bool ZuChatManager::IsConnect() const {
    return _vyChatComp && _vyChatComp->IsConnected();
}

void ZuChatManager::SetChatDlgHandler(ChatDlgDelegate handler) {
    std::lock_guard lock(mDelegateMutex);
    ChatDlgHandler = std::move(handler);
}

void ZuChatManager::SetMiniChatHandler(MiniChatDelegate handler) {
    std::lock_guard lock(mDelegateMutex);
    MiniChatHandler = std::move(handler);
}

// The handler is copied under the lock and called after it is released, so a handler may replace
// itself through SetChatDlgHandler without waiting for a lock its own thread holds. With no
// handler set the item is dropped.
void ZuChatManager::ToWindow(ChatDlgMassageHandlerType type, const ChatItemPtr& item) {
    ChatDlgDelegate handler;
    {
        std::lock_guard lock(mDelegateMutex);
        handler = ChatDlgHandler;
    }
    if (handler) {
        handler(static_cast<int>(type), item);
    }
}

void ZuChatManager::ToTicker(MiniChatMassageHandlerType type, const ChatItemPtr& item) {
    MiniChatDelegate handler;
    {
        std::lock_guard lock(mDelegateMutex);
        handler = MiniChatHandler;
    }
    if (handler) {
        handler(static_cast<int>(type), item);
    }
}

// Channel 0 stands for "in no channel": SetAutoJoin then asks for a join without a room, and
// NotConnectedReason reports that a channel is still being joined.
void ZuChatManager::ResetChannel() {
    _userInfo.setCurrChannel(0);
    ClearMiniChat();
}

// Clears the ticker by sending it a notice with empty text. The result tells whether a handler was
// set at the check; ToTicker looks again by itself, so a handler removed in between does no harm.
bool ZuChatManager::ClearMiniChat() {
    bool set = false;
    {
        std::lock_guard lock(mDelegateMutex);
        set = static_cast<bool>(MiniChatHandler);
    }
    if (set) {
        ToTicker(MiniChatMassageHandlerType::SetText,
                 std::make_shared<NoticeChatItem>(ChatItem::ChatItemType::NoticeChatItem, ""));
    }
    return set;
}

// Calls the window at once, unlike STAT_CHAT_ENABLE and STAT_CHAT_DISABLE, which wait for
// StatusStep. False means that no window is listening and nothing was done.
bool ZuChatManager::EnableChatDlg(bool bEnable) {
    ChatDlgDelegate handler;
    {
        std::lock_guard lock(mDelegateMutex);
        handler = ChatDlgHandler;
    }
    if (!handler) {
        return false;
    }
    handler(static_cast<int>(bEnable ? ChatDlgMassageHandlerType::EnableChat
                                     : ChatDlgMassageHandlerType::DisableChat),
            nullptr);
    return true;
}

bool ZuChatManager::EnableMiniChat(bool bEnable) {
    MiniChatDelegate handler;
    {
        std::lock_guard lock(mDelegateMutex);
        handler = MiniChatHandler;
    }
    if (!handler) {
        return false;
    }
    handler(static_cast<int>(bEnable ? MiniChatMassageHandlerType::SetJoin
                                     : MiniChatMassageHandlerType::DisableOpenChat),
            nullptr);
    return true;
}

// Entries are kept under the lower-case event name, the form in which OnRecv looks them up. Each
// entry makes one call to the transport's On, and UnRegistRecvHandler makes one call to Off for
// each entry it removes, so the two must be changed together.
void ZuChatManager::RegistRecvHandler(const std::string& ev, RecvHandlerDelegate del) {
    {
        std::lock_guard lock(mEventDelegatesMutex);
        _eventDelegates[Lower(ev)].push_back(std::move(del));
    }
    if (_vyChatComp) {
        _vyChatComp->On(ev,
                        ChatCallback{this, "OnRecv", [this](const ChatEvent& e) { OnRecv(e); }});
    }
}

void ZuChatManager::UnRegistRecvHandler(const std::string& ev, const RecvHandlerDelegate& del) {
    std::lock_guard lock(mEventDelegatesMutex);
    auto it = _eventDelegates.find(Lower(ev));
    if (it == _eventDelegates.end()) {
        return;
    }
    auto& list = it->second;
    // Every entry with the same target and method goes, duplicates included. The iterator
    // continues from what erase returns, because the erased position is no longer valid.
    for (auto entry = list.begin(); entry != list.end();) {
        if (entry->target == del.target && entry->method == del.method) {
            if (_vyChatComp) {
                _vyChatComp->Off(ev, ChatCallback{this, "OnRecv", {}});
            }
            entry = list.erase(entry);
        } else {
            ++entry;
        }
    }
    if (list.empty()) {
        _eventDelegates.erase(it);
    }
}

// The handlers run on a copy of the list with the lock released, so a handler may register or
// remove handlers while an event is being delivered. A list changed that way takes effect from the
// next event. Handlers get the lower-case name, for example "echorecv" for "echoRecv", so their
// comparisons must use lower case.
void ZuChatManager::OnRecv(const ChatEvent& e) {
    const std::string name = Lower(e.name);
    std::vector<RecvHandlerDelegate> list;
    {
        std::lock_guard lock(mEventDelegatesMutex);
        auto it = _eventDelegates.find(name);
        if (it == _eventDelegates.end()) {
            return;
        }
        list = it->second;
    }
    const ChatData data(e.data);
    for (const RecvHandlerDelegate& handler : list) {
        if (handler.fn) {
            handler.fn(name, data);
        }
    }
}

void ZuChatManager::CloseTransport() {
    if (_vyChatComp) {
        _vyChatComp->Close();
    }
}

// ---- Per-frame status step ------------------------------------------------------------------

void ZuChatManager::StatusStep() {
    // A pending join holds back all the other bits until it is answered or times out. After that
    // each call handles one bit, in the order of the chain below. With STAT_POP_RANGEERR and
    // STAT_CHAT_DISABLE both set, one step disables the chat and a later one opens the popup.
    if (IsStatOn(STAT_JOINING)) {
        if (NowMillis() - _reqStart.load() > static_cast<std::int64_t>(_timeoutSec) * 1000) {
            CloseTransport();
            ResetChannel();
            // STAT_AUTOJOIN must go as well, since SetAutoJoin returns early while it is set and
            // no later connection could join by itself. The disable bit is handled in a later
            // step, as this one returns.
            RemoveStat(STAT_JOINING | STAT_AUTOJOIN);
            AddStat(STAT_CHAT_DISABLE);
        }
        return;
    }
    if (IsStatOn(STAT_REAUTOJOIN)) {
        // With channel 0 the automatic join after the reconnect names no room, so it does not ask
        // for the full channel again.
        _userInfo.setCurrChannel(0);
        StartReconnectTask();
        RemoveStat(STAT_REAUTOJOIN);
    } else if (IsStatOn(STAT_CHAT_ENABLE)) {
        ToWindow(ChatDlgMassageHandlerType::EnableChat, nullptr);
        ToTicker(MiniChatMassageHandlerType::SetJoin, nullptr);
        RemoveStat(STAT_CHAT_ENABLE);
    } else if (IsStatOn(STAT_CHAT_DISABLE)) {
        ToWindow(ChatDlgMassageHandlerType::DisableChat, nullptr);
        ToTicker(MiniChatMassageHandlerType::DisableOpenChat, nullptr);
        RemoveStat(STAT_CHAT_DISABLE);
    } else if (IsStatOn(STAT_CHAT_CLEAR_MINICHAT)) {
        ClearMiniChat();
        RemoveStat(STAT_CHAT_CLEAR_MINICHAT);
    } else if (IsStatOn(STAT_POP_INVALID)) {
        ToTicker(MiniChatMassageHandlerType::PopupInvalidChannel, nullptr);
        RemoveStat(STAT_POP_INVALID);
    } else if (IsStatOn(STAT_POP_RANGEERR)) {
        ToTicker(MiniChatMassageHandlerType::PopupFailedJoin, nullptr);
        RemoveStat(STAT_POP_RANGEERR);
    } else if (IsStatOn(STAT_RETRY_SEND)) {
        // Every queued line goes out again, in the order it was typed, also one that left before
        // the connection broke and may have arrived: the server drops a repeat of the same sender
        // and message id.
        std::deque<ChatJson> pending;
        {
            // The lines are copied so that the lock is not held while they are emitted. They stay
            // in the queue, and only their echo in OnWSChat or the limit in SendInstantMessage
            // takes them out.
            std::lock_guard lock(_msgQueueLock);
            pending = _msgQueue;
        }
        for (const ChatJson& data : pending) {
            if (_vyChatComp) {
                _vyChatComp->Emit("chat", data);
            }
        }
        RemoveStat(STAT_RETRY_SEND);
    }
}

// The task is started only on an object that is active in the hierarchy. Otherwise the connection
// is opened at once, without the wait for the old socket.
void ZuChatManager::StartReconnectTask() {
    if (Owner().ActiveInHierarchy()) {
        StartTask(ConnectSocketAfterDisconnect());
    } else if (_vyChatComp) {
        _vyChatComp->Connect();
    }
}

engine::Task ZuChatManager::ConnectSocketAfterDisconnect() {
    const std::int64_t start = NowMillis();
    // Gives the old socket up to 3 seconds to go down, looking once per frame, and then connects
    // whether or not it has gone.
    while (IsAlive() && NowMillis() - start < 3000) {
        co_await engine::NextFrame{};
    }
    if (_vyChatComp) {
        _vyChatComp->Connect();
    }
}

// ---- Connection and rooms -------------------------------------------------------------------

void ZuChatManager::OnWSConn(const std::string& ev, const ChatData& data) {
    (void)data;
    // An opened connection joins by itself and sets the error count back to zero. A close only
    // asks StatusStep to disable the chat.
    if (ev == "open") {
        SetAutoJoin();
        _cntTryConn.store(0);
    } else if (ev == "close") {
        AddStat(STAT_CHAT_DISABLE);
    } else if (ev == "error") {
        // Errors are counted up to _numRetry and the ticker is cleared from then on: with a limit
        // of 3, the first three errors only count and the fourth clears. The exchange adds one
        // only if the count is still the one just read, so it cannot pass the limit.
        int tries = _cntTryConn.load();
        if (tries < _numRetry) {
            _cntTryConn.compare_exchange_strong(tries, tries + 1);
        } else {
            AddStat(STAT_CHAT_CLEAR_MINICHAT);
        }
    }
}

void ZuChatManager::SetAutoJoin() {
    if (!_vyChatComp || !_vyChatComp->IsConnected()) {
        return;
    }
    // Setting the bit and reading its old value is one atomic step, so of two callers at the same
    // moment only one goes on to join. The bit stays set until the member list arrives or the join
    // times out.
    if ((_status.fetch_or(STAT_AUTOJOIN) & STAT_AUTOJOIN) != 0) {
        return;
    }
    // This only notes that pending lines are to be sent again. OnWSRoom turns it into
    // STAT_RETRY_SEND once the member list has answered the join, so the lines do not go out ahead
    // of that answer.
    AddStat(STAT_REQ_RESEND);
    // The start of the wait is in place before the join is marked pending, so that the main
    // thread's time-out never measures it from an earlier join.
    _reqStart.store(NowMillis());
    const std::int32_t channel = _userInfo.currChannel();
    if (channel != 0) {
        // A remembered channel marks this join as a return to it. OnWSRoom then shows no second
        // welcome and, if the channel is full, requests an automatic join elsewhere.
        AddStat(STAT_RECONNECT);
        JoinChannel(channel);
    } else {
        JoinChannel(0);
    }
}

// Channel 0 leaves "room" out of the request, so no particular channel is asked for. A number
// above the highest channel sends nothing and only raises the popup. The two locks are taken one
// after the other, never nested.
void ZuChatManager::JoinChannel(std::int32_t joinChannel) {
    if (joinChannel > MaxChannel()) {
        AddStat(STAT_POP_INVALID);
        return;
    }
    ChatJson data = ChatJson::object();
    {
        std::lock_guard lock(mSettingsMutex);
        data["appName"] = _appName;
        data["domain"] = _domainName;
    }
    if (joinChannel != 0) {
        data["room"] = FourDigits(joinChannel);
    }
    {
        std::lock_guard lock(mIdentityMutex);
        data["identifier"] = std::to_string(mJoinId);
        data["name"] = mJoinName;
    }
    if (_vyChatComp) {
        _vyChatComp->Emit("join", data);
    }
    _reqStart.store(NowMillis());  // before the bit: see SetAutoJoin
    AddStat(STAT_JOINING);
}

// Text that is no number, or one beyond 32 bits, becomes 0 and thus a join without a room: "0012"
// asks for channel 12 and "abc" for none in particular.
void ZuChatManager::JoinChannel(const std::string& joinChannel) {
    JoinChannel(NumberOr<std::int32_t>(&joinChannel, 0));
}

void ZuChatManager::MoveRoom(std::int32_t channel) {
    if (!_vyChatComp) {
        ShowUnavailableMessage();  // rather than wait for an answer that cannot come
        return;
    }
    // Read before VerifyingConnection, which may itself close the socket or start a connection and
    // so change the answer.
    const bool wasAlive = IsAlive();
    VerifyingConnection(channel);
    if (!wasAlive) {
        LocalNotice(Text("str.msg.chat.not.moved",
                         "Not connected yet: {0}. Channel {1} is joined once connected.",
                         {NotConnectedReason(), std::to_string(channel)}));
    }
    // Only one join or move is waited for at a time, as all of them share _reqStart and the same
    // bit.
    if (IsStatOn(STAT_JOINING)) {
        return;
    }
    ChatJson data = ChatJson::object();
    data["room"] = FourDigits(channel);
    if (_vyChatComp) {
        _vyChatComp->Emit("moveRoom", data);
    }
    _reqStart.store(NowMillis());  // before the bit: see SetAutoJoin
    AddStat(STAT_JOINING);
}

// There are three cases. A live socket that is in no channel is closed and the chat disabled. A
// connection with a channel is left to the transport to verify. With no connection a new one is
// started and the channel is remembered, which is where SetAutoJoin finds it when "open" arrives.
void ZuChatManager::VerifyingConnection(std::int32_t channel) {
    if (!_vyChatComp) {
        return;
    }
    if (IsAlive() && _userInfo.currChannel() == 0) {
        CloseTransport();
        AddStat(STAT_CHAT_DISABLE);
    } else if (_vyChatComp->IsConnected() || IsAlive()) {
        _vyChatComp->VerifyingConnection();
    } else {
        _vyChatComp->Connect();
        _userInfo.setCurrChannel(channel);
    }
}

// Second half of the answer to a full channel: OnWSRoom leaves the request, and this call turns it
// into the bit on which StatusStep reconnects. The request is used up either way, so a second call
// does nothing.
void ZuChatManager::ReserveReAutoJoin() {
    if (IsStatOn(STAT_REQ_REAUTOJOIN) && !IsStatOn(STAT_REAUTOJOIN)) {
        AddStat(STAT_REAUTOJOIN);
    }
    RemoveStat(STAT_REQ_REAUTOJOIN);
}

// A join is answered by two events: "join" gives the channel number and "members" ends the wait.
// The welcome text reads the current channel, so "join" has to be handled first for it to show the
// new number. "left" has no effect here.
void ZuChatManager::OnWSRoom(const std::string& ev, const ChatData& data) {
    const ChatJson& d = data.Data();
    if (ev == "members") {
        if (!IsStatOn(STAT_JOINING)) {
            return;
        }
        if (!d.is_object() || !d.contains("members") || !d["members"].is_array()) {
            return;
        }
        // The bit is still set at this point, so the wait is started anew to keep StatusStep from
        // timing the join out while its answer is being handled.
        _reqStart.store(NowMillis());
        // A count equal to the limit still fits; only a larger one means full. The two bits are
        // read into locals because both branches clear them.
        const bool full = static_cast<std::int64_t>(d["members"].size()) > MaxUser();
        const bool automatic = IsStatOn(STAT_AUTOJOIN);
        const bool reconnect = IsStatOn(STAT_RECONNECT);
        if (!full) {
            if (!reconnect) {
                SetWelcomeMessage();
            }
            RemoveStat(STAT_AUTOJOIN | STAT_JOINING | STAT_RECONNECT);
            AddStat(STAT_CHAT_ENABLE);
        } else {
            // A channel picked by the player, or one being returned to, leaves a request for an
            // automatic join. A first automatic join that ends in a full channel does not, so it
            // cannot repeat itself endlessly.
            if (!automatic || reconnect) {
                AddStat(STAT_REQ_REAUTOJOIN);
            }
            RemoveStat(STAT_AUTOJOIN | STAT_JOINING | STAT_RECONNECT);
            CloseTransport();
            ResetChannel();
            AddStat(STAT_POP_RANGEERR | STAT_CHAT_DISABLE);
        }
        if (IsStatOn(STAT_REQ_RESEND)) {
            RemoveStat(STAT_REQ_RESEND);
            AddStat(STAT_RETRY_SEND);
        }
    } else if (ev == "join") {
        const std::string* room = StringAt(d, "room");
        if (room == nullptr) {
            return;
        }
        // Only the part after the last "::" is the number: "a::b::0012" gives "0012" and so
        // channel 12. A room without the separator is read whole.
        const std::size_t sep = room->rfind("::");
        const std::string number = sep == std::string::npos ? *room : room->substr(sep + 2);
        const std::optional<std::int64_t> parsed = ParseChatDecimal(number);
        if (!parsed || *parsed < std::numeric_limits<std::int32_t>::min()) {
            return;
        }
        // A number beyond 32 bits is above the highest channel like any other.
        const std::int64_t channel = *parsed;
        if (channel <= MaxChannel()) {
            // Without a pending join the event leaves the current channel as it is.
            if (IsStatOn(STAT_JOINING)) {
                _userInfo.setCurrChannel(static_cast<std::int32_t>(channel));
            }
        } else {
            CloseTransport();
            ResetChannel();
            AddStat(STAT_POP_INVALID | STAT_CHAT_DISABLE);
        }
    }
}

// The welcome is made locally and never sent. It goes into the history and to the window, but not
// to the ticker.
void ZuChatManager::SetWelcomeMessage() {
    const std::string room = FourDigits(_userInfo.currChannel());
    ChatMember member;
    member.SetData(_userInfo.userName(), 1, std::to_string(_userInfo.userId()));
    auto item = std::make_shared<JoinChatItem>(ChatItem::ChatItemType::JoinChatItem, "");
    item->SetData(std::to_string(_userInfo.userId()), member,
                  Text("str.chat.msg.channel.welcome.2", "Connected to channel {0}", {room}), room);
    Record(item);
    ToWindow(ChatDlgMassageHandlerType::SetMessage, item);
}

// ---- Messages -------------------------------------------------------------------------------

ChatJson ZuChatManager::Metadata(const char* msgType, const std::string& msgId) const {
    // All values are written as strings, numbers too, because OnWSChat reads them with StringAt
    // and drops a line whose type or id is not a string.
    ChatJson meta = ChatJson::object();
    meta["userGrade"] = std::to_string(_userInfo.userGrade());
    meta["msgType"] = msgType;
    meta["msgId"] = msgId;
    // The cast to unsigned matches the reading side, which parses an unsigned number: a stored -1
    // goes out as "4294967295", while "-1" would be read as 0.
    meta["nickname"] = std::to_string(static_cast<std::uint32_t>(mSelectedNickname.load()));
    return meta;
}

// The text passes the white list first and is masked after that, so the masking sees exactly the
// characters that will be sent. A line with nothing but white space left is dropped without a
// notice.
void ZuChatManager::SendInstantMessage(const std::string& msg) {
    std::string filtered;
    OnFilterByWhiteList(msg, filtered);
    if (filtered.empty() || StringHelper::IsAllWhiteSpace(filtered)) {
        return;
    }
    const std::string masked = MaskSlangs(filtered, _slangList, _posSlangs);
    auto id = static_cast<std::int32_t>(engine::DefaultRandom().NextU32());
    // The highest 32-bit value is never used as an id: 2147483647 becomes 2147483646. The id may
    // be negative, which does no harm as it is only compared as text.
    if (id == std::numeric_limits<std::int32_t>::max()) {
        --id;
    }
    ChatJson data = ChatJson::object();
    data["msg"] = masked;
    data["metadata"] = Metadata("user", std::to_string(id));
    // A line that cannot go out now stays pending (the next automatic join sends it again); the
    // player is told why it did not appear.
    const std::string reason = NotConnectedReason();
    if (_vyChatComp) {
        // Has to come before the line is moved into the queue below, since `data` is empty of its
        // content afterwards.
        _vyChatComp->Emit("chat", data);
    }
    // Every line stays pending until its own echo comes, also when the player sends another one
    // first: a connection that broke under the first line must not lose it unseen.
    std::optional<ChatJson> givenUp;
    {
        std::lock_guard lock(_msgQueueLock);
        _msgQueue.push_back(std::move(data));
        // Each call adds one line, so removing one is enough to get back to the limit. The oldest
        // is given up, and its notice is shown after the lock is released because the window's
        // handler could send a line and need the same lock.
        if (_msgQueue.size() > kMaxPendingLines) {
            givenUp = std::move(_msgQueue.front());
            _msgQueue.pop_front();
        }
    }
    if (givenUp) {
        const std::string* text = StringAt(*givenUp, "msg");
        LocalNotice(Text("str.msg.chat.given.up", "Not sent: \"{0}\" (too many lines unanswered).",
                         {text != nullptr ? *text : std::string()}));
    }
    if (!_vyChatComp) {
        ShowUnavailableMessage();
    } else if (!reason.empty()) {
        LocalNotice(Text("str.msg.chat.not.sent",
                         "Not sent yet: {0}. It goes out once you are in a channel.", {reason}));
    }
}

void ZuChatManager::ShowUnavailableMessage() {
    LocalNotice(Text("str.msg.chat.unavailable", "Chat is unavailable: no chat server is set up."));
}

// An empty result means that there is nothing to report: either the player is in a channel or
// there is no transport at all. Callers must tell these two apart themselves, as
// SendInstantMessage does.
std::string ZuChatManager::NotConnectedReason() const {
    if (!_vyChatComp) {
        return {};  // nothing will connect: SendInstantMessage says so on its own
    }
    if (IsAlive()) {
        return _userInfo.currChannel() == 0 ? Text("str.chat.reason.joining", "joining a channel")
                                            : std::string();
    }
    switch (_vyChatComp->LastFailure()) {
        case ChatSocketFailure::Certificate:
            return Text("str.chat.reason.certificate", "the chat server's certificate was refused");
        case ChatSocketFailure::NoAnswer:
            return Text("str.chat.reason.noanswer", "the chat server does not answer");
        case ChatSocketFailure::Refused:
            return Text("str.chat.reason.refused", "the chat server refused the connection");
        case ChatSocketFailure::Address:
        case ChatSocketFailure::TrustStore:
            return Text("str.chat.reason.setting", "the chat server setting cannot be used");
        // A lost connection, or none tried yet, is not reported as a failure; the text after the
        // switch says that the chat is connecting.
        case ChatSocketFailure::None:
        case ChatSocketFailure::Lost:
            break;
    }
    return Text("str.chat.reason.connecting", "connecting to the chat server");
}

// The connection is verified even when the text is empty, so an empty call serves as a check
// alone. The line is not queued, so it is not sent again after a reconnect.
void ZuChatManager::SendSystemMessage(const std::string& msg) {
    VerifyingConnection(0);
    if (msg.empty()) {
        return;
    }
    ChatJson data = ChatJson::object();
    data["msg"] = msg;
    data["metadata"] = Metadata("system", "0");
    if (_vyChatComp) {
        _vyChatComp->Emit("chat", data);
    }
}

void ZuChatManager::Record(const ChatItemPtr& item) {
    _chatList.push_back(item);
    // The oldest items go first once the history is over its limit.
    while (_chatList.size() > kMaxHistory) {
        _chatList.pop_front();
    }
}

void ZuChatManager::OnWSChat(const std::string& ev, const ChatData& data) {
    (void)ev;
    const ChatJson& d = data.Data();
    const std::string* msg = StringAt(d, "msg");
    // StringAt has already shown that `d` is an object. The key must be checked too, because
    // indexing a constant JSON object with a key it lacks is not allowed.
    if (msg == nullptr || !d.contains("metadata")) {
        return;
    }
    const ChatJson& meta = d["metadata"];
    const std::string* msgType = StringAt(meta, "msgType");
    const std::string* msgId = StringAt(meta, "msgId");
    if (msgType == nullptr || msgId == nullptr) {
        return;
    }
    std::string filtered;
    OnFilterByWhiteList(*msg, filtered);
    // Shown on one line: a line break in a received text must not draw a line of its own.
    filtered = ChatOneLine(filtered);
    if (filtered.empty() || StringHelper::IsAllWhiteSpace(filtered)) {
        return;
    }
    const auto nickname = NumberOr<std::uint32_t>(StringAt(meta, "nickname"), 0u);
    // The kind is the line's own: which lines may be announcements is the server's to decide
    // (it relays only the ones it allows).
    ChatItemPtr item;
    if (*msgType == "system") {
        item = std::make_shared<SystemChatItem>(filtered, nickname);
    } else if (*msgType == "notice") {
        item = std::make_shared<NoticeChatItem>(ChatItem::ChatItemType::NoticeChatItem, filtered);
    } else {
        // Switching the chat off stops user lines only; system lines and notices have taken their
        // branch before this test.
        if (!_isChatOn) {
            return;
        }
        const std::string* id = StringAt(d, "identifier");
        const std::string* name = StringAt(d, "name");
        const std::string* grade = StringAt(meta, "userGrade");
        // All three fields must be there as strings, or the line is dropped. A grade that is
        // present but not a number counts as 0.
        if (id == nullptr || name == nullptr || grade == nullptr) {
            return;
        }
        // A sender's own client masks its forbidden words, but a sender can skip that: user
        // lines are masked again here. Announcements and notices are shown as they come.
        auto user = std::make_shared<UserChatItem>(
            *id, *name, MaskSlangs(filtered, _slangList, _posSlangs), nickname);
        user->SetUserGrade(NumberOr<std::int32_t>(grade, 0));
        item = user;
    }
    item->SetData(d);
    Record(item);
    // An echo is known by the player's own name together with the message id; the id alone could
    // match a line of someone else. Each queued line was built with "metadata" in
    // SendInstantMessage, so at() finds it.
    if (item->Type() == ChatItem::ChatItemType::UserChatItem &&
        item->UserName() == _userInfo.userName()) {
        std::lock_guard lock(_msgQueueLock);
        const auto pending =
            std::find_if(_msgQueue.begin(), _msgQueue.end(), [msgId](const ChatJson& line) {
                const std::string* pendingId = StringAt(line.at("metadata"), "msgId");
                return pendingId != nullptr && *pendingId == *msgId;
            });
        if (pending != _msgQueue.end()) {
            // The history holds the same shared item, so the mark shows there as well. It is set
            // before the item reaches the ticker and the window, where ShouldDisplayMsg relies on
            // it.
            item->SetIsMyMsg(true);
            _msgQueue.erase(pending);
        }
    }
    ToTicker(MiniChatMassageHandlerType::SetText, item);
    ToWindow(ChatDlgMassageHandlerType::SetMessage, item);
}

// For texts that concern this player alone: nothing is sent, and the ticker does not show them.
void ZuChatManager::LocalNotice(const std::string& text) {
    auto item = std::make_shared<NoticeChatItem>(ChatItem::ChatItemType::NoticeChatItem, text);
    Record(item);
    ToWindow(ChatDlgMassageHandlerType::SetMessage, item);
}

void ZuChatManager::ShowUserIgnoredMessage(const std::string& name, bool ignored) {
    LocalNotice(ignored ? Text("str.msg.ignored", "Ignored [{0}]", {name})
                        : Text("str.msg.unignored", "Unignored [{0}]", {name}));
}

void ZuChatManager::ShowBlockChatBySameMessage() {
    LocalNotice(Text("str.msg.chat.block.1",
                     "You sent same messages more than 3 times. Chat room is now blocked for 30 "
                     "sec."));
}

void ZuChatManager::ShowBlockChatByFrequentMessage() {
    // The block that the window starts at the same moment lasts 30 seconds.
    LocalNotice(Text("str.msg.chat.block.2",
                     "You can't send too much message in short time. Chat room is available in "
                     "{0}.",
                     {"30"}));
}

void ZuChatManager::ShowChatBlockedMessage(std::int64_t remainingSec) {
    LocalNotice(
        Text("str.msg.blocked", "Chat room is available in {0}", {std::to_string(remainingSec)}));
}

// Grades 1 to 6 are shifted by two, so grade 4 takes entry 6. Grade 99 takes entry 0, and anything
// else, also zero or a negative grade, takes entry 2.
ColorRef::Rgba ZuChatManager::GetRGBColoredChatByGrade(std::int32_t grade) const {
    if (grade >= 1 && grade <= 6) {
        return _chatColor[static_cast<std::size_t>(grade + 2)].ToRGBColor();
    }
    if (grade == 99) {
        return _chatColor[0].ToRGBColor();
    }
    return _chatColor[2].ToRGBColor();
}

// Uses the same choice of entry as GetRGBColoredChatByGrade and must be kept in step with it.
std::string ZuChatManager::GetColoredChatByGrade(std::int32_t grade) const {
    if (grade >= 1 && grade <= 6) {
        return _chatColor[static_cast<std::size_t>(grade + 2)].ToHexString();
    }
    return _chatColor[grade == 99 ? 0 : 2].ToHexString();
}

// The percent sign is escaped as well as the comma, so two names never give the same entry: "a,b"
// becomes "a%2Cb", while a name that really reads "a%2Cb" becomes "a%252Cb". Working byte by byte
// is fine for UTF-8, whose multi-byte characters contain neither sign.
std::string ZuChatManager::IgnoreListName(std::string_view chatName) {
    std::string out;
    for (char c : chatName) {
        if (c == '%') {
            out += "%25";
        } else if (c == ',') {
            out += "%2C";
        } else {
            out += c;
        }
    }
    return out;
}

// Only system and user lines can be hidden. Those without a name and the player's own are shown
// before the list is looked at, so an own line still appears if the own name is on it.
bool ZuChatManager::ShouldDisplayMsg(const ChatItemPtr& ci) const {
    if (!ci) {
        return false;
    }
    const auto type = ci->Type();
    if (type != ChatItem::ChatItemType::SystemChatItem &&
        type != ChatItem::ChatItemType::UserChatItem) {
        return true;
    }
    if (ci->UserName().empty() || ci->IsMyMsg()) {
        return true;
    }
    const auto& ignored = UserDataManager::instance().IgnoreList();
    // The list is searched for the escaped form, so a plain name with a comma or percent sign
    // would not be found.
    return std::find(ignored.begin(), ignored.end(), IgnoreListName(ci->UserName())) ==
           ignored.end();
}

// Changes only the user data. The copies used for a join follow at the next RefreshIdentity, and
// the running connection is left alone.
void ZuChatManager::UpdateUserName(const std::string& userName) {
    _userInfo.setUserName(userName);
    _userInfo.setUserId(0);
}

void ZuChatManager::ResetUserName(const std::string& userName) {
    _userInfo.setUserName(userName);
    _userInfo.setUserId(0);
    // Done at once rather than at the next step, so the join after the reconnect already carries
    // the new name.
    RefreshIdentity();
    CloseTransport();
    ToWindow(ChatDlgMassageHandlerType::Clear, nullptr);
    StartReconnectTask();
    // The channel is forgotten, so the join under the new name asks for no particular room and
    // counts as a first join, with a welcome.
    _userInfo.setCurrChannel(0);
}

bool ZuChatManager::OnFilterByWhiteList(std::string_view input, std::string& filtered) {
    return FilterByWhiteList(input, filtered);
}

// Same filter as OnFilterByWhiteList, for callers that need only the text and not the result.
void ZuChatManager::FilterProhibitChar(std::string_view strInput, std::string& strFiltered) {
    FilterByWhiteList(strInput, strFiltered);
}

bool ZuChatManager::OnFilterByBlackList(std::string_view input, std::string& filtered) {
    return FilterByBlackList(input, filtered);
}

// Runs the black list for its result alone; the filtered text is thrown away.
bool ZuChatManager::IsIncludedProhibitChar(std::string_view strInput) {
    std::string ignored;
    return FilterByBlackList(strInput, ignored);
}

}  // namespace pallamore
