// Costs of the debug loggers, side by side with spdlog's where libspdlog-dev was found, with
// their targets:
//   SuppressedLiteral   Normal("literal") on a registry logger whose root is off: <= 2 ns and
//                       no heap allocation (spdlog: debug("literal"), logger at level info)
//   SuppressedPrebuilt  the same with a text built beforehand: <= 2 ns, at most 2.5 times
//                       BareLevelTest, no heap allocation (spdlog: debug of a std::string)
//   BareLevelTest       the same decision made on a bare struct of a level and a parent
//   LibraryTrace        a search for a file under no installation roots: the library's lookup
//                       of "utilities" and its trace, suppressed, which must format nothing (no
//                       heap allocation) (spdlog: get("utilities")->debug("Could not find {}"))
//   GetLoggerByName     GetLogger("utilities") once that logger exists: no slower than
//                       spdlog::get("utilities"), or <= 40 ns where spdlog is missing
//   EnabledNormal       a Normal line delivered through the dispatcher to one message stream
//                       that writes to a discarding std::ostream: <= 500 ns
// Each benchmark runs in several repetitions; the CPU time per iteration of the fastest
// repetition is held against its target. CPU time, because on a shared machine the real time
// also counts the time the thread waited for a processor; the benchmarks run on one thread
// and never wait on purpose, so their CPU time is their cost. The program prints a
// verdict per target and exits with status 1 when one is missed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <map>
#include <new>
#include <streambuf>
#include <string>
#include <vector>

#ifdef TESU_BENCH_SPDLOG
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#endif

#include "BenchMain.h"
#include "Port_Msg.h"
#include "Port_PathList.h"
#include "Port_String.h"
#include "Tesu_DebugMessenger.h"
#include "Tesu_Utilities.h"

// --- allocation counting -------------------------------------------------------------------
// This program's global operator new serves the libraries too, so every heap allocation made
// while a benchmark runs is counted. The benchmarks run on one thread; the counter is atomic
// only so that a stray allocation elsewhere is not a data race, and is bumped without a locked
// instruction so that counting costs next to nothing.

namespace {
std::atomic<std::int64_t> allocationCount{0};

std::int64_t Allocations() {
    return allocationCount.load(std::memory_order_relaxed);
}
}  // namespace

void* operator new(std::size_t size) {
    allocationCount.store(allocationCount.load(std::memory_order_relaxed) + 1,
                          std::memory_order_relaxed);
    if (void* pointer = std::malloc(size == 0 ? 1 : size)) {
        return pointer;
    }
    throw std::bad_alloc();
}
// Not inlined, so that the compiler does not take the free below for a mismatch.
[[gnu::noinline]] void operator delete(void* pointer) noexcept {
    std::free(pointer);
}
[[gnu::noinline]] void operator delete(void* pointer, std::size_t) noexcept {
    std::free(pointer);
}

namespace {

using Tesu::DebugMessenger;
using Tesu::DebugMessengerFactory;

// The line of the suppressed benchmarks: longer than a short-string buffer, so that building
// a string of it allocates.
constexpr const char kLine[] = "stage 17 of 40 done, 3 files read";

// Counts the heap allocations of a benchmark's loop, per iteration, as the counter
// "allocations/call".
class AllocationCounter {
  public:
    explicit AllocationCounter(benchmark::State& state) : state_(state), before_(Allocations()) {}
    ~AllocationCounter() {
        state_.counters["allocations/call"] = benchmark::Counter(
            static_cast<double>(Allocations() - before_), benchmark::Counter::kAvgIterations);
    }

  private:
    benchmark::State& state_;
    std::int64_t before_;
};

// A registry logger that inherits a root at DEBUG_OFF.
DebugMessenger* SuppressedLogger() {
    DebugMessengerFactory::GetLogger()->SetLevel(DebugMessenger::DEBUG_OFF);
    DebugMessenger* logger = DebugMessengerFactory::GetLogger("bench.suppressed");
    logger->SetLevel(DebugMessenger::DEBUG_INHERIT);
    return logger;
}

void BM_SuppressedLiteral(benchmark::State& state) {
    DebugMessenger* logger = SuppressedLogger();
    AllocationCounter counter(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(logger);  // reload the logger and its fields every time
        logger->Normal(kLine);
    }
}
BENCHMARK(BM_SuppressedLiteral);

void BM_SuppressedPrebuilt(benchmark::State& state) {
    DebugMessenger* logger = SuppressedLogger();
    const Port::StringBase<char> text(kLine);
    AllocationCounter counter(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(logger);
        logger->Normal(text);
    }
}
BENCHMARK(BM_SuppressedPrebuilt);

// The decision of a suppressed line without the logger: a child that inherits, a parent
// with a level of its own.
struct BareLogger {
    std::int32_t level;
    const BareLogger* parent;
};

void BM_BareLevelTest(benchmark::State& state) {
    const BareLogger root{DebugMessenger::DEBUG_OFF, nullptr};
    const BareLogger child{DebugMessenger::DEBUG_INHERIT, &root};
    const BareLogger* logger = &child;
    for (auto _ : state) {
        benchmark::DoNotOptimize(logger);
        std::int32_t level = logger->level;
        if (level == DebugMessenger::DEBUG_INHERIT) {
            level = logger->parent->level;
        }
        bool passes = level >= DebugMessenger::DEBUG_NORMAL;
        benchmark::DoNotOptimize(passes);
    }
}
BENCHMARK(BM_BareLevelTest);

void BM_LibraryTrace(benchmark::State& state) {
    SuppressedLogger();
    DebugMessengerFactory::GetLogger("utilities")->SetLevel(DebugMessenger::DEBUG_INHERIT);
    Port::QuarnelPath::SetRoots(Port::PathList());
    const Port::StringBase<char> name("IPupdate.log");
    Port::StringBase<char> found;
    {
        AllocationCounter counter(state);
        for (auto _ : state) {
            benchmark::DoNotOptimize(Tesu::Utilities::GetFullQuarnelPathOf(name, found));
        }
    }
    Port::QuarnelPath::Reset();
}
BENCHMARK(BM_LibraryTrace);

void BM_GetLoggerByName(benchmark::State& state) {
    DebugMessengerFactory::GetLogger("utilities");
    AllocationCounter counter(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DebugMessengerFactory::GetLogger("utilities"));
    }
}
BENCHMARK(BM_GetLoggerByName);

void BM_EnabledNormal(benchmark::State& state) {
    // An output stream that discards everything written to it.
    class NullBuffer : public std::streambuf {
      protected:
        int_type overflow(int_type c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    } discard;
    std::ostream sink(&discard);
    Port_MsgStream stream("bench");
    stream.addMsgStream(sink);
    Port_MsgDispatcher::addMsgMan(&stream);

    DebugMessengerFactory::GetLogger()->SetLevel(DebugMessenger::DEBUG_OFF);
    DebugMessenger* logger = DebugMessengerFactory::GetLogger("bench.enabled");
    logger->SetLevel(DebugMessenger::DEBUG_NORMAL);
    const Port::StringBase<char> text(kLine);
    {
        AllocationCounter counter(state);
        for (auto _ : state) {
            logger->Normal(text);
        }
    }
    logger->SetLevel(DebugMessenger::DEBUG_INHERIT);
    Port_MsgDispatcher::removeMsgMan(&stream);
    stream.removeMsgStream(sink);
}
BENCHMARK(BM_EnabledNormal);

#ifdef TESU_BENCH_SPDLOG
// spdlog's logger "utilities", registered once, writing to a sink that drops everything, at
// level info so that its debug lines are suppressed.
std::shared_ptr<spdlog::logger> SpdlogLogger() {
    std::shared_ptr<spdlog::logger> logger = spdlog::get("utilities");
    if (!logger) {
        logger = spdlog::create<spdlog::sinks::null_sink_st>("utilities");
    }
    logger->set_level(spdlog::level::info);
    return logger;
}

void BM_SpdlogSuppressedLiteral(benchmark::State& state) {
    spdlog::logger* logger = SpdlogLogger().get();
    AllocationCounter counter(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(logger);
        logger->debug(kLine);
    }
}
BENCHMARK(BM_SpdlogSuppressedLiteral);

void BM_SpdlogSuppressedPrebuilt(benchmark::State& state) {
    spdlog::logger* logger = SpdlogLogger().get();
    const std::string text(kLine);
    AllocationCounter counter(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(logger);
        logger->debug(text);
    }
}
BENCHMARK(BM_SpdlogSuppressedPrebuilt);

void BM_SpdlogLibraryTrace(benchmark::State& state) {
    SpdlogLogger();
    const std::string name("IPupdate.log");
    AllocationCounter counter(state);
    for (auto _ : state) {
        spdlog::get("utilities")->debug("Could not find {}\n", name);
    }
}
BENCHMARK(BM_SpdlogLibraryTrace);

void BM_SpdlogGet(benchmark::State& state) {
    SpdlogLogger();
    AllocationCounter counter(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(spdlog::get("utilities"));
    }
}
BENCHMARK(BM_SpdlogGet);
#endif

// --- targets -------------------------------------------------------------------------------

// The console report, plus, for each benchmark, the CPU time of its fastest repetition in
// nanoseconds and the most heap allocations per iteration of any repetition.
class TargetReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) {
                continue;
            }
            const double nanoseconds =
                run.GetAdjustedCPUTime() * (1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit));
            const std::string& name = run.run_name.function_name;
            const auto found = fastest_.emplace(name, nanoseconds).first;
            found->second = std::min(found->second, nanoseconds);
            const auto allocations = run.counters.find("allocations/call");
            if (allocations != run.counters.end()) {
                double& most = allocations_[name];
                most = std::max(most, static_cast<double>(allocations->second));
            }
        }
    }

    // Prints one verdict per target whose benchmarks ran; false when one is missed.
    bool Verdict(std::ostream& out) const {
        bool met = true;
        const auto check = [&](const std::string& what, bool ok, double value, const char* unit,
                               double limit) {
            out << (ok ? "target met:    " : "target MISSED: ") << what << ": " << value << ' '
                << unit << " (limit " << limit << ' ' << unit << ")\n";
            met = met && ok;
        };
        // A suppressed line within `limit` ns, allocating nothing.
        const auto suppressed = [&](const std::string& what, const char* name, double limit) {
            if (Ran(Fastest(name))) {
                check(what, Fastest(name) <= limit, Fastest(name), "ns", limit);
                check(what + ", allocations", allocations_.at(name) == 0.0, allocations_.at(name),
                      "per call", 0.0);
            }
        };
        // `name` against its spdlog counterpart, side by side.
        const auto beside = [&](const char* name, const char* peer) {
            if (Ran(Fastest(name)) && Ran(Fastest(peer))) {
                out << "  " << name << " / " << peer << ": " << Fastest(name) / Fastest(peer)
                    << " (" << Fastest(name) << " ns against " << Fastest(peer) << " ns)\n";
            }
        };
        suppressed("suppressed Normal(\"literal\")", "BM_SuppressedLiteral", 2.0);
        suppressed("suppressed Normal(prebuilt text)", "BM_SuppressedPrebuilt", 2.0);
        const double prebuilt = Fastest("BM_SuppressedPrebuilt");
        const double bare = Fastest("BM_BareLevelTest");
        if (Ran(prebuilt) && Ran(bare)) {
            check("suppressed Normal / bare level test", prebuilt <= 2.5 * bare, prebuilt / bare,
                  "x", 2.5);
        }
        if (Ran(Fastest("BM_LibraryTrace"))) {
            const double made = allocations_.at("BM_LibraryTrace");
            check("library trace when suppressed, allocations", made == 0.0, made, "per call", 0.0);
        }
        const double lookup = Fastest("BM_GetLoggerByName");
        const double get = Fastest("BM_SpdlogGet");
        if (Ran(lookup) && Ran(get)) {
            check("GetLogger(\"utilities\") / spdlog::get", lookup <= get, lookup / get, "x", 1.0);
        } else if (Ran(lookup)) {
            check("GetLogger(\"utilities\")", lookup <= 40.0, lookup, "ns", 40.0);
        }
        const double enabled = Fastest("BM_EnabledNormal");
        if (Ran(enabled)) {
            check("enabled Normal to a discarding stream", enabled <= 500.0, enabled, "ns", 500.0);
        }
        out << "side by side with spdlog:\n";
        beside("BM_SuppressedLiteral", "BM_SpdlogSuppressedLiteral");
        beside("BM_SuppressedPrebuilt", "BM_SpdlogSuppressedPrebuilt");
        beside("BM_LibraryTrace", "BM_SpdlogLibraryTrace");
        beside("BM_GetLoggerByName", "BM_SpdlogGet");
        return met;
    }

  private:
    static bool Ran(double nanoseconds) { return nanoseconds < kNotRun; }
    double Fastest(const std::string& name) const {
        const auto found = fastest_.find(name);
        return found == fastest_.end() ? kNotRun : found->second;
    }

    static constexpr double kNotRun = std::numeric_limits<double>::infinity();
    std::map<std::string, double> fastest_;
    std::map<std::string, double> allocations_;
};

}  // namespace

int main(int argc, char** argv) {
    if (!tesubench::Initialize(argc, argv)) {
        return 2;
    }
    TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.Verdict(std::cout) ? 0 : 1;
}
