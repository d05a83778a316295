#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/ports/player_ports.hpp"
#include "online/chat/chat_json.hpp"
#include "platform/support/pair.hpp"

namespace pallamore {

// The chat model: history items, channel members, the local chat user, packed colours and the
// forbidden-word dictionary. Plain data and pure computation; texts are UTF-8, and positions in
// texts are counted in UTF-16 units (what the server and the other players count).

// The payload of one received chat event (null for items made locally).
class ChatData {
  public:
    ChatData() = default;
    explicit ChatData(ChatJson json) : data(std::move(json)) {}
    virtual ~ChatData() = default;

    const ChatJson& Data() const { return data; }
    void SetData(ChatJson json) { data = std::move(json); }

  protected:
    ChatJson data;
};

class ChatItem : public ChatData {
  public:
    enum class ChatItemType {
        None = 0,
        UserChatItem = 1,
        NoticeChatItem = 2,
        SystemChatItem = 3,
        JoinChatItem = 4,
        ChannelChatItem = 5
    };

    ChatItem() = default;
    ChatItem(ChatItemType type, std::string msg) : mType(type), mMsg(std::move(msg)) {}

    ChatItemType Type() const { return mType; }
    void SetType(ChatItemType type) { mType = type; }
    virtual const std::string& UserName() const { return mUserName; }
    const std::string& UserID() const { return mUserID; }
    const std::string& Msg() const { return mMsg; }
    bool IsMyMsg() const { return mIsMyMsg; }
    void SetIsMyMsg(bool mine) { mIsMyMsg = mine; }

  protected:
    ChatItemType mType = ChatItemType::None;
    std::string mUserName;
    std::string mUserID;
    std::string mMsg;
    bool mIsMyMsg = false;
};

using ChatItemPtr = std::shared_ptr<ChatItem>;

class UserChatItem : public ChatItem {
  public:
    UserChatItem() = default;
    UserChatItem(ChatItemType type, std::string msg) : ChatItem(type, std::move(msg)) {}
    UserChatItem(std::string id, std::string name, std::string msg, std::uint32_t nick);

    void SetData(std::string id, std::string name, std::string msg);
    std::int32_t UserGrade() const { return mUserGrade; }
    void SetUserGrade(std::int32_t grade) { mUserGrade = grade; }
    std::uint32_t Nickname() const { return nickname; }

  private:
    std::int32_t mUserGrade = 0;
    std::uint32_t nickname = 0;
};

class SystemChatItem : public ChatItem {
  public:
    SystemChatItem() = default;
    SystemChatItem(ChatItemType type, std::string msg) : ChatItem(type, std::move(msg)) {}
    SystemChatItem(std::string msg, std::uint32_t nick);

    void SetData(std::string msg) { mMsg = std::move(msg); }
    std::uint32_t Nickname() const { return nickname; }

  private:
    std::uint32_t nickname = 0;
};

class NoticeChatItem : public ChatItem {
  public:
    NoticeChatItem() = default;
    NoticeChatItem(ChatItemType type, std::string msg) : ChatItem(type, std::move(msg)) {}
    void SetData(std::string msg) { mMsg = std::move(msg); }
};

class ChatMember : public ChatData {
  public:
    ChatMember() = default;
    explicit ChatMember(ChatJson json) : ChatData(std::move(json)) {}
    explicit ChatMember(const ChatData& cd) : ChatData(cd.Data()) {}

    void SetData(std::string name, std::uint32_t grade, std::string id);
    const std::string& Name() const { return mName; }
    std::uint32_t Grade() const { return mGrade; }
    const std::string& ID() const { return mID; }

  private:
    std::string mName;
    std::uint32_t mGrade = 0;
    std::string mID;
};

class JoinChatItem : public ChatItem {
  public:
    JoinChatItem() = default;
    JoinChatItem(ChatItemType type, std::string msg) : ChatItem(type, std::move(msg)) {}

    void SetData(std::string id, ChatMember cm, std::string msg, std::string room);
    const ChatMember& GetChatMember() const { return mChatMember; }
    const std::string& Room() const { return mRoom; }

  private:
    ChatMember mChatMember;
    std::string mRoom;
};

class ChannelChatItem : public ChatItem {
  public:
    ChannelChatItem() = default;
    ChannelChatItem(ChatItemType type, std::string msg) : ChatItem(type, std::move(msg)) {}

    void SetData(std::string msg, std::int32_t channel);
    std::int32_t Channel() const { return mChannel; }

  private:
    std::int32_t mChannel = 0;
};

// The local chat user. The identity (id, name, grade) is the record the game core fills; the
// channel is the chat manager's.
class UserInfo {
  public:
    // The name is the prefix followed by a uniform number from 0 to 9998.
    explicit UserInfo(std::string_view prefix);

    std::int32_t userId() const { return mIdentity.userId; }
    void setUserId(std::int32_t id) { mIdentity.userId = id; }
    const std::string& userName() const { return mIdentity.userName; }
    void setUserName(std::string name) { mIdentity.userName = std::move(name); }
    std::int32_t userGrade() const { return mIdentity.userGrade; }
    void setUserGrade(std::int32_t grade) { mIdentity.userGrade = grade; }
    // The channel is read and written on the websocket's thread too.
    std::int32_t currChannel() const { return mCurrChannel.load(); }
    void setCurrChannel(std::int32_t channel) { mCurrChannel.store(channel); }
    void Set(std::string userName, std::int32_t userId, std::int32_t grade);

    // The record the game core writes through its chat hook.
    ChatUserInfo& Identity() { return mIdentity; }
    const ChatUserInfo& Identity() const { return mIdentity; }

  private:
    ChatUserInfo mIdentity;
    std::atomic<std::int32_t> mCurrChannel{0};
};

// Index into the chat manager's colour table.
enum class ChatMessageColor {
    ChatMsgSystem = 0,
    ChatMsgNotice = 1,
    ChatMsgNormal = 2,
    ChatMsgGrade1 = 3,
    ChatMsgGrade2 = 4,
    ChatMsgGrade3 = 5,
    ChatMsgGrade4 = 6,
    ChatMsgGrade5 = 7,
    ChatMsgGrade6 = 8,
    CountChatMsg = 9
};

// A colour packed in 32 bits: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
class ColorRef {
  public:
    enum class ColorSpaceDef { COLOR_RGB = 0, COLOR_BGR = 1, COLOR_RGBA = 2, COLOR_ABGR = 3 };
    static constexpr int COUNT_COLORSPACE = 4;

    struct Rgba {
        float r = 0, g = 0, b = 0, a = 0;
        friend bool operator==(const Rgba&, const Rgba&) = default;
    };

    ColorRef() = default;
    ColorRef(int r, int g, int b) { SetColor(r, g, b); }

    void Reset();
    void SetColor(int r, int g, int b);
    void SetColor(int r, int g, int b, int a);
    void SetColor(std::uint32_t color) { _colorValue = color; }
    // Parses 3 or 4 decimal channel values separated by ",", "/", " " or "." in the order of the
    // colour space; false (value unchanged) on any other text.
    bool SetColorByDecimal(std::string_view colorCode);
    std::string ToHexString() const;
    // Red, green and blue over 255, alpha 1.
    Rgba ToRGBColor() const;

    std::uint32_t Color() const { return _colorValue; }
    ColorSpaceDef ColorSpace() const { return _colorSpace; }
    void SetColorSpace(ColorSpaceDef space) { _colorSpace = space; }

  private:
    std::uint32_t _colorValue = 0;
    ColorSpaceDef _colorSpace = ColorSpaceDef::COLOR_RGB;
};

// The forbidden chat words, by first character (UTF-16 unit), each list in loading order.
class SlangInfo {
  public:
    using Range = Pair<int, int>;

    void LoadSlangs(const std::unordered_map<std::uint32_t, std::string>& forbiddenStrings);
    // A UTF-8 word list file: pieces split at commas, spaces and line ends. False when the file
    // cannot be read.
    bool LoadSlangs(const std::string& filePath);
    void Clear() { _slangs.clear(); }
    bool Empty() const { return _slangs.empty(); }

    // True when some forbidden word occurs anywhere in `word`.
    bool FindSlang(std::string_view word) const;
    // Writes the ranges [start, end) in UTF-16 units where forbidden words start; see the masking.
    bool FindSlang(std::string_view word, std::vector<Range>& posSlangs, int& cntFilter) const;
    bool FindSlang(std::u16string_view word, std::vector<Range>& posSlangs, int& cntFilter) const;

  private:
    void Add(std::u16string word);
    std::map<char16_t, std::vector<std::u16string>> _slangs;
};

}  // namespace pallamore
