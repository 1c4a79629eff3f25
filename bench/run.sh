#!/usr/bin/env bash
# run.sh - builds the release preset with the benchmarks, runs them and prints Google Benchmark's
# table, then one line per goal: "NAME: FIGURE (goal GOAL)". Every figure but four-cameras' is
# single-threaded, and a ratio is set against a baseline measured in the same run; repetitions are interleaved at random so that
# the load of a shared machine falls on both sides alike, and each figure is taken from the
# medians. Arguments are passed on to the benchmark program (--benchmark_filter=demosaic, say).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

bash scripts/setup.sh >/dev/null
cmake --preset release -DVELMIRA_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset release -j "$jobs" --target velmira_bench >/dev/null

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
build/release/bin/velmira_bench \
  --benchmark_repetitions=30 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.05 \
  "$@"
