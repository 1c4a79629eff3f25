// bench_main.cpp - runs the benchmarks single-threaded, prints Google Benchmark's table and then
// the goal lines.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "bench/goals.h"

namespace {

// The console table as usual, and every run's time kept for the goals.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: the table is read in logs and pasted into notes.
    RecordingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single) continue;
            bench::Measurement& m = measurements[run.run_name.function_name];
            m.realTimeNs = run.GetAdjustedRealTime() * Nanoseconds(run.time_unit);
            for (const auto& counter : run.counters) m.counters[counter.first] = counter.second.value;
        }
    }

    bench::Measurements measurements;

private:
    static double Nanoseconds(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kSecond: return 1e9;
            case benchmark::kMillisecond: return 1e6;
            case benchmark::kMicrosecond: return 1e3;
            default: return 1;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Every figure is single-threaded, the baselines' as well.
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintGoals(reporter.measurements);
    benchmark::Shutdown();
    return 0;
}
