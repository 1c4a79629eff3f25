#!/bin/sh
# with_fake_camera.sh [--lost-per-thousand N] [--second-camera] PROGRAM [ARGUMENT...] - runs
# PROGRAM beside Aravis's simulated GigE Vision camera, both inside a network namespace of their
# own that holds nothing but loopback.
#
# Aravis discovers cameras by broadcasting on every interface; in such a namespace no packet can
# leave the machine. The camera (serial GV01 on 127.0.0.1) is started before PROGRAM and killed
# after it on every path (it also dies with this shell), each wait bounded.
#   --lost-per-thousand N  the camera drops N of every thousand stream packets it sends
#   --second-camera        a second camera, serial GV02, on 127.0.0.2 (added to loopback here)
# PROGRAM learns the cameras' process ids from KVXARV_FAKE_CAMERA_PID and
# KVXARV_SECOND_CAMERA_PID, the loss from KVXARV_LOST_PER_THOUSAND. PROGRAM is stopped after
# KVXARV_TIME_LIMIT seconds (100 unless set). Exit status: PROGRAM's, 77 when no namespace can be made here (the
# test is then reported as skipped), 1 when a camera does not come up.
set -u

camera_program=arv-fake-gv-camera-0.8

. "$(dirname "$0")/../harness/loopback_namespace.sh"
enter_loopback_namespace with_fake_camera KVXARV_IN_CAMERA_NAMESPACE "$0" "$@"

lost=0
second=
while [ $# -gt 0 ]; do
  case "$1" in
    --lost-per-thousand) lost=$2; shift 2 ;;
    --second-camera) second=1; shift ;;
    *) break ;;
  esac
done

# Nothing but loopback, or nothing runs.
require_only_loopback with_fake_camera
# The fake camera listens only on an address an interface holds.
if [ -n "$second" ]; then
  ip addr add 127.0.0.2/8 dev lo || exit 1
fi

log=$(mktemp)
cameras=

stop_cameras() {
  for camera in $cameras; do kill -TERM "$camera" 2>/dev/null; done
  for camera in $cameras; do stop_camera_process "$camera"; done
  rm -f "$log"
}
trap stop_cameras EXIT
trap 'exit 143' INT TERM

# start_camera ADDRESS SERIAL PORT_IN_PROC_NET_UDP: the camera is up once its control port (GVCP,
# UDP 3956 = 0x0F74) is bound on its address; at most 5 s.
start_camera() {
  setpriv --pdeathsig KILL "$camera_program" -i "$1" -s "$2" -r "$lost" >>"$log" 2>&1 &
  started=$!
  cameras="$cameras $started"
  i=0
  until grep -q "$3:0F74" /proc/net/udp 2>/dev/null; do
    if ! kill -0 "$started" 2>/dev/null || [ $i -ge 50 ]; then
      echo "with_fake_camera: $camera_program on $1 did not come up:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.1
    i=$((i + 1))
  done
}

KVXARV_LOST_PER_THOUSAND=$lost
export KVXARV_LOST_PER_THOUSAND
start_camera 127.0.0.1 GV01 0100007F
KVXARV_FAKE_CAMERA_PID=$started
export KVXARV_FAKE_CAMERA_PID
if [ -n "$second" ]; then
  start_camera 127.0.0.2 GV02 0200007F
  KVXARV_SECOND_CAMERA_PID=$started
  export KVXARV_SECOND_CAMERA_PID
fi

timeout --kill-after=5 "${KVXARV_TIME_LIMIT:-100}" "$@"
