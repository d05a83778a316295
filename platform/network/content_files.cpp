#include "platform/network/content_files.hpp"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>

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

}  // namespace pallamore
