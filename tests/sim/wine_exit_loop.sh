#!/usr/bin/env bash
# wine_exit_loop.sh - processes that end, or unload the adapter, while two simulated cameras
# acquire, again and again under Wine: every one must end by itself.
#
#   tests/sim/wine_exit_loop.sh [ROUNDS] [PARALLEL] [log-off]
#
# Each round starts PARALLEL processes of adapter_scenario in each of its modes "end-acquiring"
# and "unload-acquiring" at once (default 100 rounds of 2: 400 processes). A process that does
# not end within 60 s is a hang: the stacks of its threads are printed (gdb), then it is killed
# and counted. "log-off" switches the adapter's log off in the prefix's registry for the run (and
# removes the switch again). Prints the counts; the exit status is
# non-zero when any process hung or failed. Run by hand after a mingw build (see scripts/test.sh
# for the Wine set-up); it does not belong to the suite.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"

rounds="${1:-100}"
parallel="${2:-2}"
log="${3:-log-on}"
build="$repo/build/mingw"
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
# Without address-space randomisation, as the suite runs Wine (scripts/test.sh says why).
wine() { setarch "$(uname -m)" -R wine "$@"; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Two cameras that send 1000 frames a second from "AcquisitionStart" on.
camera() {
  cat <<JSON
{"id": "$1", "model": "QG-125M", "interface": "GigE", "tlVendor": "Quellin Imaging GmbH",
 "closeStatus": -13, "closeFailures": 1, "frameRate": 1000, "features": [
  {"name": "Width", "type": "Int", "value": 64}, {"name": "Height", "type": "Int", "value": 48},
  {"name": "ExposureTime", "type": "Float", "value": 100.0, "min": 32.0, "max": 1000000.0},
  {"name": "PixelFormat", "type": "Enum", "entries": [{"name": "Mono8", "value": 17301505}]},
  {"name": "TriggerMode", "type": "Enum", "entries": ["Off", "On"]},
  {"name": "AcquisitionStart", "type": "Command"}, {"name": "AcquisitionStop", "type": "Command"},
  {"name": "TriggerSoftware", "type": "Command"}]}
JSON
}
echo "{\"cameras\": [$(camera DEV_A), $(camera DEV_B)]}" >"$work/cameras.json"
export KVXSIM_CONFIG="$(winepath -w "$work/cameras.json")"
export KORVEX_HOME="$(winepath -w "$build/korvex-home")"

wineserver -p
wine cmd.exe /c exit >/dev/null 2>&1
switch='HKLM\SOFTWARE\velmira\ZIK\AdapterKorvex'
if [[ $log == log-off ]]; then
  wine reg add "$switch" /v EnableLog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  trap 'wine reg delete "$switch" /f >/dev/null 2>&1; rm -rf "$work"' EXIT
fi

declare -A counts=()
started=$SECONDS
for ((round = 0; round < rounds; ++round)); do
  pids=()
  modes=()
  outs=()
  for mode in end-acquiring unload-acquiring; do
    for ((i = 0; i < parallel; ++i)); do
      out="$work/out.$mode.$i"
      wine "$build/bin/adapter_scenario.exe" "$mode" >"$out" 2>&1 &
      pids+=($!)
      modes+=("$mode")
      outs+=("$out")
    done
  done
  # A process still there after 60 s hangs: its threads' stacks go to the report, then it is killed.
  for ((tick = 0; tick < 600; ++tick)); do
    alive=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    ((alive)) || break
    sleep 0.1
  done
  hung=()
  for k in "${!pids[@]}"; do
    if kill -0 "${pids[$k]}" 2>/dev/null; then
      hung[$k]=1
      timeout 60 gdb -p "${pids[$k]}" -batch -ex 'thread apply all bt' >>"${outs[$k]}" 2>&1
      kill -KILL "${pids[$k]}" 2>/dev/null
    fi
  done
  for k in "${!pids[@]}"; do
    wait "${pids[$k]}"
    status=$?
    if [[ -n "${hung[$k]:-}" ]]; then
      outcome=hung
    elif ((status == 0)); then
      outcome=ok
    else
      outcome="status-$status"
    fi
    key="${modes[$k]} $outcome"
    if [[ $outcome != ok ]]; then
      echo "--- ${modes[$k]}, round $round: $outcome" >&2
      cat "${outs[$k]}" >&2
    fi
    counts[$key]=$((${counts[$key]:-0} + 1))
  done
done
wineserver -k 2>/dev/null

echo "rounds $rounds, $((rounds * parallel * 2)) processes, $((SECONDS - started)) s"
bad=0
for key in "${!counts[@]}"; do
  echo "  $key: ${counts[$key]}"
  [[ "$key" == *" ok" ]] || bad=$((bad + ${counts[$key]}))
done
((bad == 0))
