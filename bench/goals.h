// goals.h - the figures bench/run.sh reports, each computed from the measurements of one run.
//
// A benchmark file measures with Google Benchmark as usual and registers the goals its
// measurements answer: most are a ratio of a baseline's time to ours, others a figure of their own
// (a benchmark's counter, for instance). After Google Benchmark's table the program prints one line
// per goal: "NAME: FIGURE (goal TARGET)".
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace bench {

struct Measurement {
    double realTimeNs = 0;                   // per iteration; the median when runs were repeated
    std::map<std::string, double> counters;  // the benchmark's counters, as reported
};

// By benchmark name without arguments and suffixes ("demosaic/cv::cvtColor").
using Measurements = std::map<std::string, Measurement>;

struct Goal {
    std::string name;    // "plane-split"
    std::string target;  // ">= 1.0"
    // Empty when a measurement it needs is missing (filtered out, or failed).
    std::function<std::optional<double>(const Measurements&)> figure;
    // Printed after the goal line's target when not empty ("1234 frames/s").
    std::function<std::string(const Measurements&)> note;
};

// Returns true, so that a file can register at static initialisation: `const bool g = AddGoal(...)`.
bool AddGoal(Goal goal);

// The goal "baseline time / our time", both measured in this run.
bool AddRatioGoal(const std::string& name, const std::string& target, const std::string& baseline,
                  const std::string& ours);

// The lines after the table.
void PrintGoals(const Measurements& measurements);

}  // namespace bench
