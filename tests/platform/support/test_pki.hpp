#pragma once

#include <filesystem>

namespace pallamore::test {

// A CA and server certificates signed by it, in a fresh temporary folder.
struct TestPki {
    std::filesystem::path dir;
    std::filesystem::path caCert;
    std::filesystem::path serverCert;  // names localhost and 127.0.0.1
    std::filesystem::path serverKey;
    std::filesystem::path localhostOnlyCert;  // names localhost only
    std::filesystem::path localhostOnlyKey;
    std::filesystem::path otherCaCert;      // an unrelated authority
    std::filesystem::path otherServerCert;  // signed by the unrelated authority
    std::filesystem::path otherServerKey;

    // Made once per test program.
    static const TestPki& Get();
};

}  // namespace pallamore::test
