// Shared by the benchmark programs that report a verdict of their own.
#ifndef TESU_BENCH_MAIN_H
#define TESU_BENCH_MAIN_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tesubench {

// Google Benchmark's set-up, with five repetitions of each benchmark unless the command line
// asks for another number. False when the command line holds something it does not know.
inline bool Initialize(int argc, char** argv) {
    static std::vector<char*> arguments;
    static std::string repetitions = "--benchmark_repetitions=5";
    arguments.assign(argv, argv + argc);
    const bool given = std::any_of(arguments.begin(), arguments.end(), [](char* a) {
        return std::string(a).rfind("--benchmark_repetitions", 0) == 0;
    });
    if (!given) {
        arguments.insert(arguments.begin() + 1, &repetitions[0]);
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    return !benchmark::ReportUnrecognizedArguments(count, arguments.data());
}

}  // namespace tesubench

#endif
