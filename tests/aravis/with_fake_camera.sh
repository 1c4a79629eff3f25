#!/bin/sh
# with_fake_camera.sh PROGRAM [ARGUMENT...] - runs PROGRAM beside Aravis's simulated GigE Vision
# camera, both inside a network namespace of their own that holds nothing but loopback.
#
# Aravis discovers cameras by broadcasting on every interface; in such a namespace no packet can
# leave the machine. The camera is started before PROGRAM and killed after it on every path (it
# also dies with this shell), each wait bounded. PROGRAM learns the camera's process id from
# KVXARV_FAKE_CAMERA_PID. Exit status: PROGRAM's, 77 when no namespace can be made here (the
# test is then reported as skipped), 1 when the camera does not come up.
set -u

camera_program=arv-fake-gv-camera-0.8

if [ -z "${KVXARV_IN_CAMERA_NAMESPACE:-}" ]; then
  if ! command -v unshare >/dev/null || ! command -v ip >/dev/null; then
    echo "with_fake_camera: unshare and ip (util-linux, iproute2) are needed" >&2
    exit 77
  fi
  if [ "$(id -u)" -eq 0 ]; then
    namespace="unshare --net"
  else
    namespace="unshare --map-root-user --net"
  fi
  if ! $namespace true 2>/dev/null; then
    echo "with_fake_camera: cannot create a network namespace here" >&2
    exit 77
  fi
  KVXARV_IN_CAMERA_NAMESPACE=1 exec $namespace sh "$0" "$@"
fi

ip link set lo up || exit 1
# Nothing but loopback, or nothing runs.
links=$(ip -o link show | wc -l)
if [ "$links" -ne 1 ] || ! ip -o link show lo >/dev/null 2>&1; then
  echo "with_fake_camera: the namespace holds more than loopback:" >&2
  ip -o link show >&2
  exit 1
fi

log=$(mktemp)
setpriv --pdeathsig KILL "$camera_program" -i 127.0.0.1 >"$log" 2>&1 &
camera=$!

stop_camera() {
  kill -TERM "$camera" 2>/dev/null
  i=0
  while kill -0 "$camera" 2>/dev/null && [ $i -lt 20 ]; do
    sleep 0.1
    i=$((i + 1))
  done
  kill -KILL "$camera" 2>/dev/null
  wait "$camera" 2>/dev/null
  rm -f "$log"
}
trap stop_camera EXIT
trap 'exit 143' INT TERM

# Up once its control port (GVCP, UDP 3956 = 0x0F74) is bound on 127.0.0.1; at most 5 s.
i=0
until grep -q '0100007F:0F74' /proc/net/udp 2>/dev/null; do
  if ! kill -0 "$camera" 2>/dev/null || [ $i -ge 50 ]; then
    echo "with_fake_camera: $camera_program did not come up:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
  i=$((i + 1))
done

KVXARV_FAKE_CAMERA_PID=$camera timeout --kill-after=5 100 "$@"
