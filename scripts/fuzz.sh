#!/usr/bin/env bash
# fuzz.sh - the random host and the libFuzzer targets, for as long as you like.
#
#   bash scripts/fuzz.sh [--minutes N]     (default 10)
#   bash scripts/fuzz.sh --ci              (what scripts/test.sh runs: fixed seeds, seconds each)
#
# Half the time goes to the random host under ASan/UBSan (seeds from the clock, each in a process
# of its own, a failure shrunk to its shortest step list), the other half is shared by the fuzz
# targets (clang, libFuzzer, ASan/UBSan). Prints what was covered and every failure with its seed.
# The targets keep what they learn in build/fuzz/corpus/<target>, seeded from tests/fuzz/corpus.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

targets=(fuzz_reg_file fuzz_sim_config fuzz_feature_values fuzz_transform_image fuzz_zikhost_options)
minutes=10
ci=0
while (($# > 0)); do
  case "$1" in
    --minutes) minutes="$2"; shift 2 ;;
    --ci) ci=1; shift ;;
    *) echo "usage: fuzz.sh [--minutes N] [--ci]" >&2; exit 2 ;;
  esac
done

# run_target NAME SECONDS SEED [WORK]: libFuzzer on the tree's seed corpus, what it learns kept in
# WORK (build/fuzz/corpus/NAME); a crash leaves its input in build/fuzz/crashes/NAME and its seed
# in the output.
run_target() {
  local name="$1" seconds="$2" seed="$3"
  local work="${4:-$repo/build/fuzz/corpus/$name}" crashes="$repo/build/fuzz/crashes/$name"
  mkdir -p "$work" "$crashes"
  local log="$repo/build/fuzz/$name.log"
  echo "--- $name: ${seconds}s, libFuzzer seed $seed"
  "$repo/build/fuzz/bin/$name" "$work" "$repo/tests/fuzz/corpus/$name" -max_total_time="$seconds" \
    -seed="$seed" -artifact_prefix="$crashes/" -print_final_stats=1 -timeout=20 >"$log" 2>&1
  local status=$?
  grep -E "DONE|stat::new_units_added" "$log" | sed 's/^/    /'
  if ((status != 0)); then
    echo "FAILED  $name (libFuzzer seed $seed): its output is $log; the input:"
    grep -E "ERROR|SUMMARY|Test unit written|runtime error" "$log" | sed 's/^/    /'
    return 1
  fi
}

cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "$jobs" >/dev/null || {
  echo "fuzz.sh: the fuzz preset did not build" >&2
  exit 1
}

failed=0
# The CI's runs start from the tree's corpus alone, so that each run does the same.
if ((ci)); then
  scratch="$(mktemp -d)"
  for target in "${targets[@]}"; do
    mkdir -p "$scratch/$target"
    run_target "$target" 4 1 "$scratch/$target" || failed=$((failed + 1))
  done
  rm -rf "$scratch"
  exit $((failed > 0))
fi

cmake --preset asan >/dev/null && cmake --build --preset asan -j "$jobs" --target random_host >/dev/null || {
  echo "fuzz.sh: the random host did not build" >&2
  exit 1
}
total=$((minutes * 60))
echo "=== the random host, $((total / 2)) s"
first_seed=$(date +%s)
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$repo/build/asan/bin/random_host" --seeds "$first_seed" --minutes "$(echo "$minutes / 2" | bc -l)" \
  --steps 400 --threads 3 | grep -v "passed (" || failed=$((failed + 1))
each=$((total / 2 / ${#targets[@]}))
((each < 5)) && each=5
echo "=== the fuzz targets, ${each} s each"
for target in "${targets[@]}"; do
  run_target "$target" "$each" "$first_seed" || failed=$((failed + 1))
done
echo "fuzz.sh: $failed part(s) found a failure"
exit $((failed > 0))
