#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/status.hpp"

namespace pallamore {

// MD5 of the bytes as 32 lower-case hexadecimal digits (leading zeros kept).
std::string Md5Hex(std::span<const std::uint8_t> bytes);

// MD5 of a file's bytes as above; "" when the path is empty or no readable file is there.
std::string Md5OfFile(const std::filesystem::path& path);

// The content host's version document: a JSON object whose "listdata"."url" is the text URL of
// the list document. The URL, or an error text.
Expected<std::string> ParseVersionDocument(std::string_view document);

// The content host's list document: a JSON object whose "data" holds the file-list document,
// as a JSON object or as text. The file-list document as JSON text, or an error text.
Expected<std::string> ParseListDocument(std::string_view document);

// True when a file name taken from a downloaded list may be stored under a folder of ours: a
// plain name, not empty, not "." or "..", no "/" or "\", no control characters, not absolute.
bool IsSafeStoredName(std::string_view name);

}  // namespace pallamore
