#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/task.hpp"
#include "online/chat/chat_clock.hpp"
#include "online/chat/chat_records.hpp"
#include "online/chat/chat_transport.hpp"
#include "platform/support/kobal_singleton.hpp"

namespace pallamore {

// Handle types of the chat window's delegate.
enum class ChatDlgMassageHandlerType { DisableChat = 0, EnableChat = 1, SetMessage = 2, Clear = 3 };
// Handle types of the ticker's delegate.
enum class MiniChatMassageHandlerType {
    PopupFailedAutoJoin = 0,
    PopupFailedJoin = 1,
    PopupInvalidChannel = 2,
    DisableOpenChat = 3,
    SetJoin = 4,
    SetText = 5
};

// The process-wide chat manager: owns the transport, the history, the local chat user, the
// forbidden words and the chat colours; joins and moves channels, sends and receives chat lines,
// and tells the chat window and the ticker through their delegates. Its status bits are raised by
// the websocket's threads and by the server's answers and worked off one per frame on the main
// thread. Without a chat host setting it has no transport and the chat stays unavailable.
//
// Threads: the connection notifications ("open", "close", "error") reach OnWSConn on the
// websocket's threads; what they read there (the status bits, the channel, the join settings and
// the chat user's identity for the join) is atomic or taken under a lock. Everything else runs on
// the main thread. Network waits (the join time-out, the reconnect pause) count real time on the
// chat clock, never game time.
class ZuChatManager : public ComponentSingleton<ZuChatManager> {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.ZuChatManager";
    static void Describe(engine::TypeBuilder<ZuChatManager>& type);

    static constexpr std::uint32_t STAT_NONE = 0;
    static constexpr std::uint32_t STAT_AUTOJOIN = 1;
    static constexpr std::uint32_t STAT_JOINING = 2;
    static constexpr std::uint32_t STAT_REQ_REAUTOJOIN = 4;
    static constexpr std::uint32_t STAT_REAUTOJOIN = 8;
    static constexpr std::uint32_t STAT_REQ_RESEND = 16;
    static constexpr std::uint32_t STAT_RETRY_SEND = 32;
    static constexpr std::uint32_t STAT_CHAT_ENABLE = 256;
    static constexpr std::uint32_t STAT_CHAT_DISABLE = 512;
    static constexpr std::uint32_t STAT_CHAT_CLEAR_MINICHAT = 1024;
    static constexpr std::uint32_t STAT_RECONNECT = 4096;
    static constexpr std::uint32_t STAT_POP_INVALID = 8192;
    static constexpr std::uint32_t STAT_POP_RANGEERR = 16384;
    static constexpr std::uint32_t STAT_ALL = 65535;
    static constexpr int _numRetry = 5;
    static constexpr int _timeoutSec = 10;
    // The most items the history keeps (the oldest go first).
    static constexpr std::size_t kMaxHistory = 500;
    // The most lines of the player's that wait for their echo; a line beyond them gives up the
    // oldest, and the window says so.
    static constexpr std::size_t kMaxPendingLines = 16;

    // A handler of a received event, named by its target and method (what unregistering
    // compares).
    struct RecvHandlerDelegate {
        const void* target = nullptr;
        std::string method;
        std::function<void(const std::string& ev, const ChatData& data)> fn;
    };
    using ChatDlgDelegate = std::function<void(int handleType, const ChatItemPtr& ci)>;
    using MiniChatDelegate = std::function<void(int handleType, const ChatItemPtr& ci)>;

    ZuChatManager();
    ~ZuChatManager() override;

    // The join settings: set on the main thread (the HUD, the chat window), read by the join
    // that the websocket's thread sends.
    std::int32_t MaxChannel() const { return _cntChannels.load(); }
    void SetMaxChannel(std::int32_t value) { _cntChannels.store(value); }
    std::int32_t MaxUser() const { return _numMaxUser.load(); }
    void SetMaxUser(std::int32_t value) { _numMaxUser.store(value); }
    std::string AppName() const;
    void SetAppName(std::string value);
    std::string DomainName() const;
    void SetDomainName(std::string value);
    std::array<ColorRef, 9>& ChatColor() { return _chatColor; }
    const std::deque<ChatItemPtr>& ChatList() const { return _chatList; }
    UserInfo& User() { return _userInfo; }
    SlangInfo& Slang() { return _slangList; }
    VyChatCompo* ChatCompo() const { return _vyChatComp.get(); }
    bool IsChatOn() const { return _isChatOn; }
    void SetIsChatOn(bool on) { _isChatOn = on; }
    bool IsAlive() const;
    bool IsConnect() const;

    // The clock of the network waits (the operating system's steady clock unless a test sets one
    // before the first frame).
    void SetClock(std::shared_ptr<const ChatClock> clock) { mClock = std::move(clock); }

    // The window's and the ticker's delegates; safe to set from any thread.
    void SetChatDlgHandler(ChatDlgDelegate handler);
    void SetMiniChatHandler(MiniChatDelegate handler);

    bool IsStatOn(std::uint32_t checkStat) const { return (_status.load() & checkStat) != 0; }
    void AddStat(std::uint32_t add) { _status.fetch_or(add); }
    void RemoveStat(std::uint32_t del) { _status.fetch_and(~del); }
    void ResetStat() { _status.fetch_and(~STAT_ALL); }
    std::uint32_t Status() const { return _status.load(); }

    void SetChannel(std::int32_t channel) { _userInfo.setCurrChannel(channel); }
    void ResetChannel();
    bool ClearMiniChat();
    bool EnableChatDlg(bool bEnable);
    bool EnableMiniChat(bool bEnable);

    void RegistRecvHandler(const std::string& ev, RecvHandlerDelegate del);
    void UnRegistRecvHandler(const std::string& ev, const RecvHandlerDelegate& del);
    void OnRecv(const ChatEvent& e);

    void VerifyingConnection(std::int32_t channel);
    void SetAutoJoin();
    void JoinChannel(std::int32_t joinChannel);
    void JoinChannel(const std::string& joinChannel);
    void MoveRoom(std::int32_t channel);
    void ReserveReAutoJoin();
    void SendInstantMessage(const std::string& msg);
    void SendSystemMessage(const std::string& msg);

    void ShowUserIgnoredMessage(const std::string& name, bool ignored);
    void ShowBlockChatBySameMessage();
    void ShowBlockChatByFrequentMessage();
    void ShowChatBlockedMessage(std::int64_t remainingSec);

    ColorRef::Rgba GetRGBColoredChatByGrade(std::int32_t grade) const;
    std::string GetColoredChatByGrade(std::int32_t grade) const;
    bool ShouldDisplayMsg(const ChatItemPtr& ci) const;

    void UpdateUserName(const std::string& userName);
    void ResetUserName(const std::string& userName);
    // Builds the forbidden-word dictionary from the string table; true once it has words.
    bool ReloadSlangs();

    static bool OnFilterByWhiteList(std::string_view input, std::string& filtered);
    static void FilterProhibitChar(std::string_view strInput, std::string& strFiltered);
    static bool OnFilterByBlackList(std::string_view input, std::string& filtered);
    static bool IsIncludedProhibitChar(std::string_view strInput);

    // The name under which a chat name is kept in the player's ignore list: the list is stored
    // comma-joined, so commas (and the escape character) are escaped.
    static std::string IgnoreListName(std::string_view chatName);

    // The handlers on the websocket's thread and the main thread.
    void OnWSConn(const std::string& ev, const ChatData& data);
    void OnWSChat(const std::string& ev, const ChatData& data);
    void OnWSRoom(const std::string& ev, const ChatData& data);

    // Runs one frame's work now (tests drive the manager without a scene frame).
    void Step();

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnPause(bool paused) override;
    void OnQuit() override;
    void OnDestroy() override;

  private:
    void StatusStep();
    void Record(const ChatItemPtr& item);
    void ToWindow(ChatDlgMassageHandlerType type, const ChatItemPtr& item);
    void ToTicker(MiniChatMassageHandlerType type, const ChatItemPtr& item);
    void LocalNotice(const std::string& text);
    // Why a line or a move of the player cannot go out now ("" when it can).
    std::string NotConnectedReason() const;
    void ShowUnavailableMessage();
    void SetWelcomeMessage();
    void StartReconnectTask();
    engine::Task ConnectSocketAfterDisconnect();
    void CloseTransport();
    ChatJson Metadata(const char* msgType, const std::string& msgId) const;
    void RefreshIdentity();
    std::int64_t NowMillis() const;

    std::atomic<std::int32_t> _cntChannels{9999};
    std::atomic<std::int32_t> _numMaxUser{100};
    std::array<ColorRef, 9> _chatColor;
    mutable std::mutex mSettingsMutex;  // guards the two names
    std::string _appName = "pallamore";
    std::string _domainName = "korea";
    std::string _delim = " ";
    mutable std::mutex mEventDelegatesMutex;
    std::map<std::string, std::vector<RecvHandlerDelegate>> _eventDelegates;
    mutable std::mutex mDelegateMutex;
    MiniChatDelegate MiniChatHandler;
    ChatDlgDelegate ChatDlgHandler;
    std::atomic<int> _cntTryConn{0};
    std::atomic<std::int64_t> _reqStart{0};
    std::atomic<std::uint32_t> _status{0};
    std::deque<ChatItemPtr> _chatList;
    UserInfo _userInfo{"User"};
    SlangInfo _slangList;
    bool mSlangsLoaded = false;
    std::int64_t mNextSlangTryMillis = 0;
    bool _isChatOn = true;
    std::mutex _msgQueueLock;
    // The player's lines whose echo has not come yet, oldest first (at most kMaxPendingLines).
    std::deque<ChatJson> _msgQueue;
    std::shared_ptr<const ChatClock> mClock = ChatClock::Steady();
    std::unique_ptr<VyChatCompo> _vyChatComp;
    std::vector<SlangInfo::Range> _posSlangs;
    // What the automatic join sends from the websocket's thread: a copy of the local user's
    // identity taken on the main thread.
    mutable std::mutex mIdentityMutex;
    std::int32_t mJoinId = 0;
    std::string mJoinName;
    std::atomic<std::int32_t> mSelectedNickname{0};
    bool mHandlersRegistered = false;
};

}  // namespace pallamore
