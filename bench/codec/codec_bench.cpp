// Decoding and encoding of a game-data document and of an end-of-content player record, by our
// record codec and by libprotobuf's generated code for the same schema, side by side. Reports the
// throughput of each (bytes/s) and, at the end, the time ratios ours / libprotobuf next to their
// targets (our decode against libprotobuf's parse into a fresh object, our encode against its
// serialize).
//
// Run pinned to one core, e.g. `taskset -c 3 bench_codec`; it repeats and interleaves the cases
// by itself (see main).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bench/codec/sample_content.hpp"
#include "bench/repeated_runs.hpp"
#include "data/codec/serializer.hpp"
#include "data/records/records.hpp"

namespace {

struct Sample {
    std::string bytes;
    std::span<const std::uint8_t> Span() const {
        return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    }
};

template <class Ours, class Peer>
struct Document : Sample {
    Ours ours;
    Peer peer;
};

template <class Ours, class Peer>
Document<Ours, Peer> MakeDocument(Peer peer, const char* what) {
    Document<Ours, Peer> document;
    document.peer = std::move(peer);
    document.bytes = document.peer.SerializeAsString();
    auto decoded = pallamore::DecodeRecord<Ours>(document.Span());
    if (!decoded) {
        std::fprintf(stderr, "%s: our codec cannot read the sample: %s\n", what,
                     decoded.Error().c_str());
        std::exit(1);
    }
    document.ours = std::move(*decoded);
    const auto again = pallamore::EncodeRecord(document.ours);
    if (!again || std::string(again->begin(), again->end()) != document.bytes) {
        std::fprintf(stderr, "%s: our codec does not write libprotobuf's bytes again\n", what);
        std::exit(1);
    }
    return document;
}

using GameDataDocument = Document<pallamore::MsgGameData, Protocol::MsgGameData>;
using UserDocument = Document<pallamore::MsgUser, Protocol::MsgUser>;

const GameDataDocument& GameData() {
    static const GameDataDocument document = MakeDocument<pallamore::MsgGameData>(
        pallamore::bench::MakeSampleGameData(2026), "game data");
    return document;
}

const UserDocument& User() {
    static const UserDocument document = MakeDocument<pallamore::MsgUser>(
        pallamore::bench::MakeEndOfContentUser(GameData().peer, 1225), "player record");
    return document;
}

template <class Doc>
void Processed(benchmark::State& state, const Doc& document) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.bytes.size()));
    state.counters["bytes"] = static_cast<double>(document.bytes.size());
}

// Decoding: into a newly constructed record each time, as the game loads its files.
template <class Doc, const Doc& (*Get)()>
void DecodeOurs(benchmark::State& state) {
    const Doc& document = Get();
    for (auto _ : state) {
        auto record = pallamore::DecodeRecord<decltype(document.ours)>(document.Span());
        benchmark::DoNotOptimize(record);
    }
    Processed(state, document);
}

template <class Doc, const Doc& (*Get)()>
void ParseLibprotobuf(benchmark::State& state) {
    const Doc& document = Get();
    for (auto _ : state) {
        decltype(document.peer) message;
        const bool ok = message.ParseFromString(document.bytes);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(message);
    }
    Processed(state, document);
}

// Encoding: into a new buffer each time.
template <class Doc, const Doc& (*Get)()>
void EncodeOurs(benchmark::State& state) {
    const Doc& document = Get();
    for (auto _ : state) {
        auto bytes = pallamore::EncodeRecord(document.ours);
        benchmark::DoNotOptimize(bytes);
    }
    Processed(state, document);
}

template <class Doc, const Doc& (*Get)()>
void SerializeLibprotobuf(benchmark::State& state) {
    const Doc& document = Get();
    for (auto _ : state) {
        std::string bytes;
        const bool ok = document.peer.SerializeToString(&bytes);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(bytes);
    }
    Processed(state, document);
}

BENCHMARK(DecodeOurs<GameDataDocument, GameData>)->Name("GameData/Decode/Ours");
BENCHMARK(ParseLibprotobuf<GameDataDocument, GameData>)->Name("GameData/Decode/Libprotobuf");
BENCHMARK(EncodeOurs<GameDataDocument, GameData>)->Name("GameData/Encode/Ours");
BENCHMARK(SerializeLibprotobuf<GameDataDocument, GameData>)->Name("GameData/Encode/Libprotobuf");
BENCHMARK(DecodeOurs<UserDocument, User>)->Name("User/Decode/Ours");
BENCHMARK(ParseLibprotobuf<UserDocument, User>)->Name("User/Decode/Libprotobuf");
BENCHMARK(EncodeOurs<UserDocument, User>)->Name("User/Encode/Ours");
BENCHMARK(SerializeLibprotobuf<UserDocument, User>)->Name("User/Encode/Libprotobuf");

// The console output, plus the time per iteration of every run for the ratios (the median of
// the repetitions, with --benchmark_repetitions, which steadies them on a busy machine).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            if (run.run_type == Run::RT_Iteration) {
                mTimes[run.run_name.str()].push_back(run.GetAdjustedRealTime());
            } else if (run.aggregate_name == "median") {
                mMedians[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
    }

    void PrintRatios() const {
        struct Pair {
            const char* what;
            const char* stem;
            double target;
        };
        const Pair pairs[] = {{"game data decode", "GameData/Decode/", 0.30},
                              {"game data encode", "GameData/Encode/", 0.45},
                              {"player decode", "User/Decode/", 0.30},
                              {"player encode", "User/Encode/", 0.50}};
        std::printf("\nours / libprotobuf (time per operation):\n");
        for (const Pair& pair : pairs) {
            const double ours = TimeOf(std::string(pair.stem) + "Ours");
            const double peer = TimeOf(std::string(pair.stem) + "Libprotobuf");
            if (ours <= 0 || peer <= 0) {
                continue;
            }
            const double ratio = ours / peer;
            std::printf("  %-17s %5.2fx  (target at most %.2fx: %s)\n", pair.what, ratio,
                        pair.target, ratio <= pair.target ? "met" : "MISSED");
        }
    }

  private:
    // The median of the repetitions as reported, else of the runs seen; 0 when it did not run.
    double TimeOf(const std::string& name) const {
        if (const auto median = mMedians.find(name); median != mMedians.end()) {
            return median->second;
        }
        const auto runs = mTimes.find(name);
        return runs == mTimes.end() ? 0.0 : Median(runs->second);
    }

    static double Median(std::vector<double> times) {
        std::sort(times.begin(), times.end());
        const std::size_t middle = times.size() / 2;
        return times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    }

    std::map<std::string, std::vector<double>> mTimes;
    std::map<std::string, double> mMedians;
};

}  // namespace

// Repeated, interleaved runs (see bench/repeated_runs.hpp).
int main(int argc, char** argv) {
    if (!pallamore::bench::InitializeRepeatedRuns(argc, argv)) {
        return 1;
    }
    // The samples are made (and checked) before any timing.
    GameData();
    User();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
