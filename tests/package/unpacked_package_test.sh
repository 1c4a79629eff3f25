#!/usr/bin/env bash
# unpacked_package_test.sh - the release package as a user receives it: cpack makes it, it is
# unpacked into an empty folder outside the build tree, and zikhost runs from there against the
# package's demo home, with nothing of the build tree on any path (Windows: under Wine).
#
# unpacked_package_test.sh BUILD_DIR windows|linux VERSION OBJDUMP ADDR2LINE [aravis]
#   VERSION   the version the adapter's log prints after "V"
#   aravis    the build has the Aravis home, so the package must carry it
set -euo pipefail

build="$1" system="$2" version="$3" objdump="$4" addr2line="$5" aravis="${6:-}"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

work="$(cd "$(mktemp -d "${TMPDIR:-/tmp}/velmira-package-XXXXXX")" && pwd -P)"
[[ "$work" != "$build"* ]] || fail "the test folder $work lies inside the build tree"

if [[ "$system" == windows ]]; then
  archive=zip
  adapter=VelmiraAdapterKorvex.dll
  zikhost=zikhost.exe
  demo_libraries=(KvxC.dll KvxImageTransform.dll)
  prefix="${WINEPREFIX:-$HOME/.wine}"
  # Without address-space randomisation, as the cross build's emulator runs it: else Wine fails
  # now and then to place a new process's fixed mappings (cmake/mingw-w64-x86_64.cmake).
  wine=(setarch "$(uname -m)" -R wine)
  documents="$prefix/drive_c/users/Public/Documents"
else
  archive=tar.gz
  adapter=libVelmiraAdapterKorvex.so
  zikhost=zikhost
  demo_libraries=(libKvxC.so libKvxImageTransform.so)
  documents="$work/documents"
fi
log="$documents/Quellin Imaging/AdapterKorvex/VelmiraAdapterKorvex.log"

# The keys the package's .reg files write are the machine's own under Wine: leave none behind,
# as the other tests of the prefix start from none.
forget_registry() {
  if [[ "$system" == windows ]]; then
    run_in_package "${wine[@]}" reg delete 'HKLM\SOFTWARE\velmira\ZIK' /f >/dev/null 2>&1 || true
  fi
}
cleanup() {
  forget_registry
  rm -rf "$work"
}
trap cleanup EXIT

# A path as the adapter and zikhost see it: under Wine the unix root is drive Z:.
host_path() {
  if [[ "$system" == windows ]]; then
    local windows="${1//\//\\}"
    echo "Z:$windows"
  else
    echo "$1"
  fi
}

# COMMAND... run in the unpacked folder with a bare environment: the system's own PATH, the SDK
# home of the package, nothing else. REGISTRY_FILE (Linux) names the file standing in for the
# registry.
REGISTRY_FILE=""
run_in_package() {
  local environment=(PATH=/usr/bin:/bin HOME="$HOME" KORVEX_HOME="$(host_path "$root/demo-home")")
  if [[ "$system" == windows ]]; then
    environment+=(WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=")
  else
    environment+=(VELMIRA_COMMON_DOCUMENTS="$documents")
    [[ -z "$REGISTRY_FILE" ]] || environment+=(VELMIRA_REGISTRY_FILE="$REGISTRY_FILE")
  fi
  (cd "$root" && env -i "${environment[@]}" timeout 120 "$@")
}

zikhost() {
  local run=(run_in_package)
  [[ "$system" != windows ]] || run+=("${wine[@]}")
  "${run[@]}" "bin/$zikhost" "$@" >"$work/zikhost.out" 2>&1 || {
    cat "$work/zikhost.out" >&2
    fail "zikhost $*"
  }
}

expect_in_log() {
  [[ -f "$log" ]] || fail "no log at $log"
  grep -qF -- "$1" "$log" || {
    cat "$log" >&2
    fail "the log lacks: $1"
  }
}

# Makes the log switch what a .reg file of the package says.
use_registry_file() {
  if [[ "$system" == windows ]]; then
    run_in_package "${wine[@]}" reg import "registry\\$1" >/dev/null 2>&1 || fail "reg import $1"
  else
    REGISTRY_FILE="$root/registry/$1"
  fi
}

# --- made and unpacked ---------------------------------------------------------------------------
cpack --config "$build/CPackConfig.cmake" -B "$work/made" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  fail "cpack"
}
shopt -s nullglob
products=()
debug_archives=()
for made in "$work"/made/*."$archive"; do
  if [[ "$made" == *-debug."$archive" ]]; then
    debug_archives+=("$made")
  else
    products+=("$made")
  fi
done
((${#products[@]} == 1)) || fail "expected one package in $work/made, found: $(ls "$work/made")"
[[ "$(basename "${products[0]}")" == "VelmiraAdapterKorvex-$version-"* ]] ||
  fail "the package's name does not carry the version $version: ${products[0]}"

mkdir "$work/user"
for unpacked in "${products[@]}" "${debug_archives[@]}"; do
  (cd "$work/user" && cmake -E tar xf "$unpacked") || fail "unpacking $unpacked"
done
tops=("$work"/user/*)
((${#tops[@]} == 1)) || fail "the archives hold more than one top folder: ${tops[*]}"
root="${tops[0]}"

# --- what the installation text promises is there, and nothing else ------------------------------
expected=(INSTALL.txt "bin/$adapter" "bin/$zikhost" registry/AdapterKorvex-log-on.reg registry/AdapterKorvex-log-off.reg)
for library in "${demo_libraries[@]}"; do
  expected+=("demo-home/bin/$library")
  [[ -z "$aravis" ]] || expected+=("aravis-home/bin/$library")
done
((${#debug_archives[@]} == 0)) || expected+=("bin/$adapter.debug")
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . -type f | sed 's|^\./||' | sort) ||
  fail "the package's files differ from the expected ones (< expected, > found)"

# --- the demo home through the packaged adapter ---------------------------------------------------
forget_registry
rm -f "$log"
zikhost list
expect_in_log "GetVideoChannel: Adapter version: V$version"
expect_in_log "GetKvxApiPath: KvxAPI path: $(host_path "$root/demo-home")"
expect_in_log "CheckTriggerModel: Calling process: $(host_path "$root/bin/$zikhost")"
expect_in_log "EnumCameras: Found 2 camera(s)"
for built in "$build" "$(host_path "$build")"; do
  if grep -qF -- "$built" "$log"; then
    cat "$log" >&2
    fail "the log names the build tree $built"
  fi
done

zikhost grab 0 --count 3 --out images
images=("$root"/images/*.png)
((${#images[@]} == 3)) || fail "grab wrote ${#images[@]} PNG files instead of 3: $(cat "$work/zikhost.out")"

# --- the registry files switch the log ------------------------------------------------------------
use_registry_file AdapterKorvex-log-off.reg
rm -f "$log"
zikhost list
[[ ! -e "$log" ]] || fail "the log was written after AdapterKorvex-log-off.reg"
use_registry_file AdapterKorvex-log-on.reg
zikhost list
expect_in_log "KorvexVelmiraAdapter MODULE INITIALIZATION"

# --- a crash address of the shipped adapter can be read with the debug archive ---------------------
if ((${#debug_archives[@]} > 0)); then
  shipped="$root/bin/$adapter"
  ! "$objdump" -h "$shipped" | grep -q '\.debug_' || fail "the shipped adapter carries debug sections"
  if [[ "$system" == windows ]]; then
    base="$("$objdump" -p "$shipped" | awk '$1 == "ImageBase" {print $2}')"
    rva="$("$objdump" -p "$shipped" | awk '/Export RVA/ {print $(NF-2)}')"
    address="$(printf '%x' $((0x$base + 0x$rva)))"
  else
    address="$("$objdump" -T "$shipped" | awk '$NF == "GetVideoChannel" {print $1}')"
  fi
  [[ -n "$address" ]] || fail "no address of GetVideoChannel in $shipped"
  where="$("$addr2line" -f -e "$shipped" "$address" | paste -sd ' ' -)"
  [[ "$where" == "GetVideoChannel "*get_video_channel.cpp:[0-9]* ]] ||
    fail "addr2line at GetVideoChannel ($address) says: $where"
fi
echo "package ${products[0]##*/}: ${#expected[@]} files, unpacked and run"
