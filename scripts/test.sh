#!/usr/bin/env bash
# test.sh - the whole test suite: the format check, native Debug with clang-tidy, native ASan/UBSan, the frame path under TSan, and
# the Windows DLL under Wine.
#
# Every step runs even when an earlier one failed (tests of a preset that did not build are
# skipped); the exit status is non-zero when any step failed.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

results=()
failed=0
cases=()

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

# failing_cases PRESET: keeps the names of the cases ctest just found failing, for the summary,
# so that the end of a long log names them; returns ctest's status, as it finds it in $?.
failing_cases() {
  local status=$? list="$repo/build/$1/Testing/Temporary/LastTestsFailed.log"
  if [[ -s "$list" ]]; then
    mapfile -t -O "${#cases[@]}" cases < <(sed "s/^/$1: /" "$list")
  fi
  return $status
}

run_native_tests() {
  ctest --preset "$1" -j "$jobs" --timeout 120 || failing_cases "$1"
}

run_asan_tests() {
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --preset asan -j "$jobs" --timeout 120 || failing_cases asan
}

# The tsan presets build and run only the frame path's programs (clang, with its thread-safety
# analysis as errors); a race report fails the case.
run_tsan_tests() {
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --preset tsan -j "$jobs" --timeout 120 ||
    failing_cases tsan
}

# Every test program of the cross build runs under wine (the toolchain's emulator). All of them
# share one prefix, so one registry and one public documents folder: tests that touch those
# take a RESOURCE_LOCK of their own. One wine server stays up for the whole run, with its
# services started before the first test: else the test that happens to start them waits for
# them, and ctest waits for their hold on its output.
#
# Everything runs without address-space randomisation (setarch -R, which every process started
# inherits): a 64-bit Windows process needs its shared user data and first thread block at fixed
# addresses, and under randomisation a mapping placed at random sometimes holds them already. Wine
# then fails to start the process ("failed to map the shared user data"), and the test that
# started it sees CreateProcess fail with system error 1359, a few times in 10,000 starts on a
# busy machine. The emulator does the same for a ctest run by hand (cmake/mingw-w64-x86_64.cmake).
run_wine_tests() {
  local fixed=(setarch "$(uname -m)" -R)
  export WINEPREFIX="$repo/build/mingw/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko install prompts
  unset DISPLAY
  local log="$repo/build/mingw/wine-start.log"
  : >"$log"
  # A sandbox may refuse the personality change (a seccomp filter): then say so, not run a suite
  # that fails now and then.
  if ! "${fixed[@]}" true 2>>"$log"; then
    cat "$log" >&2
    echo "setarch -R is refused here: Wine cannot run without address-space randomisation" >&2
    return 1
  fi
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "creating the wine prefix $WINEPREFIX"
    if ! timeout 600 "${fixed[@]}" wineboot -i >>"$log" 2>&1; then
      cat "$log" >&2
      echo "wineboot failed" >&2
      wineserver -k 2>/dev/null
      return 1
    fi
    timeout 300 wineserver -w
  fi
  wineserver -p >>"$log" 2>&1
  timeout 120 "${fixed[@]}" wine cmd.exe /c exit >>"$log" 2>&1 || echo "warning: wine did not start cleanly (see $log)"
  # A case that fails is a failure, under Wine as natively.
  "${fixed[@]}" ctest --preset mingw -j "$jobs" --timeout 120 || failing_cases mingw
  local status=$?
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
if ((${#cases[@]} > 0)); then
  echo "cases that failed (ctest's number and name):"
  printf '  %s\n' "${cases[@]}"
fi
if ((failed > 0)); then
  echo "test.sh: $failed step(s) did not pass"
  exit 1
fi
echo "test.sh: every step passed"
