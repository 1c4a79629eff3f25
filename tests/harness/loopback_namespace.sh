# loopback_namespace.sh - sourced by the runners that put a camera on the network: it runs the
# sourcing script again inside a network namespace of its own, which holds nothing but loopback,
# so that no packet (discovery broadcasts included) can leave the machine; and it ends the camera
# programs they started.
#
#   enter_loopback_namespace NAME MARKER SCRIPT [ARGUMENT...]
# returns at once when the environment variable MARKER is set (the script runs inside already);
# else it re-runs SCRIPT with its arguments inside the namespace, MARKER set, and never returns.
# Exits with 77 (the test is then reported as skipped) when no namespace can be made here; NAME
# starts its messages.
enter_loopback_namespace() {
  _name=$1
  _marker=$2
  shift 2
  eval "_inside=\${$_marker:-}"
  [ -z "$_inside" ] || return 0
  if ! command -v unshare >/dev/null || ! command -v ip >/dev/null; then
    echo "$_name: unshare and ip (util-linux, iproute2) are needed" >&2
    exit 77
  fi
  if [ "$(id -u)" -eq 0 ]; then
    _namespace="unshare --net"
  else
    _namespace="unshare --map-root-user --net"
  fi
  if ! $_namespace true 2>/dev/null; then
    echo "$_name: cannot create a network namespace here" >&2
    exit 77
  fi
  export "$_marker=1"
  exec $_namespace sh "$@"
}

#   require_only_loopback NAME
# inside the namespace: brings loopback up and exits with 1 unless it is the only interface.
require_only_loopback() {
  ip link set lo up || exit 1
  if [ "$(ip -o link show | wc -l)" -ne 1 ] || ! ip -o link show lo >/dev/null 2>&1; then
    echo "$1: the namespace holds more than loopback:" >&2
    ip -o link show >&2
    exit 1
  fi
}

#   stop_camera_process PID [TENTHS]
# ends a camera program started in the background: SIGTERM, up to TENTHS tenths of a second (20
# unless given) to end by itself, then SIGKILL; returns its exit status.
stop_camera_process() {
  kill -TERM "$1" 2>/dev/null
  _i=0
  while kill -0 "$1" 2>/dev/null && [ $_i -lt "${2:-20}" ]; do
    sleep 0.1
    _i=$((_i + 1))
  done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
