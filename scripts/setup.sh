#!/usr/bin/env bash
# setup.sh - installs the tools the build and the tests need, where they are missing (Debian 12).
set -euo pipefail

packages=(
  cmake ninja-build g++ git
  clang libclang-rt-dev  # the thread sanitizer step and the fuzz targets: clang, its sanitizer runtimes, libFuzzer
  clang-format-14 clang-tidy-14  # scripts/format.sh and scripts/tidy.sh, pinned: other versions judge differently
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  wine wine64
  nsis  # makensis: the Windows setup program of the release package
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  libcli11-dev libstb-dev  # zikhost's arguments and PNG files, header-only
  libopencv-imgproc-dev  # the reference of tests and benchmarks only; the product never links it
  # Aravis and its simulated GigE Vision camera; the camera's tests run in network namespaces
  # (util-linux also gives setarch, which runs Wine without address-space randomisation)
  pkgconf iproute2 util-linux
  libaravis-dev aravis-tools libusb-1.0-0-dev zlib1g-dev
  aravis-tools-cli  # arv-tool-0.8: Aravis's own look at a camera's features, which tests compare (and gvcam's)
  # zikhost view: HTTP by Boost.Beast (header-only), JPEG by libjpeg-turbo; its page tested in
  # Debian's chromium, headless, through chromedriver and python's selenium
  libboost-dev libturbojpeg0-dev chromium chromium-driver python3-selenium
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} > 0)); then
  echo "setup: installing ${missing[*]}"
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q "${missing[@]}"
fi

# The cross compiler with posix threads is the one the toolchain file names.
for tool in cmake ninja g++ clang++ x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump wine wineboot wineserver setarch makensis; do
  if ! command -v "$tool" >/dev/null; then
    echo "setup: $tool is still missing" >&2
    exit 1
  fi
done
if [[ ! -d /usr/src/googletest ]]; then
  echo "setup: /usr/src/googletest is missing (package googletest)" >&2
  exit 1
fi
# Debian's wine starts 64-bit programs through /usr/lib/wine/wine64 (package wine64).
if [[ ! -x /usr/lib/wine/wine64 ]]; then
  echo "setup: /usr/lib/wine/wine64 is missing: 64-bit programs will not run under wine" >&2
  exit 1
fi
echo "setup: all tools present"
