#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace pallamore {

// MD5 of the bytes as 32 lower-case hexadecimal digits (leading zeros kept).
std::string Md5Hex(std::span<const std::uint8_t> bytes);

// MD5 of a file's bytes as above; "" when the path is empty or no readable file is there.
std::string Md5OfFile(const std::filesystem::path& path);

// True when a file name taken from a downloaded list may be stored under a folder of ours: a
// plain name, not empty, not "." or "..", no "/" or "\", no control characters, not absolute.
bool IsSafeStoredName(std::string_view name);

}  // namespace pallamore
