#pragma once

// The command line every benchmark here starts from. Unless it says otherwise, every case runs
// five times, the cases' runs shuffled among each other, and only the aggregates are reported (the
// tables take the medians): a machine that is busy for a moment then slows several cases a little
// instead of one case a lot, and the ratios stay fair. The quick form (PALLAMORE_BENCH_QUICK set,
// as CI runs it) runs each case once.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace pallamore::bench {

inline bool QuickRun() {
    return std::getenv("PALLAMORE_BENCH_QUICK") != nullptr;
}

// Initializes Google Benchmark with the defaults ahead of the given arguments (which may override
// them); false when an argument is not understood (it has been reported).
inline bool InitializeRepeatedRuns(int argc, char** argv) {
    // Kept for the whole run: the library may hold on to the arguments it was given.
    static std::vector<std::string> defaults;
    static std::vector<char*> args;
    defaults = {QuickRun() ? "--benchmark_repetitions=1" : "--benchmark_repetitions=5",
                "--benchmark_enable_random_interleaving=true",
                "--benchmark_report_aggregates_only=true"};
    args = {argv[0]};
    for (std::string& flag : defaults) {
        args.push_back(flag.data());
    }
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

}  // namespace pallamore::bench
