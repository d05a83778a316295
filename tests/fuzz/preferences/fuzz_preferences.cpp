// libFuzzer target over the preference file: any bytes on disk must load (perhaps as an empty
// store) without a crash, and whatever loaded must survive a save and a reload unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <span>
#include <string>

#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"
#include "engine/system/preferences.hpp"

namespace {

namespace fs = std::filesystem;

struct Fixture {
    Fixture() {
        engine::SetLogSink([](engine::LogLevel, std::string_view) {});
        std::random_device rd;
        folder = fs::temp_directory_path() /
                 ("pallamore-fuzz-prefs-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(folder);
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
};

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "preferences: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    const fs::path path = fixture.folder / "preferences.json";
    (void)engine::WriteAllBytes(path, std::span(data, size));

    engine::PreferenceStore store(path);
    // Keys the game reads, each in every type, plus one write so that the save has work to do.
    const char* keys[] = {"__userv2", "review", "chat_activate", "ignore_list", "migrate_userv2"};
    for (const char* key : keys) {
        (void)store.GetInt(key);
        (void)store.GetFloat(key);
        (void)store.GetString(key);
    }
    store.SetString("fuzz", std::string(reinterpret_cast<const char*>(data), size % 64));
    if (!store.Save()) {
        return 0;  // a write failure is reported, not a fault of the reader
    }
    engine::PreferenceStore again(path);
    for (const char* key : keys) {
        if (store.HasKey(key) != again.HasKey(key) || store.GetString(key) != again.GetString(key) ||
            store.GetInt(key) != again.GetInt(key)) {
            Fail(std::string("key ") + key + " changed through a save");
        }
    }
    if (again.GetString("fuzz") != store.GetString("fuzz")) {
        Fail("a written text changed through a save");
    }
    return 0;
}
