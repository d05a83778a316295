#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/system/platform_info.hpp"

namespace pallamore {

// A failed load of the string tables (missing English file, unreadable or undecodable document,
// a uid given twice).
class StringTableError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The localized texts of one language (chosen from the system language on first use) and the
// forbidden chat words. Main thread only.
class StringTable {
  public:
    // The single table, loaded on first use. A failed load keeps no table and throws
    // StringTableError; the next use tries again.
    static StringTable& instance();
    // Drops the table so that the next use loads again (tests, a finished content patch).
    static void ResetInstance();

    // The text of a string id (trimmed of white space at both ends). An id that the game data
    // does not know comes back as the trimmed id itself, without loading the table.
    static std::string Get(std::string_view strUid);
    // The text of a uid; "uid_" and the number when the table lacks it.
    static std::string Get(std::uint32_t uid);
    // True when the trimmed id is in the game data's uid table (the texts are not consulted).
    static bool ExistString(std::string_view strUid);
    // As Get, never throwing: a table that cannot load gives the id itself (or "uid_N"),
    // and the failure is logged as a warning. The accessor for texts on screen.
    static std::string GetText(std::string_view strUid);
    static std::string GetText(std::uint32_t uid);
    // The text of a uid for diagnostics: never loads or throws ("uid_N" when no table is there).
    static std::string TryGet(std::uint32_t uid);

    const std::unordered_map<std::uint32_t, std::string>& ForbiddenStringTable() const {
        return mForbiddenStringTable;
    }
    const std::string& LanguageCode() const { return mLanguageCode; }

    // The language code of the string files for a system language.
    static std::string LanguageCodeFor(engine::SystemLanguage language);

  private:
    StringTable() = default;
    void Load();

    std::unordered_map<std::uint32_t, std::string> mStringTable;
    std::unordered_map<std::uint32_t, std::string> mForbiddenStringTable;
    std::string mLanguageCode;
    static std::unique_ptr<StringTable> mInstance;
};

// Text helpers for the chat and name input. Lengths in "units" are UTF-16 code units, as the
// chat server and the name rules count them; texts are UTF-8.
namespace StringHelper {
std::size_t GetStringLength(std::string_view str);  // bytes in UTF-8
// The longest prefix of at most `truncByte` bytes, cut between characters (a character is
// never split, so the result stays valid UTF-8). A text that fits comes back whole.
std::string TruncStringByByte(std::string_view source, std::size_t truncByte);
// The first `truncLength` UTF-16 units; a character of two units that does not fit whole is left
// out. A shorter text comes back whole.
std::string TruncStringByLength(std::string_view source, std::size_t truncLength);
std::string TrimString(std::string_view source);  // drops every space, line feed, carriage return
bool IsAllWhiteSpace(std::string_view source);
std::string RemoveBracketFromString(std::string_view str);
std::string GetColoredString(std::string_view color, std::string_view msg);
std::string GetColorByArenaGrade(std::int32_t grade);
}  // namespace StringHelper

}  // namespace pallamore
