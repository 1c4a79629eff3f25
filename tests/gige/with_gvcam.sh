#!/bin/sh
# with_gvcam.sh GVCAM [GVCAM_OPTION...] -- PROGRAM [ARGUMENT...] - runs PROGRAM beside gvcam, both
# inside a network namespace of their own that holds nothing but loopback, so that no GigE Vision
# packet (discovery broadcasts included) can leave the machine.
#
# Every --address among GVCAM_OPTIONS is added to loopback first (127.0.0.1 is there already).
# gvcam is started before PROGRAM and stopped after it on every path (SIGTERM, then SIGKILL after
# 2 s; it also dies with this shell); it must answer within 5 s, and end cleanly on SIGTERM. PROGRAM learns gvcam's process
# id from GVCAM_PID and is stopped after GVCAM_TIME_LIMIT seconds (60 unless set). Exit status:
# PROGRAM's, 77 when no namespace can be made here (the test is then reported as skipped), 1 when
# gvcam does not come up or does not end cleanly (its output is shown then).
set -u

. "$(dirname "$0")/../harness/loopback_namespace.sh"
enter_loopback_namespace with_gvcam GVCAM_IN_NAMESPACE "$0" "$@"

gvcam=$1
shift
camera_options=
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  camera_options="$camera_options $1"
  shift
done
if [ $# -eq 0 ]; then
  echo "with_gvcam: no -- PROGRAM given" >&2
  exit 2
fi
shift

# Nothing but loopback, or nothing runs.
require_only_loopback with_gvcam
expected=0
next_is_address=
for option in $camera_options; do
  if [ -n "$next_is_address" ]; then
    [ "$option" = 127.0.0.1 ] || ip addr add "$option/8" dev lo || exit 1
    expected=$((expected + 1))
    next_is_address=
  elif [ "$option" = --address ]; then
    next_is_address=1
  fi
done
[ "$expected" -gt 0 ] || expected=1

log=$(mktemp)
camera=
stop_camera() {
  [ -z "$camera" ] || stop_camera_process "$camera"
  rm -f "$log"
}
trap stop_camera EXIT
trap 'exit 143' INT TERM

# shellcheck disable=SC2086
setpriv --pdeathsig KILL "$gvcam" $camera_options >"$log" 2>&1 &
camera=$!
i=0
until [ "$(grep -c '^gvcam: .* at ' "$log")" -ge "$expected" ]; do
  if ! kill -0 "$camera" 2>/dev/null || [ $i -ge 50 ]; then
    echo "with_gvcam: gvcam did not come up:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
  i=$((i + 1))
done
GVCAM_PID=$camera
export GVCAM_PID

timeout --kill-after=5 "${GVCAM_TIME_LIMIT:-60}" "$@"
status=$?
stop_camera_process "$camera" 50
camera_status=$?
camera=
if [ "$camera_status" -ne 0 ]; then
  echo "with_gvcam: gvcam ended with status $camera_status:" >&2
  cat "$log" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
