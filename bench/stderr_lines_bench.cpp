// Enabled lines to standard error: a status message through a Tesu::MsgMan beside the same line
// through spdlog's stderr sink (pattern "%v", so both write the same bytes: the text and a line
// feed), on 1 and 2 threads. Target: the MsgMan at least as many lines per second as spdlog, on
// each thread count, each line one write to the file.
//
// Standard error is pointed at /dev/null for the run (TESU_BENCH_STDERR names another file), so
// that the figures are the writers' own cost and one system call per line. Lines per second
// are counted over real time across all threads; each benchmark runs in several repetitions
// and the best is compared. The program prints the ratios, and the CPU time per line (the
// steadier figure on a shared machine), and exits with status 1 when a ratio is below 1.0.
// Built without spdlog, it times the MsgMan alone.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "Port_Msg.h"
#include "Port_String.h"
#include "Tesu_MsgMan.h"

#ifdef TESU_BENCH_SPDLOG
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#endif

namespace {

const char* const kLine = "DEBUG[utilities] - Looking for tessel/ip/quarnel/cores/fir_compiler";
const char* const kName = "tessel/ip/quarnel/cores/fir_compiler";

void BM_MsgMan_Verbatim(benchmark::State& state) {
    const Port::StringBase<char> line(kLine);
    for (auto _ : state) {
        Port_MsgManData::createObject("tesutil", "../bench/stderr_lines_bench", __LINE__, "$Rev$")
            .issueStatus(line);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MsgMan_Verbatim)->Threads(1)->Threads(2)->UseRealTime();

void BM_MsgMan_Formatted(benchmark::State& state) {
    for (auto _ : state) {
        Port_MsgManData::createObject("tesutil", "../bench/stderr_lines_bench", __LINE__, "$Rev$")
            .issueStatus("DEBUG[utilities] - Looking for %s", kName);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MsgMan_Formatted)->Threads(1)->Threads(2)->UseRealTime();

#ifdef TESU_BENCH_SPDLOG
std::shared_ptr<spdlog::logger> spdlogStderr;

void BM_Spdlog_Verbatim(benchmark::State& state) {
    for (auto _ : state) {
        spdlogStderr->info(kLine);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Spdlog_Verbatim)->Threads(1)->Threads(2)->UseRealTime();

void BM_Spdlog_Formatted(benchmark::State& state) {
    for (auto _ : state) {
        spdlogStderr->info("DEBUG[utilities] - Looking for {}", kName);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Spdlog_Formatted)->Threads(1)->Threads(2)->UseRealTime();
#endif

// The console report, plus the best lines per second of each benchmark and thread count.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (run.error_occurred || run.run_type != Run::RT_Iteration ||
                rate == run.counters.end()) {
                continue;
            }
            const std::string key = run.run_name.function_name + " " + std::to_string(run.threads);
            best_[key] = std::max(best_[key], rate->second.value);
            const double cpu =
                run.GetAdjustedCPUTime() * (1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit));
            cpu_[key] = cpu_.count(key) != 0 ? std::min(cpu_[key], cpu) : cpu;
        }
    }

    // Prints MsgMan / spdlog for each form and thread count; false when one is below 1.0.
    bool Verdict(std::ostream& out) const {
        bool met = true;
        for (const char* form : {"Verbatim", "Formatted"}) {
            for (int threads : {1, 2}) {
                const std::string suffix = std::string(form) + " " + std::to_string(threads);
                const double ours = Best("BM_MsgMan_" + suffix);
                const double theirs = Best("BM_Spdlog_" + suffix);
                if (ours == 0 || theirs == 0) {
                    continue;
                }
                const bool ok = ours >= theirs;
                out << (ok ? "target met:    " : "target MISSED: ") << form << ", " << threads
                    << " thread(s): MsgMan " << ours / 1e6 << " M lines/s, spdlog " << theirs / 1e6
                    << " M lines/s, ratio " << ours / theirs << " (limit >= 1); CPU per line "
                    << cpu_.at("BM_MsgMan_" + suffix) << " ns against "
                    << cpu_.at("BM_Spdlog_" + suffix) << " ns\n";
                met = met && ok;
            }
        }
        return met;
    }

  private:
    double Best(const std::string& key) const {
        const auto found = best_.find(key);
        return found == best_.end() ? 0 : found->second;
    }
    std::map<std::string, double> best_;  // lines per second, over real time
    std::map<std::string, double> cpu_;   // CPU time per line, in nanoseconds
};

}  // namespace

int main(int argc, char** argv) {
    if (!tesubench::Initialize(argc, argv)) {
        return 2;
    }

    const char* target = std::getenv("TESU_BENCH_STDERR");
    target = target != nullptr && *target != '\0' ? target : "/dev/null";
    const int fd = ::open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::dup2(fd, 2) < 0) {
        std::cout << "cannot point standard error at " << target << "\n";
        return 2;
    }
    ::close(fd);
    std::cout << "standard error: " << target << "\n";

    Tesu::MsgMan manager;  // standard level: status messages reach std::cerr
#ifdef TESU_BENCH_SPDLOG
    spdlogStderr = spdlog::stderr_logger_mt("bench");
    spdlogStderr->set_pattern("%v");
    spdlogStderr->set_level(spdlog::level::info);
#else
    std::cout << "spdlog was not found at configure time: the MsgMan is timed alone\n";
#endif

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.Verdict(std::cout) ? 0 : 1;
}
