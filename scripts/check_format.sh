#!/usr/bin/env bash
# Whether every tracked C++ source is as .clang-format wants it: names each
# file and line that is not, and fails. Run by CTest as the test `format`.
set -euo pipefail
TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$TOP"
command -v clang-format >/dev/null || {
    echo "clang-format is missing: apt-get install clang-format" >&2
    exit 1
}
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
else
    # An unpacked copy without its history: the sources are the folders' own.
    find app console kernel observe pc pcx replay screens tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 |
        xargs -0 clang-format --dry-run -Werror
fi
