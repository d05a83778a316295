/*
 * Holds the texts of the system language, keyed by uid, plus helpers for cutting and colouring
 * UTF-8 text. The first call to instance() runs Load, which picks the downloaded or built-in
 * source, decodes it and fills the maps. Readable ids are first turned into uids by
 * GameDataManager, so they resolve only once the game data knows them. Get lets a load failure
 * escape as an exception, GetText turns it into a fallback text, and TryGet never starts a load.
 */
#include "core/gamedata/string_table.hpp"

#include "core/gamedata/constants.hpp"
#include "core/gamedata/data_files.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "data/codec/serializer.hpp"
#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"

namespace pallamore {

std::unique_ptr<StringTable> StringTable::mInstance;

namespace {

// The result is a view into the caller's buffer and must not outlive it; all-blank input gives an
// empty view.
std::string_view TrimWhite(std::string_view s) {
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::vector<std::uint8_t> ReadFileOrThrow(const std::string& path) {
    std::string error;
    auto bytes = engine::ReadAllBytes(path, &error);
    if (!bytes) {
        throw StringTableError("cannot read string table: " + error);
    }
    return std::move(*bytes);
}

template <class Doc>
Doc DecodeOrThrow(std::span<const std::uint8_t> bytes, std::string_view what) {
    auto decoded = DecodeRecord<Doc>(bytes);
    if (!decoded) {
        throw StringTableError("cannot decode " + std::string(what) + ": " + decoded.Error());
    }
    return std::move(decoded).Value();
}

}  // namespace

// The code becomes part of the data name, so Korean leads to "string.ko.pb" or
// "CommonData/string.ko". Languages without a case share "en".
std::string StringTable::LanguageCodeFor(engine::SystemLanguage language) {
    using L = engine::SystemLanguage;
    switch (language) {
        case L::Chinese:
            return "ch";
        case L::Dutch:
            return "nl";
        case L::French:
            return "fr";
        case L::German:
            return "de";
        case L::Italian:
            return "it";
        case L::Japanese:
            return "ja";
        case L::Korean:
            return "ko";
        default:
            return "en";
    }
}

StringTable& StringTable::instance() {
    if (!mInstance) {
        // The table is stored only after Load returns. If Load throws, the local table is
        // destroyed and the next call starts a full load again.
        std::unique_ptr<StringTable> table(new StringTable());
        table->Load();  // throws: no instance is kept
        mInstance = std::move(table);
    }
    return *mInstance;
}

// References obtained from instance() dangle after this. The next use loads again and asks for the
// system language afresh.
void StringTable::ResetInstance() {
    mInstance.reset();
}

void StringTable::Load() {
    mStringTable.clear();
    mForbiddenStringTable.clear();
    mLanguageCode = LanguageCodeFor(engine::CurrentSystemLanguage());

    std::vector<std::uint8_t> textBytes;
    std::optional<std::vector<std::uint8_t>> forbiddenBytes;
    if (Constants::useDownloadData) {
        std::string path = GetDataFileFullPath("string." + mLanguageCode + ".pb");
        // An empty path means the name is not in the patch list; that and a file absent from disk
        // both fall back to English. mLanguageCode keeps the system's code even then.
        if (path.empty() || !engine::FileExists(path)) {
            path = GetDataFileFullPath("string.en.pb");
        }
        // Only an unlisted English table is caught here; a listed one that cannot be read fails in
        // ReadFileOrThrow.
        if (path.empty()) {
            throw StringTableError("the string table \"string.en.pb\" is not in the patch list");
        }
        textBytes = ReadFileOrThrow(path);
        const std::string forbidden = GetDataFileFullPath("string_forbidden.pb");
        // The forbidden words are optional: unlisted or absent, they are skipped. Once found, a
        // read or decode error fails the whole load.
        if (!forbidden.empty() && engine::FileExists(forbidden)) {
            forbiddenBytes = ReadFileOrThrow(forbidden);
        }
    } else {
        auto& resources = ResourceManager::instance();
        auto asset = resources.Load("CommonData/string." + mLanguageCode, AssetKind::Text);
        if (!asset) {
            asset = resources.Load("CommonData/string.en", AssetKind::Text);
        }
        if (!asset) {
            throw StringTableError("the built-in string table \"CommonData/string.en\" is missing");
        }
        textBytes = asset->bytes;
        if (auto forbidden = resources.Load("CommonData/string_forbidden", AssetKind::Text)) {
            forbiddenBytes = forbidden->bytes;
        }
    }

    // Both documents are decoded before either map is filled, so a decode error leaves the two
    // maps empty.
    const auto texts = DecodeOrThrow<MsgGameString>(textBytes, "the string table");
    std::optional<MsgGameForbiddenString> forbidden;
    if (forbiddenBytes) {
        forbidden = DecodeOrThrow<MsgGameForbiddenString>(*forbiddenBytes, "the forbidden words");
    }
    for (const auto& entry : texts.strings) {
        // emplace refuses a key already present, which is how a repeated uid is noticed; it fails
        // the load instead of letting one text win.
        if (!mStringTable.emplace(entry.uid, entry.text.Str()).second) {
            throw StringTableError("uid " + std::to_string(entry.uid) +
                                   " twice in the string table");
        }
    }
    if (forbidden) {
        for (const auto& entry : forbidden->strings) {
            if (!mForbiddenStringTable.emplace(entry.uid, entry.text.Str()).second) {
                throw StringTableError("uid " + std::to_string(entry.uid) +
                                       " twice in the forbidden words");
            }
        }
    }
}

std::string StringTable::Get(std::string_view strUid) {
    const std::string_view id = TrimWhite(strUid);
    const std::uint32_t uid = GameDataManager::instance().GetUidByString(id);
    // 0 stands for an unknown id, and the trimmed input itself is returned without touching the
    // table, so plain text passes through: " Hello " gives "Hello".
    if (uid == 0) {
        return std::string(id);
    }
    return Get(uid);
}

// May trigger the first load and so may throw. A uid without a text gives a visible placeholder,
// such as "uid_1234".
std::string StringTable::Get(std::uint32_t uid) {
    const auto& table = instance().mStringTable;
    auto it = table.find(uid);
    return it == table.end() ? "uid_" + std::to_string(uid) : it->second;
}

// Asks the game data, not the text table: an id with a uid but no text still gives true, and no
// load is started.
bool StringTable::ExistString(std::string_view strUid) {
    return GameDataManager::instance().GetUidByString(TrimWhite(strUid)) != 0;
}

// After a failed load the id comes back untrimmed. No instance is kept then, so each later call
// that needs the table retries the load and logs again.
std::string StringTable::GetText(std::string_view strUid) {
    try {
        return Get(strUid);
    } catch (const std::exception& error) {
        engine::LogWarning(std::string("string table unavailable: ") + error.what());
        return std::string(strUid);
    }
}

std::string StringTable::GetText(std::uint32_t uid) {
    try {
        return Get(uid);
    } catch (const std::exception& error) {
        engine::LogWarning(std::string("string table unavailable: ") + error.what());
        return "uid_" + std::to_string(uid);
    }
}

std::string StringTable::TryGet(std::uint32_t uid) {
    if (mInstance) {
        auto it = mInstance->mStringTable.find(uid);
        if (it != mInstance->mStringTable.end()) {
            return it->second;
        }
    }
    return "uid_" + std::to_string(uid);
}

// ---- StringHelper -------------------------------------------------------------------------

namespace StringHelper {
namespace {

// Length in bytes of the UTF-8 sequence starting with `lead` (1 for a stray byte).
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    // The high bits of the lead byte give the length: 0xC3 >> 5 is 0x6, two bytes; 0xEA >> 4 is
    // 0xe, three; 0xF0 >> 3 is 0x1e, four. Continuation bytes match none and count as 1, so the
    // callers' loops always advance.
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xe)
        return 3;
    if ((lead >> 3) == 0x1e)
        return 4;
    return 1;
}

}  // namespace

// Counts bytes, the unit of TruncStringByByte, not characters: one Hangul syllable counts as 3.
std::size_t GetStringLength(std::string_view str) {
    return str.size();
}

std::string TruncStringByByte(std::string_view source, std::size_t truncByte) {
    std::size_t end = 0;
    while (end < source.size()) {
        // Capping at the bytes left keeps a sequence broken off at the end of the source from
        // running past it.
        const std::size_t n =
            std::min(SequenceLength(static_cast<unsigned char>(source[end])), source.size() - end);
        // Stops before a character that would not fit whole, so the result may be shorter than the
        // limit: "a" plus a three-byte character cut at 3 gives "a", since 1 + 3 exceeds 3.
        if (end + n > truncByte) {
            break;
        }
        end += n;
    }
    return std::string(source.substr(0, end));
}

std::string TruncStringByLength(std::string_view source, std::size_t truncLength) {
    std::size_t end = 0;
    std::size_t units = 0;
    while (end < source.size()) {
        const std::size_t n =
            std::min(SequenceLength(static_cast<unsigned char>(source[end])), source.size() - end);
        const std::size_t u = n == 4 ? 2 : 1;  // beyond the basic plane: two UTF-16 units
        // A character of two units is never split: "a" plus an emoji needs 3, so a limit of 2
        // keeps only "a".
        if (units + u > truncLength) {
            break;
        }
        units += u;
        end += n;
    }
    return std::string(source.substr(0, end));
}

// Removes these characters everywhere, not just at the ends: "a b\n" becomes "ab". Tabs stay.
std::string TrimString(std::string_view source) {
    std::string out;
    out.reserve(source.size());
    for (char c : source) {
        if (c != ' ' && c != '\n' && c != '\r') {
            out += c;
        }
    }
    return out;
}

// Empty input gives true. A tab counts as text here, unlike in TrimWhite.
bool IsAllWhiteSpace(std::string_view source) {
    for (char c : source) {
        if (c != ' ' && c != '\n' && c != '\r') {
            return false;
        }
    }
    return true;
}

// Drops only the brackets and keeps what they enclose: "[ff0000]Hi[-]" becomes "ff0000Hi-".
std::string RemoveBracketFromString(std::string_view str) {
    std::string out;
    out.reserve(str.size());
    for (char c : str) {
        if (c != '[' && c != ']') {
            out += c;
        }
    }
    return out;
}

// Expects the colour without brackets: "ff0000" and "Hi" give "[ff0000]Hi[-]". The result of
// GetColorByArenaGrade already has them and would end up doubly bracketed.
std::string GetColoredString(std::string_view color, std::string_view msg) {
    std::string text = "[";
    text.append(color).append("]").append(msg).append("[-]");
    return text;
}

// Gives only the opening tag, so the caller adds the text and the closing "[-]". Grades outside 1
// to 6, zero and negatives included, get "[000000]".
std::string GetColorByArenaGrade(std::int32_t grade) {
    switch (grade) {
        case 1:
            return "[1f90f6]";
        case 2:
            return "[64b71b]";
        case 3:
            return "[dd4447]";
        case 4:
            return "[9184f1]";
        case 5:
            return "[ff7624]";
        case 6:
            return "[feac28]";
        default:
            return "[000000]";
    }
}

}  // namespace StringHelper
}  // namespace pallamore
