#!/usr/bin/env bash
# package.sh - the release packages as a user receives them: the Windows zip from the mingw
# preset, the Linux tar.gz from the release preset, each with a "-debug" archive beside it that
# holds the adapter's debug information (kept by us, to read a crash address of that build), and
# beside the zip the Windows setup program of the same files (makensis).
#
#   bash scripts/package.sh                 both
#   bash scripts/package.sh mingw|release   one of them
#
# The packages land in build/<preset>/package/; the script names each with its contents.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

presets=("$@")
if ((${#presets[@]} == 0)); then
  presets=(mingw release)
fi
for preset in "${presets[@]}"; do
  case "$preset" in
    mingw | release) ;;
    *)
      echo "package.sh: no package from the preset '$preset' (mingw or release)" >&2
      exit 2
      ;;
  esac
done

bash "$repo/scripts/setup.sh" >/dev/null
for preset in "${presets[@]}"; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  out="$repo/build/$preset/package"
  rm -rf "$out"
  (cd "$repo/build/$preset" && cpack >/dev/null)
  if [[ "$preset" == mingw ]]; then
    cmake --build --preset mingw --target installer >/dev/null
    for setup in "$out"/*-setup.exe; do
      echo
      echo "$setup ($(du -k "$setup" | cut -f1) KiB): the setup program of the zip's files"
    done
  fi
  for archive in "$out"/*.zip "$out"/*.tar.gz; do
    [[ -e "$archive" ]] || continue
    echo
    echo "$archive ($(du -k "$archive" | cut -f1) KiB)"
    cmake -E tar tvf "$archive" | grep -v '/$'
  done
done
