# common.sh - sourced by every script of the tree: the repository folder as the working folder,
# and the number of build and test jobs (the machine's cores, at most 8).
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

jobs="$(nproc)"
if ((jobs > 8)); then
  jobs=8
fi
