#!/usr/bin/env bash
# test.sh - the whole test suite: the format check, native Debug with clang-tidy, native ASan/UBSan, the frame path under TSan, and
# the Windows DLL under Wine.
#
# Every step runs even when an earlier one failed (tests of a preset that did not build are
# skipped); the exit status is non-zero when any step failed.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

results=()
notes=()
failed=0

# step NAME COMMAND...: runs the command, records the outcome, returns its status.
step() {
  local name="$1"
  shift
  local started=$SECONDS
  echo
  echo "=== $name"
  "$@"
  local status=$?
  local took=$((SECONDS - started))
  if ((status == 0)); then
    results+=("ok      $name (${took}s)")
  else
    results+=("FAILED  $name (${took}s, status $status)")
    failed=$((failed + 1))
  fi
  return $status
}

skipped() {
  results+=("skipped $1 (its build failed)")
}

configure_and_build() {
  cmake --preset "$1" && cmake --build --preset "$1" -j "$jobs"
}

run_native_tests() {
  ctest --preset "$1" -j "$jobs" --timeout 120
}

run_asan_tests() {
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --preset asan -j "$jobs" --timeout 120
}

# The tsan presets build and run only the frame path's programs (clang, with its thread-safety
# analysis as errors); a race report fails the case.
run_tsan_tests() {
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --preset tsan -j "$jobs" --timeout 120
}

# The failed cases of a ctest log whose process never reached main, one name per word: its output
# carries Wine's message for a process it could not start, or is empty (every test program prints
# its first line as main begins; Wine's own messages are off under WINEDEBUG=-all).
wine_start_failures() {
  awk '/^[0-9]+\/[0-9]+ Test: / { name = $3; unstarted = 0; lines = 0; inside = 0 }
       /^Output:$/ { inside = 1; next }
       /^<end of output>$/ { inside = 0 }
       inside && !/^-+$/ && NF > 0 { lines++ }
       /failed to map the shared user data/ { unstarted = 1 }
       /^Test Failed\./ && (unstarted || lines == 0) { printf "%s ", name }' "$1"
}

# Every test program of the cross build runs under wine (the toolchain's emulator). All of them
# share one prefix, so one registry and one public documents folder: tests that touch those
# take a RESOURCE_LOCK of their own. One wine server stays up for the whole run, with its
# services started before the first test: else the test that happens to start them waits for
# them, and ctest waits for their hold on its output.
run_wine_tests() {
  export WINEPREFIX="$repo/build/mingw/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko install prompts
  unset DISPLAY
  local log="$repo/build/mingw/wine-start.log"
  : >"$log"
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "creating the wine prefix $WINEPREFIX"
    if ! timeout 600 wineboot -i >>"$log" 2>&1; then
      cat "$log" >&2
      echo "wineboot failed" >&2
      wineserver -k 2>/dev/null
      return 1
    fi
    timeout 300 wineserver -w
  fi
  wineserver -p >>"$log" 2>&1
  timeout 120 wine cmd.exe /c exit >>"$log" 2>&1 || echo "warning: wine did not start cleanly (see $log)"
  # A case that fails is a failure. The one exception is Wine's own: under load it sometimes fails
  # to start a process at all (before main, with no output or "failed to map the shared user
  # data"), and only such a case is run once more; the summary names it.
  ctest --preset mingw -j "$jobs" --timeout 120
  local status=$?
  if ((status != 0)); then
    local unstarted
    unstarted="$(wine_start_failures "$repo/build/mingw/Testing/Temporary/LastTest.log")"
    local failed_count
    failed_count="$(wc -l <"$repo/build/mingw/Testing/Temporary/LastTestsFailed.log")"
    if [[ -n "$unstarted" ]] && (($(wc -w <<<"$unstarted") == failed_count)); then
      echo "wine could not start the process of: $unstarted"
      local pattern
      pattern="^($(xargs <<<"$unstarted" | tr ' ' '|'))\$"
      ctest --preset mingw --timeout 120 -R "$pattern"
      status=$?
      notes+=("wine: run again because Wine could not start their process: $unstarted")
    fi
  fi
  wineserver -k 2>/dev/null
  timeout 60 wineserver -w 2>/dev/null
  return $status
}

step "setup" bash "$repo/scripts/setup.sh" || {
  echo "setup failed: nothing can be built" >&2
  exit 1
}

step "format: every C++ file as .clang-format lays it out" bash "$repo/scripts/format.sh" --check

if step "debug: configure and build" configure_and_build debug; then
  step "debug: tests" run_native_tests debug
  step "tidy: clang-tidy on the product, the simulator and the transform library" bash "$repo/scripts/tidy.sh" build/debug
else
  skipped "debug: tests"
  skipped "tidy: clang-tidy on the product, the simulator and the transform library"
fi

if step "asan: configure and build" configure_and_build asan; then
  step "asan: tests" run_asan_tests
else
  skipped "asan: tests"
fi

if step "tsan: configure and build" configure_and_build tsan; then
  step "tsan: frame path tests" run_tsan_tests
else
  skipped "tsan: frame path tests"
fi

# The libFuzzer targets, a few seconds each on their seed corpus (scripts/fuzz.sh for long runs).
if step "fuzz: configure and build" configure_and_build fuzz; then
  step "fuzz: targets" bash "$repo/scripts/fuzz.sh" --ci
else
  skipped "fuzz: targets"
fi

if step "mingw: configure and build" configure_and_build mingw; then
  step "mingw: tests under wine" run_wine_tests
else
  skipped "mingw: tests under wine"
fi

echo
echo "=== summary (${SECONDS}s)"
printf '  %s\n' "${results[@]}"
if ((${#notes[@]} > 0)); then
  printf '  note    %s\n' "${notes[@]}"
fi
if ((failed > 0)); then
  echo "test.sh: $failed step(s) did not pass"
  exit 1
fi
echo "test.sh: every step passed"
