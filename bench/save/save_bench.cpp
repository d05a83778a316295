#include <benchmark/benchmark.h>

#include "core/player/save_cipher.hpp"
#include "core/player/save_file.hpp"
#include "core/player/user_data_manager.hpp"
#include "data/codec/serializer.hpp"
#include "engine/system/file_system.hpp"
#include "tests/core/player/test_world.hpp"

namespace pallamore::testing {
namespace {

constexpr const char* kPassword = "0123456789abcdef0123456789abcdef";

// What SaveUser does on the main thread before it hands the snapshot over: the wallet copied
// into the record and the record encoded into a new buffer.
void BM_SaveMainThreadShare(benchmark::State& state) {
    MsgUser user = MakeEndGamePlayer();
    UserEncData wallet(user);
    std::size_t bytes = 0;
    for (auto _ : state) {
        user.gold = wallet.Gold;
        user.gold_upper = wallet.GoldUpper;
        user.gem = wallet.Gem;
        user.chef_capacity = wallet.ChefCap;
        auto encoded = EncodeRecord(user);
        bytes = encoded->size();
        benchmark::DoNotOptimize(encoded);
    }
    state.counters["record_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveMainThreadShare)->Unit(benchmark::kMicrosecond);

// The whole SaveUser call on the main thread, including starting its worker thread (the
// worker's own run is waited for outside the measurement).
void BM_SaveUserCall(benchmark::State& state) {
    TempFolder folder;
    TestServices services(folder.Path());
    UserDataManager manager(services.Make());
    manager.AdoptUser(MakeEndGamePlayer());
    for (auto _ : state) {
        manager.SaveUser();
        state.PauseTiming();
        manager.WaitForPendingSaves();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveUserCall)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The worker's part: encipher (key cached after the first save), Base64 for the preference copy,
// and the durable file replacement (write + fsync ".new", rotate, fsync the folder).
void BM_WorkerEncryptAndWrite(benchmark::State& state) {
    TempFolder folder;
    const auto clear = EncodeRecord(MakeEndGamePlayer()).Value();
    const SaveFileSet files{folder.Path() / ".userv2.dat"};
    SaveCipher::Encrypt(clear, kPassword);  // the key is derived once per password
    for (auto _ : state) {
        auto cipher = SaveCipher::Encrypt(clear, kPassword);
        auto text = Base64Encode(cipher);
        benchmark::DoNotOptimize(text);
        if (auto error = ReplaceSaveFile(files, cipher)) {
            state.SkipWithError(error->c_str());
            break;
        }
    }
}
BENCHMARK(BM_WorkerEncryptAndWrite)->Unit(benchmark::kMicrosecond);

// The same without the disk: the cipher and Base64 alone.
void BM_WorkerEncryptOnly(benchmark::State& state) {
    const auto clear = EncodeRecord(MakeEndGamePlayer()).Value();
    SaveCipher::Encrypt(clear, kPassword);
    for (auto _ : state) {
        auto cipher = SaveCipher::Encrypt(clear, kPassword);
        benchmark::DoNotOptimize(Base64Encode(cipher));
    }
}
BENCHMARK(BM_WorkerEncryptOnly)->Unit(benchmark::kMicrosecond);

// The load chain's first step: read the file, decipher, decode the record.
void BM_LoadDecryptDecode(benchmark::State& state) {
    TempFolder folder;
    const auto path = folder.Path() / ".userv2.dat";
    const auto clear = EncodeRecord(MakeEndGamePlayer()).Value();
    if (auto written = engine::WriteFileDurably(path, SaveCipher::Encrypt(clear, kPassword));
        !written) {
        state.SkipWithError(written.Error().c_str());
        return;
    }
    for (auto _ : state) {
        auto bytes = engine::ReadAllBytes(path);
        auto record = DecodeRecord<MsgUser>(SaveCipher::Decrypt(*bytes, kPassword));
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_LoadDecryptDecode)->Unit(benchmark::kMicrosecond);

// The first use of a password: PBKDF2 with 1000 iterations (done once per password and run).
void BM_KeyDerivation(benchmark::State& state) {
    const std::vector<std::uint8_t> clear(16, 1);
    for (auto _ : state) {
        SaveCipher::ForgetKeys();
        benchmark::DoNotOptimize(SaveCipher::Encrypt(clear, kPassword));
    }
}
BENCHMARK(BM_KeyDerivation)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pallamore::testing

BENCHMARK_MAIN();
