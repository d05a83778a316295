/*
 * Checks SaveCipher and the Base64 helpers on their own, without files or a player. Encrypt and
 * Decrypt are run as a pair over chosen sizes and passwords, and input that cannot be opened must
 * end in SaveCipherError. Derived keys are kept between calls, so the test that counts derivations
 * clears them first. Base64 is tested by round trips, fixed texts and malformed input, which must
 * throw std::invalid_argument.
 */
#include "core/player/save_cipher.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pallamore {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes B(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

TEST(SaveCipherTest, CipherSizeIsPaddedToWholeBlocks) {
    struct Case {
        std::size_t clear;
        std::size_t cipher;
    };
    // Padding adds at least one byte, so a full block grows by another: 15 clear bytes fit in 16,
    // but 16 need 32.
    for (const auto c : {Case{0, 16}, Case{1, 16}, Case{15, 16}, Case{16, 32}, Case{33, 48}}) {
        const Bytes clear(c.clear, 0x5a);
        const Bytes cipher = SaveCipher::Encrypt(clear, "device");
        EXPECT_EQ(cipher.size(), c.cipher) << c.clear << " clear bytes";
        EXPECT_EQ(SaveCipher::Decrypt(cipher, "device"), clear);
    }
}

TEST(SaveCipherTest, SameBytesAndPasswordGiveSameCipher) {
    const Bytes clear = B("a player record");
    EXPECT_EQ(SaveCipher::Encrypt(clear, "pw"), SaveCipher::Encrypt(clear, "pw"));
    EXPECT_NE(SaveCipher::Encrypt(clear, "pw"), SaveCipher::Encrypt(clear, "pw2"));
}

TEST(SaveCipherTest, RejectsWrongPasswordAndDamagedBytes) {
    // 15 clear bytes: the padding byte 0x01 would be too easy to hit by chance, so use a longer
    // record where a wrong key leaves bad padding for these fixed passwords.
    const Bytes clear = B("0123456789abcdef0123456789");
    const Bytes cipher = SaveCipher::Encrypt(clear, "right");
    EXPECT_THROW(SaveCipher::Decrypt(cipher, "wrong"), SaveCipherError);
    EXPECT_THROW(SaveCipher::Decrypt(cipher, ""), SaveCipherError);

    // The cipher of 26 clear bytes is 32 long; without its last byte the 31 left are not whole
    // blocks.
    Bytes truncated(cipher.begin(), cipher.end() - 1);
    EXPECT_THROW(SaveCipher::Decrypt(truncated, "right"), SaveCipherError);
    EXPECT_THROW(SaveCipher::Decrypt(Bytes{}, "right"), SaveCipherError);
}

TEST(SaveCipherTest, ErrorTextNeverHoldsThePassword) {
    const std::string password = "secret-device-id-1234";
    try {
        // 32 bytes are two whole blocks, so the length gives no reason to refuse them.
        SaveCipher::Decrypt(Bytes(32, 0), password);
        FAIL() << "expected a failure";
    } catch (const SaveCipherError& e) {
        EXPECT_EQ(std::string(e.what()).find(password), std::string::npos);
    }
}

TEST(SaveCipherTest, DerivesTheKeyOncePerPassword) {
    SaveCipher::ForgetKeys();
    // The count is compared as a difference, since earlier calls in the same process may have
    // raised it.
    const auto before = SaveCipher::DerivationCount();
    for (int i = 0; i < 5; ++i) {
        SaveCipher::Encrypt(B("x"), "once");
    }
    EXPECT_EQ(SaveCipher::DerivationCount() - before, 1u);
}

TEST(SaveCipherTest, SaltIsThirteenPrintableCharacters) {
    const auto salt = SaveCipher::Salt();
    ASSERT_EQ(salt.size(), 13u);
    for (char c : salt) {
        EXPECT_TRUE(c >= 0x20 && c <= 0x7e);
    }
}

TEST(Base64Test, RoundTripsEveryTailLength) {
    for (std::string_view s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        EXPECT_EQ(Base64Decode(Base64Encode(B(s))), B(s)) << s;
    }
    EXPECT_EQ(Base64Encode(B("foobar")), "Zm9vYmFy");
    EXPECT_EQ(Base64Encode(B("fo")), "Zm8=");
    // The bits 111110 111111 1111 give the values 62, 63 and, filled with two zero bits, 60: '+',
    // '/' and '8'. This covers the two signs that are neither letters nor digits.
    EXPECT_EQ(Base64Encode(Bytes{0xfb, 0xff}), "+/8=");
}

TEST(Base64Test, RejectsMalformedText) {
    for (std::string_view s :
         {"Zm8", "Zm=8", "Z===", "Zm9v\nYmFy", "Zm9v YmF", "Zm8=Zm8=", "@@@@"}) {
        EXPECT_THROW(Base64Decode(s), std::invalid_argument) << s;
    }
}

}  // namespace
}  // namespace pallamore
