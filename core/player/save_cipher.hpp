#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pallamore {

// A failure of the save cipher: a buffer that is not a whole number of blocks, a bad final
// padding (wrong password or damaged bytes) or an error of the crypto library. The message never
// holds the password or any key material.
class SaveCipherError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The keys of the save cipher derived so far, one per password (a handful is ever used in one
// run: the device id, "", the older save's identifier). The key and IV depend on the password
// alone, so each is derived once and kept (the derivation is the costly part); they are wiped
// from memory when dropped. The player manager keeps its own ring, which its save workers use,
// so that no worker reaches a process-wide object. Thread-safe.
class SaveKeyRing {
  public:
    SaveKeyRing();
    ~SaveKeyRing();
    SaveKeyRing(const SaveKeyRing&) = delete;
    SaveKeyRing& operator=(const SaveKeyRing&) = delete;

    std::vector<std::uint8_t> Encrypt(std::span<const std::uint8_t> clear,
                                      std::string_view password);
    // Throws SaveCipherError when the bytes are not whole blocks or the padding is wrong.
    std::vector<std::uint8_t> Decrypt(std::span<const std::uint8_t> cipher,
                                      std::string_view password);
    // Drops every derived key.
    void Forget();

  private:
    struct Keys;
    std::unique_ptr<Keys> mKeys;
};

// The cipher of the save file and its copies: AES-256-CBC with PKCS#7 padding; key (32 bytes)
// and IV (16 bytes) are the 48 bytes of PBKDF2-HMAC-SHA1 over the UTF-8 password with the
// build's fixed salt and 1000 iterations. The static operations use one ring of the process
// (never destroyed). Thread-safe.
class SaveCipher {
  public:
    static constexpr int kIterations = 1000;
    static constexpr std::size_t kKeySize = 32;
    static constexpr std::size_t kIvSize = 16;
    static constexpr std::size_t kBlockSize = 16;

    // The build's salt (13 printable ASCII characters, one value for every build).
    static std::string_view Salt();

    // n clear bytes give 16 x (floor(n / 16) + 1) cipher bytes.
    static std::vector<std::uint8_t> Encrypt(std::span<const std::uint8_t> clear,
                                             std::string_view password);
    // Throws SaveCipherError when the bytes are not whole blocks or the padding is wrong.
    static std::vector<std::uint8_t> Decrypt(std::span<const std::uint8_t> cipher,
                                             std::string_view password);

    // Drops every key of the process's ring (they are wiped from memory).
    static void ForgetKeys();
    // How many PBKDF2 derivations ran since start, in every ring (for tests of the key cache).
    static std::uint64_t DerivationCount();
};

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string Base64Encode(std::span<const std::uint8_t> bytes);
// Strict decode: throws std::invalid_argument on a character outside the alphabet, a length that
// is not a multiple of 4 or misplaced padding. White space is not accepted.
std::vector<std::uint8_t> Base64Decode(std::string_view text);

}  // namespace pallamore
