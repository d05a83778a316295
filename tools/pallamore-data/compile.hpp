#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pallamore-data/content.hpp"

// Checking the content and compiling it into the game's data files.

namespace pallamore::content {

struct CheckOptions {
    // The built assets folder (holding "Food/Src", "BG/Src", "UI/Atlas_UI.atlas.json" ...); when
    // set, every asset a record names must exist there.
    std::optional<std::filesystem::path> assets;
    // The layout-file folder (resources/ of the source tree); when set, every object template a
    // record names ("Store/<template>" of a store's first level, "Chef/<template>",
    // "Guest/<template>") must exist there as "<path>.json".
    std::optional<std::filesystem::path> templates;
    // The folder of the drawings (content/art); when set, every picture a record names must have
    // its drawing "<name>.svg" there.
    std::optional<std::filesystem::path> art;
};

struct BuildOutput {
    std::vector<std::uint8_t> gameData;                        // MsgGameData
    std::map<std::string, std::vector<std::uint8_t>> strings;  // MsgGameString by language code
    std::vector<std::uint8_t> forbidden;                       // MsgGameForbiddenString
};

// The uid the tool gives a string id that has no explicit "uid": the 32-bit FNV-1a hash of it.
std::uint32_t HashUid(std::string_view id);

// Every problem of the content, each naming the file, the record and the field; empty when the
// content is sound.
std::vector<std::string> CheckContent(const Content& content, const CheckOptions& options);

// Checks, then compiles. Throws ContentError with all problems when the check fails.
BuildOutput BuildContent(const Content& content, const CheckOptions& options);

}  // namespace pallamore::content
