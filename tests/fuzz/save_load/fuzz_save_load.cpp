// libFuzzer target over the chain that loads the player: a current save file, its backup and
// the preference copy, each absent, raw bytes, or a record encrypted with the device's password
// or with none. The chain must end with a player (the one it read, or a new one), never crash,
// and never write over a save file that could still be read (one it passed over is kept aside).
//
// Input: one mode byte per source (low two bits: 0 absent, 1 raw, 2 encrypted with the device
// password, 3 encrypted with the empty password), two little-endian lengths cutting the rest into
// the three sources' bytes.
//
// The one load that ends without a player is a record naming a restaurant or region the game
// data lacks: the load fails and the game data is set aside (the next run loads it again), and
// the files stay as they are.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/gamedata/game_data_manager.hpp"
#include "core/player/save_cipher.hpp"
#include "core/player/user_data_manager.hpp"
#include "data/codec/serializer.hpp"
#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"
#include "tests/core/player/test_world.hpp"

namespace {

using pallamore::testing::TestServices;
namespace fs = std::filesystem;

struct Source {
    int mode = 0;
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> Prepare(const Source& source, const std::string& password) {
    switch (source.mode) {
        case 2:
            return pallamore::SaveCipher::Encrypt(source.bytes, password);
        case 3:
            return pallamore::SaveCipher::Encrypt(source.bytes, "");
        default:
            return source.bytes;
    }
}

// Whether a save file as it stands decodes to a player with one of the passwords the chain tries
// on it (the current file: the device's and, last, none; the backup: the device's).
bool Readable(const fs::path& path, const std::vector<std::string>& passwords) {
    const auto bytes = engine::ReadAllBytes(path);
    if (!bytes) {
        return false;
    }
    for (const std::string& candidate : passwords) {
        try {
            const auto clear = pallamore::SaveCipher::Decrypt(*bytes, candidate);
            if (pallamore::DecodeRecord<pallamore::MsgUser>(clear)) {
                return true;
            }
        } catch (const pallamore::SaveCipherError&) {
        }
    }
    return false;
}

// Whether a file of exactly `bytes` was kept aside in the data folder `dir` (a save the chain
// passed over, one that opens only with another password, is moved there before any save).
bool KeptAside(const fs::path& dir, const engine::Bytes& bytes) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir / "kept-aside", ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_regular_file(ec) && engine::ReadAllBytes(it->path()) == bytes) {
            return true;
        }
    }
    return false;
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "save load: %s\n", what);
    std::abort();
}

struct Fixture {
    Fixture() {
        engine::SetLogSink([](engine::LogLevel, std::string_view) {});  // quiet runs
        world.emplace();
    }
    pallamore::testing::TempFolder folder;
    std::optional<pallamore::testing::ScopedTestWorld> world;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    if (size < 5) {
        return 0;
    }
    Source sources[3];
    for (int i = 0; i < 3; ++i) {
        sources[i].mode = data[0] >> (2 * i) & 3;
    }
    std::size_t cut[2] = {static_cast<std::size_t>(data[1] | data[2] << 8),
                          static_cast<std::size_t>(data[3] | data[4] << 8)};
    std::span<const std::uint8_t> rest(data + 5, size - 5);
    for (int i = 0; i < 3; ++i) {
        const std::size_t n = i < 2 ? std::min(cut[i], rest.size()) : rest.size();
        sources[i].bytes.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(n));
        rest = rest.subspan(n);
    }

    if (!pallamore::GameDataManager::instance().IsLoaded()) {
        fixture.world.reset();
        fixture.world.emplace();
    }
    const fs::path dir = fixture.folder.Path() / "run";
    fs::remove_all(dir);
    fs::create_directories(dir);
    TestServices services(dir);
    pallamore::UserDataManager manager(services.Make());
    const fs::path current = manager.UserDataFullPath();
    const fs::path backup = fs::path(current.string() + ".bak");
    if (sources[0].mode != 0) {
        (void)engine::WriteAllBytes(current, Prepare(sources[0], services.deviceId));
    }
    if (sources[1].mode != 0) {
        (void)engine::WriteAllBytes(backup, Prepare(sources[1], services.deviceId));
    }
    if (sources[2].mode != 0) {
        services.prefs->SetString("__userv2",
                                  pallamore::Base64Encode(Prepare(sources[2], services.deviceId)));
    }
    const bool currentReadable = Readable(current, {services.deviceId, std::string()});
    const bool backupReadable = Readable(backup, {services.deviceId});
    const auto currentBefore = engine::ReadAllBytes(current);
    const auto backupBefore = engine::ReadAllBytes(backup);

    const pallamore::Status loaded = manager.Init();
    manager.WaitForPendingSaves();
    if (manager.user() == nullptr &&
        (loaded || pallamore::GameDataManager::instance().IsLoaded())) {
        Fail("no player after the load chain");
    }
    if (!loaded && manager.user() != nullptr) {
        Fail("a failed load left a player");
    }
    if (currentReadable && engine::ReadAllBytes(current) != currentBefore &&
        !KeptAside(dir, *currentBefore)) {
        Fail("a readable current save was written over");
    }
    if (backupReadable && engine::ReadAllBytes(backup) != backupBefore &&
        !KeptAside(dir, *backupBefore)) {
        Fail("a readable backup was written over");
    }
    return 0;
}
