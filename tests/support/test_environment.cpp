// Linked into every test executable: before any test runs, SDL gets its dummy video and audio
// drivers (tests never open a real window or sound device), PALLAMORE_SOURCE_DIR names the
// repository root and PALLAMORE_ASSETS_DIR the build's generated assets (pictures, atlases, sounds
// and the built-in data), unless the caller already set them. Under ThreadSanitizer it also
// names the races it does not report (at the end).
#include <cstdlib>

#ifndef PALLAMORE_SOURCE_DIR_VALUE
#error "PALLAMORE_SOURCE_DIR_VALUE must be defined by the build"
#endif
#ifndef PALLAMORE_ASSETS_DIR_VALUE
#error "PALLAMORE_ASSETS_DIR_VALUE must be defined by the build"
#endif

namespace {

struct TestEnvironment {
    TestEnvironment() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("PALLAMORE_SOURCE_DIR", PALLAMORE_SOURCE_DIR_VALUE, 0);
        setenv("PALLAMORE_ASSETS_DIR", PALLAMORE_ASSETS_DIR_VALUE, 0);
    }
};

const TestEnvironment gTestEnvironment;

}  // namespace

// OpenSSL is not built with ThreadSanitizer: its reference counts and locks are atomics that the
// sanitizer cannot see. So the last release of a TLS object shared between threads (a client
// context that the chat's socket thread frees after a test's own server let go of the same
// shared object on the main thread) shows as a race inside libcrypto. Races whose stacks lie in
// OpenSSL are not reported; races in our code still are.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "race:libcrypto.so\n"
           "race:libssl.so\n";
}
#endif
