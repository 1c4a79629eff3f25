#!/usr/bin/env bash
# run.sh - builds the release preset with the benchmarks, runs them and prints Google Benchmark's
# table, then one line per goal: "NAME: FIGURE (goal GOAL)". Every figure but four-cameras' is
# single-threaded, and a ratio is set against a baseline measured in the same run; repetitions are interleaved at random so that
# the load of a shared machine falls on both sides alike, and each figure is taken from the
# medians. Arguments are passed on to the benchmark program (--benchmark_filter=demosaic, say).
#
# Then, unless arguments were given (or when VELMIRA_GIGE_SECONDS is set), four gvcam cameras at 1
# GigE's line rate at once, straight through Aravis and through the adapter, in a network namespace
# of their own that holds nothing but loopback (tests/gige/with_gvcam.sh): VELMIRA_GIGE_SECONDS a
# path (10 unless set; the documented figures are 60 s runs).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

bash scripts/setup.sh >/dev/null
cmake --preset release -DVELMIRA_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset release -j "$jobs" --target velmira_bench >/dev/null
gige=
if [[ $# -eq 0 || -n "${VELMIRA_GIGE_SECONDS:-}" ]] && cmake --build --preset release -j "$jobs" \
  --target gvcam aravis_line_rate >/dev/null 2>&1; then
  gige=${VELMIRA_GIGE_SECONDS:-10}
fi

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
build/release/bin/velmira_bench \
  --benchmark_repetitions=30 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.05 \
  "$@"

if [[ -n "$gige" ]]; then
  echo
  # 119.0 MB/s of 2048 x 2048 Mono8 payload: 28.37 frames/s.
  GVCAM_TIME_LIMIT=$((4 * gige + 60)) sh tests/gige/with_gvcam.sh build/release/bin/gvcam \
    --width 2048 --height 2048 --rate 28.37 \
    --address 127.0.0.1 --address 127.0.0.2 --address 127.0.0.3 --address 127.0.0.4 -- \
    build/release/bin/aravis_line_rate "$gige" 4 || echo "gige-line-rate: not measured (status $?)"
fi
