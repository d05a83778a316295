/*
 * Fills the chat item and user records, packs and parses colours, and stores and searches the
 * forbidden words. Colours sit in one 32-bit value with red in the lowest byte, whatever the
 * colour space; the space only decides the order in which text is read and written. Forbidden
 * words are grouped by their first UTF-16 unit, so a search looks only at lists whose first unit
 * occurs in the text.
 */
#include "online/chat/chat_records.hpp"

#include <charconv>
#include <cstdio>
#include <optional>

#include "engine/system/file_system.hpp"
#include "engine/system/random.hpp"
#include "online/chat/chat_text.hpp"

namespace pallamore {

UserChatItem::UserChatItem(std::string id, std::string name, std::string msg, std::uint32_t nick)
    : nickname(nick) {
    // ChatMiniBar::SetText chooses text, colour and icon by this tag, so each constructor has to
    // set the one matching its class.
    mType = ChatItemType::UserChatItem;
    mUserID = std::move(id);
    mUserName = std::move(name);
    mMsg = std::move(msg);
}

// Replaces the id, name and line; the nickname and the type stay as constructed.
void UserChatItem::SetData(std::string id, std::string name, std::string msg) {
    mUserID = std::move(id);
    mUserName = std::move(name);
    mMsg = std::move(msg);
}

SystemChatItem::SystemChatItem(std::string msg, std::uint32_t nick) : nickname(nick) {
    mType = ChatItemType::SystemChatItem;
    mMsg = std::move(msg);
}

void ChatMember::SetData(std::string name, std::uint32_t grade, std::string id) {
    mName = std::move(name);
    mGrade = grade;
    mID = std::move(id);
}

void JoinChatItem::SetData(std::string id, ChatMember cm, std::string msg, std::string room) {
    mUserID = std::move(id);
    mChatMember = std::move(cm);
    mMsg = std::move(msg);
    mRoom = std::move(room);
}

void ChannelChatItem::SetData(std::string msg, std::int32_t channel) {
    mMsg = std::move(msg);
    mChannel = channel;
}

// Gives the user a provisional name of prefix and random number, such as "User4821", until Set
// replaces it. Nothing here keeps two users from drawing the same number.
UserInfo::UserInfo(std::string_view prefix) {
    mIdentity.userName =
        std::string(prefix) + std::to_string(engine::DefaultRandom().Range(0, 9999));
}

void UserInfo::Set(std::string userName, std::int32_t userId, std::int32_t grade) {
    mIdentity.userName = std::move(userName);
    mIdentity.userId = userId;
    mIdentity.userGrade = grade;
}

// ---- ColorRef -------------------------------------------------------------------------------

namespace {

// Values outside 0 to 255 wrap instead of clamping: 256 becomes 0 and -1 becomes 255.
std::uint32_t LowByte(int value) {
    return static_cast<std::uint32_t>(value) & 0xFFu;
}

// A 32-bit signed decimal with an optional sign, the whole piece.
bool ParseInt32(std::string_view text, int& out) {
    // from_chars accepts a minus but no plus, so the plus is removed by hand. A second sign is
    // refused here because "+-5" would otherwise pass as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            return false;
        }
    }
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // Comparing with the end refuses trailing characters such as "12x"; a number too large for an
    // int fails through the error code.
    return ec == std::errc() && ptr == end;
}

}  // namespace

void ColorRef::Reset() {
    _colorValue = 0;
    _colorSpace = ColorSpaceDef::COLOR_RGB;
}

void ColorRef::SetColor(int r, int g, int b) {
    SetColor(r, g, b, 0);
}

void ColorRef::SetColor(int r, int g, int b, int a) {
    // For example 255, 128, 0 with alpha 0 packs to 0x000080FF.
    _colorValue = LowByte(r) | (LowByte(g) << 8) | (LowByte(b) << 16) | (LowByte(a) << 24);
}

// Reads the numbers in the order of the current colour space, so that must be set beforehand. On
// failure the stored colour is unchanged.
bool ColorRef::SetColorByDecimal(std::string_view colorCode) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Running one step past the end closes the last piece. Neighbouring separators create an empty
    // piece, so "255, 128, 0" splits into five and is refused.
    for (std::size_t i = 0; i <= colorCode.size(); ++i) {
        if (i == colorCode.size() || colorCode[i] == ',' || colorCode[i] == '/' ||
            colorCode[i] == ' ' || colorCode[i] == '.') {
            parts.push_back(colorCode.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.size() != 3 && parts.size() != 4) {
        return false;
    }
    // Positions of red, green, blue and alpha (-1: none) per colour space.
    static constexpr int kPositions[4][4] = {
        {0, 1, 2, -1}, {2, 1, 0, -1}, {0, 1, 2, 3}, {3, 2, 1, 0}};
    // The space's numeric value selects the row, so the rows must follow the order of
    // ColorSpaceDef. In the second row "10,20,30" gives red 30, green 20 and blue 10.
    const int* pos = kPositions[static_cast<int>(_colorSpace)];
    int channel[4] = {0, 0, 0, 0};
    for (int c = 0; c < 4; ++c) {
        if (pos[c] < 0) {
            continue;
        }
        const auto index = static_cast<std::size_t>(pos[c]);
        // Three numbers fail in a space with alpha, while a fourth number in a space without alpha
        // is ignored unparsed.
        if (index >= parts.size() || !ParseInt32(parts[index], channel[c])) {
            return false;
        }
    }
    SetColor(channel[0], channel[1], channel[2], channel[3]);
    return true;
}

std::string ColorRef::ToHexString() const {
    const unsigned r = _colorValue & 0xFFu;
    const unsigned g = (_colorValue >> 8) & 0xFFu;
    const unsigned b = (_colorValue >> 16) & 0xFFu;
    const unsigned a = (_colorValue >> 24) & 0xFFu;
    // Room for eight hex digits and the terminator.
    char text[9] = {};
    switch (_colorSpace) {
        case ColorSpaceDef::COLOR_RGBA:
            std::snprintf(text, sizeof text, "%02X%02X%02X%02X", r, g, b, a);
            break;
        case ColorSpaceDef::COLOR_BGR:
            std::snprintf(text, sizeof text, "%02X%02X%02X", b, g, r);
            break;
        case ColorSpaceDef::COLOR_ABGR:
            std::snprintf(text, sizeof text, "%02X%02X%02X%02X", a, b, g, r);
            break;
        case ColorSpaceDef::COLOR_RGB:
            std::snprintf(text, sizeof text, "%02X%02X%02X", r, g, b);
            break;
    }
    return text;
}

ColorRef::Rgba ColorRef::ToRGBColor() const {
    // Alpha is fixed at 1 and the stored one ignored; the three-argument SetColor stores 0, which
    // would otherwise turn out transparent.
    return Rgba{static_cast<float>(_colorValue & 0xFFu) / 255.0f,
                static_cast<float>((_colorValue >> 8) & 0xFFu) / 255.0f,
                static_cast<float>((_colorValue >> 16) & 0xFFu) / 255.0f, 1.0f};
}

// ---- SlangInfo ------------------------------------------------------------------------------

void SlangInfo::Add(std::u16string word) {
    if (!word.empty()) {
        // Read before the move, since the word's content is gone afterwards.
        const char16_t first = word.front();
        _slangs[first].push_back(std::move(word));
    }
}

void SlangInfo::LoadSlangs(const std::unordered_map<std::uint32_t, std::string>& forbiddenStrings) {
    // The table is keyed by uid; words load in uid order so that the lists are the same on
    // every run.
    std::map<std::uint32_t, const std::string*> ordered;
    for (const auto& [uid, word] : forbiddenStrings) {
        ordered.emplace(uid, &word);
    }
    for (const auto& [uid, word] : ordered) {
        Add(ToUtf16(*word));
    }
}

// Adds to the words already held. Spaces separate words too, so a phrase is stored as its single
// words.
bool SlangInfo::LoadSlangs(const std::string& filePath) {
    std::optional<std::string> read = engine::ReadAllText(filePath);
    if (!read) {
        return false;
    }
    std::string text = std::move(*read);
    // A UTF-8 byte order mark left in place would become part of the first word, which would then
    // never match.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3);
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ',' || text[i] == ' ' || text[i] == '\n' ||
            text[i] == '\r') {
            // Pairs such as a comma and a space, or "\r\n", yield empty pieces, which Add drops.
            Add(ToUtf16(std::string_view(text).substr(start, i - start)));
            start = i + 1;
        }
    }
    return true;
}

// Answers only whether some word occurs anywhere in the text. The match is exact, unit by unit, so
// case matters.
bool SlangInfo::FindSlang(std::string_view word) const {
    if (word.empty() || _slangs.empty()) {
        return false;
    }
    const std::u16string text = ToUtf16(word);
    for (const char16_t c : text) {
        auto it = _slangs.find(c);
        if (it == _slangs.end()) {
            continue;
        }
        for (const std::u16string& slang : it->second) {
            if (text.find(slang) != std::u16string::npos) {
                return true;
            }
        }
    }
    return false;
}

bool SlangInfo::FindSlang(std::string_view word, std::vector<Range>& posSlangs,
                          int& cntFilter) const {
    return FindSlang(std::u16string_view(ToUtf16(word)), posSlangs, cntFilter);
}

// Reports matches as half-open ranges in UTF-16 units, not bytes. The vector is reused and never
// shrunk: only its first cntFilter entries belong to this call. Without a match both outputs stay
// untouched, so the return value must be checked first.
bool SlangInfo::FindSlang(std::u16string_view word, std::vector<Range>& posSlangs,
                          int& cntFilter) const {
    if (_slangs.empty()) {
        return false;
    }
    int count = 0;
    std::size_t i = 0;
    while (i < word.size()) {
        auto it = _slangs.find(word[i]);
        if (it == _slangs.end()) {
            ++i;
            continue;
        }
        std::size_t furthest = i;
        bool wrote = false;
        for (const std::u16string& slang : it->second) {
            // substr stops at the end of the text, so a word longer than the rest simply compares
            // unequal.
            if (slang.empty() || word.substr(i, slang.size()) != slang) {
                continue;
            }
            const Range range(static_cast<int>(i), static_cast<int>(i + slang.size()));
            const auto slot = static_cast<std::size_t>(count);
            if (slot < posSlangs.size()) {
                posSlangs[slot] = range;
            } else {
                posSlangs.push_back(range);
            }
            ++count;
            wrote = true;
            furthest = std::max(furthest, i + slang.size());
        }
        // Every word starting at i is recorded, then the scan jumps past the longest. With "ab"
        // and "abc" loaded, "xabcab" gives 1-3, 1-4 and 4-6; a word starting inside a match, such
        // as "bc", is not reported.
        i = wrote ? furthest : i + 1;
    }
    if (count >= 1) {
        cntFilter = count;
        return true;
    }
    return false;
}

}  // namespace pallamore
