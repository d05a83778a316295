// The save file as outside tools see it: deciphered by the openssl command line with a key and
// IV derived by "openssl kdf", and the clear bytes decoded by protoc against the record schema.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/player/save_cipher.hpp"
#include "engine/system/file_system.hpp"
#include "tests/core/player/player_test_base.hpp"
#include "tests/core/player/process_util.hpp"

namespace pallamore::testing {
namespace {

// Copies the whole stream buffer, so line breaks survive. A file that cannot be opened gives an
// empty string instead of an error, which the checks on the text then catch.
std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SaveInteropTest : public PlayerTest {};

TEST_F(SaveInteropTest, OpensslAndProtocReadTheSaveFile) {
    // Both tools are optional on a development machine, so their absence skips the test rather
    // than failing it.
    if (!HaveProgram("openssl") || !HaveProgram("protoc")) {
        GTEST_SKIP() << "openssl or protoc not installed";
    }
    const char* root = std::getenv("PALLAMORE_SOURCE_DIR");
    const std::filesystem::path source = root != nullptr ? root : ".";
    const auto protoDir = source / "tests/data/interop";
    ASSERT_TRUE(std::filesystem::exists(protoDir / "protocol.proto"));

    NewPlayer();
    mManager->user()->name = "interop player";
    // Gem and GoldUpper are set in the wallet, not in the record. Finding them in the decoded file
    // shows that saving carries wallet values into the record.
    mManager->userEnc()->Gem = 4242;
    mManager->userEnc()->GoldUpper = 3;
    mManager->SaveUser();
    // The file must be completely written before openssl opens it.
    mManager->WaitForPendingSaves();

    const auto kdfOut = mTemp.Path() / "kdf.txt";
    ASSERT_EQ(
        RunProgram({"openssl", "kdf", "-keylen", "48", "-kdfopt", "digest:SHA1", "-kdfopt",
                    "pass:" + mServices.deviceId, "-kdfopt",
                    "salt:" + std::string(SaveCipher::Salt()), "-kdfopt", "iter:1000", "PBKDF2"},
                   {}, kdfOut),
        0);
    // Keeps the hex digits and drops separators and line ends from the printed key material.
    std::string hex;
    for (char c : ReadText(kdfOut)) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += c;
    }
    // 48 derived bytes print as 96 digits: the first 64 are the 32-byte AES-256 key, the other 32
    // the 16-byte IV.
    ASSERT_EQ(hex.size(), 96u);
    const auto clear = mTemp.Path() / "clear.bin";
    ASSERT_EQ(RunProgram({"openssl", "enc", "-d", "-aes-256-cbc", "-K", hex.substr(0, 64), "-iv",
                          hex.substr(64, 32), "-in", mManager->UserDataFullPath().string(), "-out",
                          clear.string()}),
              0);
    const auto text = mTemp.Path() / "decoded.txt";
    // protoc takes the clear bytes on standard input and prints the fields as text, under the
    // schema's own field names.
    ASSERT_EQ(RunProgram({"protoc", "--decode=Protocol.MsgUser", "-I", protoDir.string(),
                          (protoDir / "protocol.proto").string()},
                         clear, text),
              0);
    const std::string decoded = ReadText(text);
    EXPECT_NE(decoded.find("name: \"interop player\""), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("gem: 4242"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("gold_upper: 3"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("uid: 3001"), std::string::npos) << decoded;  // the first restaurant
}

}  // namespace
}  // namespace pallamore::testing
