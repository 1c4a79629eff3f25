#!/usr/bin/env bash
# tidy.sh - clang-tidy (.clang-tidy's checks) on the product's rooms, the Aravis backend, the
# simulator, the simulated GigE Vision camera, the scene both draw and the transform library,
# from the compile commands of a configured native build.
#   scripts/tidy.sh [build folder]   (default build/debug; every finding is an error)
# Only the files that build on this platform are checked: the Windows-only files are not.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

tidy=clang-tidy-14
build="${1:-build/debug}"
if ! command -v "$tidy" >/dev/null; then
  echo "tidy: $tidy is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "tidy: $build/compile_commands.json is missing: configure that build first" >&2
  exit 1
fi

# The checked files' commands, in a database of their own without GCC's flags that clang does
# not know.
database="$build/tidy"
mkdir -p "$database"
python3 - "$build/compile_commands.json" "$repo" "$database/compile_commands.json" "$database/files" <<'PY'
import json, os, sys
source, root, target, listing = sys.argv[1:5]
rooms = {"adapter", "aravis", "binding", "channel", "diag", "gige", "host", "platform", "scene", "sdk", "sim", "transform"}
gcc_only = {"-fno-gnu-unique"}
kept, files = [], []
for entry in json.load(open(source)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    relative = os.path.relpath(path, root)
    if relative.split(os.sep)[0] not in rooms or path in files:
        continue
    if "command" in entry:
        entry["command"] = " ".join(w for w in entry["command"].split(" ") if w not in gcc_only)
    else:
        entry["arguments"] = [w for w in entry["arguments"] if w not in gcc_only]
    kept.append(entry)
    files.append(path)
json.dump(kept, open(target, "w"), indent=1)
open(listing, "w").write("\n".join(files) + "\n")
PY

count="$(wc -l <"$database/files")"
echo "tidy: $count files"
# Each file's findings are printed whole, and any finding fails the file.
if xargs -a "$database/files" -P "$jobs" -n 1 \
  sh -c 'out="$("$0" -p "$1" --quiet "$2" 2>&1)" || { printf "%s\n" "$out"; exit 1; }' "$tidy" "$database"; then
  echo "tidy: no findings"
else
  echo "tidy: findings above (.clang-tidy has the checks; README.md says why each is there)" >&2
  exit 1
fi
