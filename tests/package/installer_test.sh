#!/usr/bin/env bash
# installer_test.sh - the Windows setup program as an integrator uses it, under Wine in a prefix
# of its own made afresh: a silent installation into a chosen folder, zikhost from there against
# the installed demo home, an upgrade, a downgrade refused, a move into another folder, the silent
# uninstallation, and a first installation with every default.
#
# installer_test.sh BUILD_DIR MAKE_INSTALLER_SCRIPT VERSION_TEXT VERSION_NUMBERS
#   VERSION_TEXT     the version the adapter's log prints after "V" (2.0.1.<tag>)
#   VERSION_NUMBERS  the same as four numbers (2.0.1.0)
set -euo pipefail

build="$1" make_installer="$2" version="$3" numbers="$4"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

work="$build/installer-test"
prefix="$work/wineprefix"
drive_c="$prefix/drive_c"
log="$drive_c/users/Public/Documents/Quellin Imaging/AdapterKorvex/VelmiraAdapterKorvex.log"
product=VelmiraAdapterKorvex
adapter_key='HKLM\SOFTWARE\velmira\ZIK\AdapterKorvex'
company_key='HKLM\SOFTWARE\velmira'
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"

# COMMAND... with the prefix and nothing else of the caller's environment (no build tree on any
# path).
# Wine runs without address-space randomisation: under load it otherwise sometimes fails to map
# its shared user data.
# KORVEX_HOME, when set, is handed on; in_prefix_timeout bounds the command (default 120 s).
in_prefix() {
  local environment=(PATH=/usr/bin:/bin HOME="$HOME" WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=")
  [[ -z "${KORVEX_HOME:-}" ]] || environment+=(KORVEX_HOME="$KORVEX_HOME")
  env -i "${environment[@]}" timeout "${in_prefix_timeout:-120}" setarch "$(uname -m)" -R "$@"
}
wine_run() {
  in_prefix wine "$@"
}

# A fresh prefix: no earlier run's registry or files.
if [[ -d "$prefix" ]]; then
  in_prefix wineserver -k 2>/dev/null || true
fi
rm -rf "$work"
mkdir -p "$work"
in_prefix_timeout=600 in_prefix wineboot -i >"$work/wineboot.log" 2>&1 || {
  cat "$work/wineboot.log" >&2
  fail "wineboot could not make the prefix $prefix"
}
in_prefix wineserver -w

# --- two setup programs from the package step: this build's, and one numbered newer -------------
newer_numbers="$(awk -F. '{ printf "%d.%d.%d.0", $1, $2, $3 + 1 }' <<<"$numbers")"
newer_text="${newer_numbers%.0}.newer"
mkdir -p "$drive_c/setup"
cmake -DBUILD_DIR="$build" -DOUTPUT="$drive_c/setup/this.exe" -P "$make_installer" >"$work/make.log" 2>&1 &&
  cmake -DBUILD_DIR="$build" -DOUTPUT="$drive_c/setup/newer.exe" -DVERSION_NUMBERS="$newer_numbers" \
    -DVERSION_TEXT="$newer_text" -P "$make_installer" >>"$work/make.log" 2>&1 || {
  cat "$work/make.log" >&2
  fail "make_installer.cmake"
}

# setup.exe SWITCHES...: through cmd, which hands the command line over as it stands, as a user's
# prompt does; /D= takes the rest of it, spaces included, and no quotes.
setup() {
  local program="$1"
  shift
  wine_run cmd.exe /c "C:\\setup\\$program $*"
}

# The data of a registry value, or nothing (status 1) when the key or the value is missing.
reg_value() {
  local out
  out="$(wine_run reg query "$1" /v "$2" 2>/dev/null | tr -d '\r')" || return 1
  sed -n "s/^    $2    REG_[A-Z_]*    //p" <<<"$out"
}
reg_key_exists() {
  wine_run reg query "$1" >/dev/null 2>&1
}
expect_value() {
  local got
  got="$(reg_value "$1" "$2")" || fail "no value $2 in $1"
  [[ "$got" == "$3" ]] || fail "$1 $2 is '$got', not '$3'"
}
# How many entries of the list of installed programs are ours.
entries() {
  wine_run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | tr -d '\r' |
    grep -c "^    DisplayName    REG_SZ    $product\$" || true
}

# The folder holds exactly the package's files and the uninstaller.
expect_installed() {
  local folder="$1"
  local expected=(INSTALL.txt uninstall.exe bin/VelmiraAdapterKorvex.dll bin/zikhost.exe
    demo-home/bin/KvxC.dll demo-home/bin/KvxImageTransform.dll
    registry/AdapterKorvex-log-on.reg registry/AdapterKorvex-log-off.reg)
  [[ -d "$folder" ]] || fail "nothing installed in $folder"
  # Beside them only what the demo cameras made of their own when zikhost used them: the
  # settings they keep.
  diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$folder" && find . -type f | sed 's|^\./||' |
    grep -vx 'demo-home/config/kvxsim-settings.json' | sort) ||
    fail "the installed files differ from the expected ones (< expected, > found in $folder)"
}

# uninstall.exe /S runs a copy of itself from the temporary folder and returns at once: the
# uninstallation is over when that copy has ended, so when the prefix's wine server has.
uninstall() {
  wine_run "$1/uninstall.exe" /S || fail "uninstall.exe /S in $1"
  in_prefix wineserver -w
}

# --- a silent installation into a chosen folder, the log off --------------------------------------
chosen='C:\Velmira Test\Adapter Korvex'
chosen_unix="$drive_c/Velmira Test/Adapter Korvex"
setup this.exe /S /LOG=off "/D=$chosen" || fail "setup /S /LOG=off /D=$chosen: status $?"
expect_installed "$chosen_unix"
expect_value "$adapter_key" EnableLog 0x0
(($(entries) == 1)) || fail "$(entries) entries of $product in the list of installed programs"
expect_value "$uninstall_key" DisplayName "$product"
expect_value "$uninstall_key" DisplayVersion "$version"
expect_value "$uninstall_key" Publisher velmira
expect_value "$uninstall_key" InstallLocation "$chosen"
expect_value "$uninstall_key" UninstallString "\"$chosen\\uninstall.exe\""
expect_value "$uninstall_key" QuietUninstallString "\"$chosen\\uninstall.exe\" /S"
size="$(reg_value "$uninstall_key" EstimatedSize)"
installed_kib="$(du -sk --apparent-size "$chosen_unix" | cut -f1)"
((size > installed_kib / 2 && size < installed_kib * 2)) ||
  fail "EstimatedSize $((size)) KiB for $installed_kib KiB installed"

# --- the installed zikhost against the installed demo home ----------------------------------------
zikhost() {
  KORVEX_HOME="$chosen\\demo-home" wine_run "$chosen_unix/bin/zikhost.exe" "$@" >"$work/zikhost.out" 2>&1 || {
    cat "$work/zikhost.out" >&2
    fail "zikhost $*"
  }
}
zikhost list
grep -q '^2 channel(s)' "$work/zikhost.out" || fail "zikhost list: $(cat "$work/zikhost.out")"
zikhost grab 0 --count 3 --out 'C:\images'
images=("$drive_c"/images/channel0-*.png)
((${#images[@]} == 3)) || fail "grab wrote ${#images[@]} PNG files instead of 3: $(cat "$work/zikhost.out")"
[[ ! -e "$log" ]] || fail "the adapter wrote its log although the setup program switched it off"

# --- an upgrade: the folder of the installed version, the log switched on -------------------------
setup newer.exe /S /LOG=on || fail "the newer setup /S /LOG=on: status $?"
expect_installed "$chosen_unix"
(($(entries) == 1)) || fail "$(entries) entries of $product after the upgrade"
expect_value "$uninstall_key" DisplayVersion "$newer_text"
expect_value "$uninstall_key" InstallLocation "$chosen"
expect_value "$adapter_key" EnableLog 0x1
zikhost list
grep -qF "CheckTriggerModel: Calling process: $chosen\\bin\\zikhost.exe" "$log" ||
  fail "the log does not name the installed zikhost: $(cat "$log" 2>/dev/null)"

# --- the older one over the newer: refused, nothing changed ---------------------------------------
status=0
setup this.exe /S /LOG=off || status=$?
((status == 2)) || fail "the older setup program over the newer one ended with status $status, not 2"
expect_value "$uninstall_key" DisplayVersion "$newer_text"
expect_value "$adapter_key" EnableLog 0x1
expect_installed "$chosen_unix"

# A switch it does not know the value of is refused before anything is written.
status=0
setup newer.exe /S /LOG=maybe || status=$?
((status == 2)) || fail "setup /LOG=maybe ended with status $status, not 2"

# --- the same version into another folder: moved, still one entry, the log as it was -------------
moved='C:\Tools\Korvex'
setup newer.exe /S "/D=$moved" || fail "the newer setup /S /D=$moved: status $?"
expect_installed "$drive_c/Tools/Korvex"
[[ ! -e "$chosen_unix" ]] || fail "the move left $(cd "$chosen_unix" && find . | paste -sd ' ')"
(($(entries) == 1)) || fail "$(entries) entries of $product after the move"
expect_value "$uninstall_key" InstallLocation "$moved"
expect_value "$adapter_key" EnableLog 0x1

# --- uninstalled: what it installed and made goes, a user's file, value and the log stay -----------
echo "a user's notes" >"$drive_c/Tools/Korvex/notes.txt"
wine_run reg add "$adapter_key" /v Note /t REG_SZ /d "a user's value" /f >/dev/null || fail "reg add"
uninstall "$drive_c/Tools/Korvex"
leftover="$(cd "$drive_c/Tools/Korvex" && find . -mindepth 1 | sed 's|^\./||')"
[[ "$leftover" == notes.txt ]] || fail "after the uninstallation the folder holds: $leftover"
((!$(entries))) || fail "the entry in the list of installed programs is still there"
! reg_value "$adapter_key" EnableLog >/dev/null || fail "EnableLog is still there"
expect_value "$adapter_key" Note "a user's value"
[[ -s "$log" ]] || fail "the uninstallation took the adapter's log"

# --- every default: Program Files, the log on; uninstalled, the keys it made are gone too ---------
wine_run reg delete "$company_key" /f >/dev/null || fail "reg delete $company_key"
setup this.exe /S || fail "setup /S: status $?"
default_unix="$drive_c/Program Files/$product"
expect_installed "$default_unix"
expect_value "$uninstall_key" InstallLocation "C:\\Program Files\\$product"
expect_value "$adapter_key" EnableLog 0x1
uninstall "$default_unix"
[[ ! -e "$default_unix" ]] || fail "the uninstallation left $default_unix"
! reg_key_exists "$company_key" || fail "the uninstallation left $company_key"
! reg_key_exists "$uninstall_key" || fail "the uninstallation left $uninstall_key"
[[ -s "$log" ]] || fail "the uninstallation took the adapter's log"

in_prefix wineserver -k 2>/dev/null || true
rm -rf "$work"
echo "setup programs $version and $newer_text: installed, upgraded, refused, moved and uninstalled"
