#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/pallamore-data/record_json.hpp"

// The authored game content: every *.json file under the content folder, merged and with its
// "generate" sections expanded. See content/README.md for the format.

namespace pallamore::content {

// A fault in the content, with its location: "world.json: floors[floor.3].weight_build_cost: ...".
class ContentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One record of a table after expansion, with where it came from.
struct ContentRecord {
    Json value;         // content form: string ids for references and texts
    std::string file;   // path relative to the content folder
    std::string label;  // the record's "id", or its position when it has none
};

struct StringEntry {
    std::string text;
    std::string file;
};

struct Content {
    std::uint32_t version = 0;
    // Tables by their name in the game-data document ("foods", "stores", ...), each in the order of
    // the files (sorted by path) and of the records within a file.
    std::map<std::string, std::vector<ContentRecord>> tables;
    // Texts by language code ("en") and string id.
    std::map<std::string, std::map<std::string, StringEntry>> strings;
    std::vector<StringEntry> forbidden;  // forbidden chat words, in file order
};

// The names of the tables of the game-data document, in field order ("uids" first).
const std::vector<std::string>& DocumentTables();
// The record type of a table ("foods" -> "MsgFood"); "" when there is no such table.
std::string TableRecordType(const std::string& table);

// Reads and expands every *.json file under `dir`. Throws ContentError with the location of the
// first fault: malformed JSON (line and column), an unknown section, a bad "generate" section.
Content LoadContent(const std::filesystem::path& dir);

// Expands a value the way LoadContent expands a table record (exposed for tests): `definitions`
// holds "lists", "curves" and "templates"; `vars` the variables, among them "level".
std::optional<Json> ExpandForTest(const Json& value, const Json& definitions, const Json& vars);

}  // namespace pallamore::content
