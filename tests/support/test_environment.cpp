// Linked into every test executable: before any test runs, SDL gets its dummy video and audio
// drivers (tests never open a real window or sound device), PALLAMORE_SOURCE_DIR names the
// repository root and PALLAMORE_ASSETS_DIR the build's generated assets (pictures, atlases, sounds
// and the built-in data), unless the caller already set them.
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
