#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.hpp"

namespace pallamore {

// One entry of the content host's file list ({"md5", "name", "url", "size", "version"}). A key
// that is missing or not text reads as none; "size" counts only towards the list's bound (a
// missing one as 0: the download itself is bounded too), "version" is not used.
struct ListedFile {
    std::optional<std::string> name;
    std::optional<std::string> md5;
    std::optional<std::string> url;
    std::optional<std::uint64_t> size;
};

// The file-list document: a JSON object whose "file" is an array of objects, in list order. An
// error text when the document is not of that shape.
Expected<std::vector<ListedFile>> ParseFileList(std::string_view document);

// What a list must be before any of its names is used: not empty, at most
// PlatformSettings::contentMaxFiles entries whose sizes add up to at most contentMaxBytes,
// every entry with a text "name" and "url", each name a plain file name (no folder separators,
// no "..", no control characters) that no earlier entry has. An error text naming the first
// entry that is not.
Status CheckFileList(const std::vector<ListedFile>& files);

// The patcher's download list for the entries: an indented JSON array with one object
// {"checksum": md5, "url": url, "localpath": name} per entry, in the same order; a missing value
// is null.
std::string MakeDownloadList(const std::vector<ListedFile>& files);

}  // namespace pallamore
