#!/usr/bin/env bash
# run-main.sh - the main job: build the adapter and let the reference host list the cameras
# of the simulated SDK installation the build lays out.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

jobs="$(nproc)"
if ((jobs > 8)); then
  jobs=8
fi

bash "$repo/scripts/setup.sh"
cmake --preset debug
cmake --build --preset debug -j "$jobs"

host="$repo/build/debug/bin/zikhost"
if [[ ! -x "$host" ]]; then
  echo "run-main: $host was not built" >&2
  exit 1
fi
# The simulated SDK home unless the caller names another installation.
export KORVEX_HOME="${KORVEX_HOME:-$repo/build/debug/korvex-home}"
exec "$host" list
