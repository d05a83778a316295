#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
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

// The "size" of one file-list entry when it is a whole number of bytes (not below 0); none
// otherwise (the key is informative: a missing or odd value is not an error).
std::optional<std::uint64_t> ListedSize(const nlohmann::json& entry);
// The bytes the entries of a file-list document ({"file": [...]}) name in all (0 when the
// document is not of that shape); stops growing at the largest value instead of wrapping.
std::uint64_t ListedBytes(std::string_view fileListDocument);

// "file://" URL of a local path (made absolute and normal), the characters a URL cannot carry
// percent-encoded.
std::string LocalFileUrl(const std::filesystem::path& path);
// True when the URL's scheme is "file" (in any case).
bool HasFileScheme(std::string_view url);
// The local path a "file://" URL names (percent-decoded); none for another scheme, a host other
// than "" or "localhost", a relative path or an encoded NUL.
std::optional<std::filesystem::path> LocalPathOfFileUrl(std::string_view url);
// True when `path`, with every link and ".." resolved, lies inside `folder` (resolved the same
// way). Nothing needs to exist below the folder.
bool IsInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& path);

// Text from outside (a URL, a name, an error that quotes them) as a log line may carry it: every
// control character written as an escape ("\n", "\r", "\t", "\xHH"), so no such text can
// break a line or forge one.
std::string EscapeForLog(std::string_view text);
// A URL as a log line may carry it: escaped as above, and a user name and password in it
// ("https://user:secret@host/...") written as "***".
std::string UrlForLog(std::string_view url);

}  // namespace pallamore
