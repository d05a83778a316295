#include "platform/network/content_files.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

namespace pallamore {

namespace {

struct DigestContext {
    DigestContext() : ctx(EVP_MD_CTX_new()) {}
    ~DigestContext() { EVP_MD_CTX_free(ctx); }
    DigestContext(const DigestContext&) = delete;
    DigestContext& operator=(const DigestContext&) = delete;
    EVP_MD_CTX* ctx;
};

std::string Hex(const unsigned char* digest, unsigned int length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2u);
    for (unsigned int i = 0; i < length; ++i) {
        out += kDigits[digest[i] >> 4];
        out += kDigits[digest[i] & 0x0f];
    }
    return out;
}

}  // namespace

std::string Md5Hex(std::span<const std::uint8_t> bytes) {
    DigestContext context;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (context.ctx == nullptr || EVP_DigestInit_ex(context.ctx, EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(context.ctx, bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context.ctx, digest, &length) != 1) {
        return "";
    }
    return Hex(digest, length);
}

std::string Md5OfFile(const std::filesystem::path& path) {
    if (path.empty()) {
        return "";
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return "";
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "";
    }
    DigestContext context;
    if (context.ctx == nullptr || EVP_DigestInit_ex(context.ctx, EVP_md5(), nullptr) != 1) {
        return "";
    }
    std::array<char, 64 * 1024> buffer{};
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize got = in.gcount();
        if (got > 0 &&
            EVP_DigestUpdate(context.ctx, buffer.data(), static_cast<std::size_t>(got)) != 1) {
            return "";
        }
    }
    if (in.bad()) {
        return "";
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.ctx, digest, &length) != 1) {
        return "";
    }
    return Hex(digest, length);
}

bool IsSafeStoredName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255) {
        return false;
    }
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) {
            return false;
        }
    }
    return true;
}

Expected<std::string> ParseVersionDocument(std::string_view document) {
    const auto json = nlohmann::json::parse(document, nullptr, false);
    if (!json.is_object() || !json.contains("listdata") || !json["listdata"].is_object() ||
        !json["listdata"].contains("url") || !json["listdata"]["url"].is_string()) {
        return Expected<std::string>::Failure("version document has no text \"listdata\".\"url\"");
    }
    return json["listdata"]["url"].get<std::string>();
}

Expected<std::string> ParseListDocument(std::string_view document) {
    const auto json = nlohmann::json::parse(document, nullptr, false);
    if (!json.is_object() || !json.contains("data")) {
        return Expected<std::string>::Failure("list document is not an object with \"data\"");
    }
    const auto& data = json["data"];
    return data.is_string() ? data.get<std::string>() : data.dump();
}

std::optional<std::uint64_t> ListedSize(const nlohmann::json& entry) {
    if (!entry.is_object()) {
        return std::nullopt;
    }
    const auto it = entry.find("size");
    if (it == entry.end()) {
        return std::nullopt;
    }
    if (it->is_number_unsigned()) {
        return it->get<std::uint64_t>();
    }
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(it->get<std::int64_t>());
    }
    return std::nullopt;
}

std::uint64_t ListedBytes(std::string_view fileListDocument) {
    const auto json = nlohmann::json::parse(fileListDocument, nullptr, false);
    if (!json.is_object() || !json.contains("file") || !json["file"].is_array()) {
        return 0;
    }
    std::uint64_t total = 0;
    for (const auto& entry : json["file"]) {
        const std::uint64_t size = ListedSize(entry).value_or(0);
        total = size > UINT64_MAX - total ? UINT64_MAX : total + size;
    }
    return total;
}

std::string LocalFileUrl(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) {
        absolute = path;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : absolute.lexically_normal().generic_string()) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                           (u >= '0' && u <= '9') || c == '/' || c == '-' || c == '_' || c == '.' ||
                           c == '~';
        if (plain) {
            url += c;
        } else {
            url += '%';
            url += kHex[u >> 4];
            url += kHex[u & 0x0f];
        }
    }
    while (url.size() > 8 && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

bool HasFileScheme(std::string_view url) {
    constexpr std::string_view kScheme = "file:";
    if (url.size() < kScheme.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) {
            return false;
        }
    }
    return true;
}

std::optional<std::filesystem::path> LocalPathOfFileUrl(std::string_view url) {
    if (!HasFileScheme(url) || url.substr(5, 2) != "//") {
        return std::nullopt;
    }
    std::string_view rest = url.substr(7);
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") {
        return std::nullopt;
    }
    const auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    std::string path;
    const std::string_view encoded = rest.substr(slash);
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            path += encoded[i];
            continue;
        }
        if (i + 2 >= encoded.size()) {
            return std::nullopt;
        }
        const int high = hexValue(encoded[i + 1]);
        const int low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return std::filesystem::path(path);
}

bool IsInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder, ec);
    if (ec) {
        return false;
    }
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
    if (ec) {
        return false;
    }
    auto r = root.begin();
    auto t = target.begin();
    for (; r != root.end(); ++r, ++t) {
        if (r->empty()) {
            continue;  // a trailing separator of the folder
        }
        if (t == target.end() || *r != *t) {
            return false;
        }
    }
    return true;
}

std::string EscapeForLog(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7f) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0x0f];
        }
    }
    return out;
}

std::string UrlForLog(std::string_view url) {
    std::string text(url);
    const std::size_t scheme = text.find("://");
    if (scheme != std::string::npos) {
        const std::size_t start = scheme + 3;
        const std::size_t end = std::min(text.find_first_of("/?#", start), text.size());
        const std::size_t at = std::string_view(text).substr(start, end - start).rfind('@');
        if (at != std::string_view::npos) {
            text.replace(start, at, "***");
        }
    }
    return EscapeForLog(text);
}

}  // namespace pallamore
