#!/usr/bin/env bash
# Checks that every tracked C++ source and header is formatted as
# .clang-format says, with Debian's clang-format-14; lists the files that are
# not and fails. With --fix, formats them in place instead.
# Usage: scripts/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh clang-format-14

mapfile -t files < <(git ls-files '*.h' '*.cpp' '*.inc')
if [ "${1:-}" = "--fix" ]; then
    clang-format-14 -i "${files[@]}"
    exit 0
fi
# --dry-run -Werror: every line that would change is reported, and any fails the check.
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! clang-format-14 --dry-run -Werror "${files[@]}" 2>"$report"; then
    grep -E '^[^ ]+:[0-9]+:[0-9]+: error:' "$report" | cut -d: -f1 | sort | uniq -c |
        awk '{print "not formatted: " $2 " (" $1 " places)"}'
    echo "Run scripts/check-format.sh --fix to format them." >&2
    exit 1
fi
echo "all ${#files[@]} files formatted"
