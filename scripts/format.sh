#!/usr/bin/env bash
# format.sh - formats every C++ file of the tree by .clang-format.
#   scripts/format.sh          rewrites the files in place
#   scripts/format.sh --check  changes nothing; names each file that is not formatted and fails
# The formatter's version is pinned: another version lays some lines out differently.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

formatter=clang-format-14
if ! command -v "$formatter" >/dev/null; then
  echo "format: $formatter is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi

mapfile -t files < <(git ls-files '*.cpp' '*.h')

if [[ "${1:-}" == "--check" ]]; then
  # One name per line, each written whole: lines of parallel jobs do not interleave.
  mapfile -t unformatted < <(printf '%s\0' "${files[@]}" |
    xargs -0 -P "$jobs" -n 16 sh -c 'for f; do "$0" --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' \
      "$formatter" | sort)
  if ((${#unformatted[@]} > 0)); then
    printf 'not formatted: %s\n' "${unformatted[@]}" >&2
    echo "format: ${#unformatted[@]} file(s) differ from .clang-format; scripts/format.sh formats them" >&2
    exit 1
  fi
  echo "format: all ${#files[@]} files formatted"
  exit 0
fi

printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -n 16 "$formatter" -i
