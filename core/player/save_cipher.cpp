/*
 * Encrypts and decrypts save bytes with AES-256-CBC, using a key and IV derived from a password
 * and the build's salt, and converts bytes to and from Base64 text. A call on a key ring finds or
 * derives the key for its password, then hands it to Run, which does both directions. The static
 * SaveCipher operations share one ring for the whole process, while other rings keep their own
 * keys. Cipher failures are thrown as SaveCipherError, malformed Base64 as std::invalid_argument.
 */
#include "core/player/save_cipher.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "core/player/save_salt.hpp"

#ifndef PALLAMORE_SAVE_SALT
#error "PALLAMORE_SAVE_SALT must be set by the build (core/player/CMakeLists.txt)"
#endif

namespace pallamore {
namespace {

// The salt enters every derivation, so changing it makes existing saves undecryptable. The checks
// below stop the build when its length or characters are wrong.
constexpr std::string_view kSalt = PALLAMORE_SAVE_SALT;
static_assert(kSalt.size() == 13, "the save salt is 13 characters long");
static_assert(
    [] {
        for (char c : kSalt) {
            if (c < 0x20 || c > 0x7e) {
                return false;
            }
        }
        return true;
    }(),
    "the save salt is printable ASCII");

// Keeps the password beside its key so that the ring can match a later request. The destructor
// runs when the last shared owner lets go.
struct DerivedKey {
    std::string password;
    std::array<unsigned char, SaveCipher::kKeySize> key{};
    std::array<unsigned char, SaveCipher::kIvSize> iv{};

    ~DerivedKey() {
        // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is
        // about to be released.
        OPENSSL_cleanse(key.data(), key.size());
        OPENSSL_cleanse(iv.data(), iv.size());
        if (!password.empty()) {
            OPENSSL_cleanse(password.data(), password.size());
        }
    }
};

constexpr std::size_t kMaxCachedKeys = 4;

// Takes the oldest queued OpenSSL error and then empties the queue, so that a leftover entry is
// not reported with a later failure.
std::string OpenSslErrorText(std::string_view what) {
    std::string text(what);
    unsigned long code = ERR_get_error();
    if (code != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof(buffer));
        text += ": ";
        text += buffer;
    }
    ERR_clear_error();
    return text;
}

// Counts successful derivations across all rings; a request answered from a ring's list does not
// raise it.
std::atomic<std::uint64_t> gDerivations{0};

// One PBKDF2 run yields key and IV back to back. The same password and salt give the same pair
// again, so the IV need not be stored with the cipher bytes.
std::shared_ptr<const DerivedKey> Derive(std::string_view password) {
    auto derived = std::make_shared<DerivedKey>();
    derived->password.assign(password);
    std::array<unsigned char, SaveCipher::kKeySize + SaveCipher::kIvSize> out{};
    const int ok = PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                                     reinterpret_cast<const unsigned char*>(kSalt.data()),
                                     static_cast<int>(kSalt.size()), SaveCipher::kIterations,
                                     EVP_sha1(), static_cast<int>(out.size()), out.data());
    if (ok != 1) {
        OPENSSL_cleanse(out.data(), out.size());
        throw SaveCipherError(OpenSslErrorText("key derivation failed"));
    }
    std::copy_n(out.begin(), SaveCipher::kKeySize, derived->key.begin());
    std::copy_n(out.begin() + SaveCipher::kKeySize, SaveCipher::kIvSize, derived->iv.begin());
    OPENSSL_cleanse(out.data(), out.size());
    gDerivations.fetch_add(1);
    return derived;
}

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// The context is owned by a unique_ptr, so each throw below still frees it.
std::vector<std::uint8_t> Run(std::span<const std::uint8_t> input, const DerivedKey& key,
                              bool encrypt) {
    const DerivedKey* const derived = &key;
    std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) {
        throw SaveCipherError(OpenSslErrorText("cipher context allocation failed"));
    }
    const int enc = encrypt ? 1 : 0;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, derived->key.data(),
                          derived->iv.data(), enc) != 1) {
        throw SaveCipherError(OpenSslErrorText("cipher initialisation failed"));
    }
    // Padding adds 1 to 16 bytes on encryption, hence the spare block: 20 clear bytes become 32,
    // and 32 become 48.
    std::vector<std::uint8_t> out(input.size() + SaveCipher::kBlockSize);
    // The running total is an int too; the margin of 64 in the limit below leaves room for the
    // padding block.
    int written = 0;
    int total = 0;
    // EVP takes int lengths; save records are far below 2 GiB, larger buffers are refused.
    if (input.size() > static_cast<std::size_t>(INT32_MAX - 64)) {
        throw SaveCipherError("buffer too large for the save cipher");
    }
    // Empty clear bytes skip this step, and the final call still writes one full block of padding.
    if (!input.empty() && EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(),
                                           static_cast<int>(input.size())) != 1) {
        throw SaveCipherError(
            OpenSslErrorText(encrypt ? "encryption failed" : "decryption failed"));
    }
    total = written;
    // On decryption this checks and strips the padding, which is where a wrong password normally
    // shows.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + total, &written) != 1) {
        // The buffer may already hold decrypted bytes, so it is wiped before the throw.
        OPENSSL_cleanse(out.data(), out.size());
        throw SaveCipherError(
            OpenSslErrorText(encrypt ? "encryption failed" : "bad padding or wrong password"));
    }
    total += written;
    out.resize(static_cast<std::size_t>(total));
    return out;
}

// Empty input is refused because even an empty record encrypts to one block. Decrypt calls this
// before asking for the key, so malformed input costs no derivation.
void CheckWholeBlocks(std::span<const std::uint8_t> cipher) {
    if (cipher.empty() || cipher.size() % SaveCipher::kBlockSize != 0) {
        throw SaveCipherError("cipher bytes are not a whole number of 16-byte blocks (" +
                              std::to_string(cipher.size()) + " bytes)");
    }
}

}  // namespace

// A small list of recently used keys that spares repeated derivations; the mutex guards every
// access to it.
struct SaveKeyRing::Keys {
    std::mutex mutex;
    std::vector<std::shared_ptr<const DerivedKey>> list;  // most recent last

    // The lock is held during derivation too, so a second thread asking for the same password
    // waits and then finds the key. The shared pointer keeps a key usable after it leaves the
    // list.
    std::shared_ptr<const DerivedKey> For(std::string_view password) {
        std::lock_guard lock(mutex);
        for (auto it = list.begin(); it != list.end(); ++it) {
            if ((*it)->password == password) {
                // Copied before the erase, which invalidates the iterator and drops the list's own
                // reference.
                auto found = *it;
                list.erase(it);
                list.push_back(found);
                return found;
            }
        }
        auto derived = Derive(password);
        list.push_back(derived);
        // A fifth password pushes out the front entry, the one unused for longest.
        if (list.size() > kMaxCachedKeys) {
            list.erase(list.begin());
        }
        return derived;
    }
};

SaveKeyRing::SaveKeyRing() : mKeys(std::make_unique<Keys>()) {}

// Defined here, where Keys is a complete type, because destroying the owning pointer needs its
// definition.
SaveKeyRing::~SaveKeyRing() = default;

std::vector<std::uint8_t> SaveKeyRing::Encrypt(std::span<const std::uint8_t> clear,
                                               std::string_view password) {
    // The temporary shared pointer lives until Run returns, so a Forget on another thread cannot
    // destroy the key in use.
    return Run(clear, *mKeys->For(password), true);
}

std::vector<std::uint8_t> SaveKeyRing::Decrypt(std::span<const std::uint8_t> cipher,
                                               std::string_view password) {
    CheckWholeBlocks(cipher);
    return Run(cipher, *mKeys->For(password), false);
}

// Keys held by a running call are wiped when that call ends, the others at once. The next use of a
// password derives again.
void SaveKeyRing::Forget() {
    std::lock_guard lock(mKeys->mutex);
    mKeys->list.clear();
}

namespace {
// The ring of the static operations: made once and never destroyed.
SaveKeyRing& ProcessRing() {
    // Leaving the ring alive lets threads or static destructors that run late in shutdown still
    // use it.
    static SaveKeyRing* const ring = new SaveKeyRing;
    return *ring;
}
}  // namespace

std::string_view SaveCipher::Salt() {
    return kSalt;
}

std::vector<std::uint8_t> SaveCipher::Encrypt(std::span<const std::uint8_t> clear,
                                              std::string_view password) {
    return ProcessRing().Encrypt(clear, password);
}

std::vector<std::uint8_t> SaveCipher::Decrypt(std::span<const std::uint8_t> cipher,
                                              std::string_view password) {
    return ProcessRing().Decrypt(cipher, password);
}

void SaveCipher::ForgetKeys() {
    ProcessRing().Forget();
}

// ForgetKeys does not reset this count, so compare two readings to see whether a call derived a
// key.
std::uint64_t SaveCipher::DerivationCount() {
    return gDerivations.load();
}

// ---- Base64 ---------------------------------------------------------------------------------

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet; the two must agree. '=' also gives -1, so the decoder handles padding
// before calling this.
int Sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make four 6-bit indices: "Man" is 77, 97, 110, which splits into 19, 22, 5,
        // 46 and gives "TWFu".
        const std::uint32_t v =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One left-over byte gives two characters and "==", two give three and "=": "M" becomes "TQ=="
    // and "Ma" becomes "TWE=".
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t v =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Accepts only padded text without spaces or line breaks; empty text gives an empty result.
std::vector<std::uint8_t> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        throw std::invalid_argument("Base64 text length is not a multiple of 4");
    }
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int s[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<std::size_t>(k)];
            // Padding counts only in the last two places of the last group; elsewhere '=' falls
            // through and is rejected.
            if (c == '=' && last && k >= 2) {
                s[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0) {
                throw std::invalid_argument("Base64 padding in the middle of a group");
            }
            s[k] = Sextet(c);
            if (s[k] < 0) {
                throw std::invalid_argument("invalid Base64 character");
            }
        }
        // Padding adds zero bits, and pad decides how many bytes are kept: "TWE=" has one and
        // yields 77 and 97.
        const std::uint32_t v =
            (static_cast<std::uint32_t>(s[0]) << 18) | (static_cast<std::uint32_t>(s[1]) << 12) |
            (static_cast<std::uint32_t>(s[2]) << 6) | static_cast<std::uint32_t>(s[3]);
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (pad < 2)
            out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
        if (pad < 1)
            out.push_back(static_cast<std::uint8_t>(v & 0xff));
    }
    return out;
}

}  // namespace pallamore
