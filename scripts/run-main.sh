#!/usr/bin/env bash
# run-main.sh - the main job: build quietly, then let the reference host list the cameras and
# grab a few images from each into out/.
#
# Without KORVEX_HOME the cameras are those of the simulated SDK installation the build lays out.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
images_per_camera=3
out="$repo/out"

# Only what the job runs: the adapter, the simulated SDK home (its camera library and the transform
# library) and zikhost, not the tests and benchmarks of the preset (bash scripts/test.sh builds those).
targets=(VelmiraAdapterKorvex KvxC KvxImageTransform zikhost)

mkdir -p "$repo/build"
log="$repo/build/run-main-build.log"
echo "run-main: building (the build's output goes to $log)"
if ! { bash "$repo/scripts/setup.sh" && cmake --preset debug && cmake --build --preset debug -j "$jobs" --target "${targets[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run-main: the build failed; its whole output is above and in $log" >&2
  exit 1
fi

host="$repo/build/debug/bin/zikhost"
if [[ -n "${KORVEX_HOME:-}" ]]; then
  echo "run-main: the cameras of the SDK in KORVEX_HOME=$KORVEX_HOME"
else
  export KORVEX_HOME="$repo/build/debug/korvex-home"
  echo "run-main: these are simulated cameras (the simulated SDK in $KORVEX_HOME)"
fi

echo
echo "\$ zikhost list"
listing="$("$host" list)"
echo "$listing"
# The channels whose camera could be opened.
ready="$(sed -n 's/^\([0-9][0-9]*\)  *ready  .*/\1/p' <<<"$listing")"

mkdir -p "$out"
for channel in $ready; do
  echo
  echo "\$ zikhost grab $channel --count $images_per_camera --out out"
  "$host" grab "$channel" --count "$images_per_camera" --out "$out"
done
echo
echo "run-main: the images are in $out"
