#!/bin/sh
# Each build reads the document the other one saved, and both save the same
# document, each with its platform's line ends.
# Usage: exchange-documents.sh <work dir> <Linux program> <Windows command ...>
set -eu
work=$1
linux=$2
shift 2

if [ ! -x "$linux" ]; then
    echo "the Linux build's $linux is missing: build it first (cmake --build --preset debug)" >&2
    exit 1
fi
linux="$(cd "$(dirname "$linux")" && pwd)/$(basename "$linux")"
rm -rf "$work"
mkdir -p "$work"
cd "$work"

fail() { echo "$*" >&2; exit 1; }

"$linux" write from-linux.json || fail "the Linux build cannot save its document"
"$@" write from-windows.json || fail "the Windows build cannot save its document"
"$@" read from-linux.json || fail "the Windows build misreads the Linux build's document"
"$linux" read from-windows.json || fail "the Linux build misreads the Windows build's document"

cr=$(printf '\r')
lines=$(tr -cd '\n' < from-windows.json | wc -c)
returns=$(tr -cd "$cr" < from-windows.json | wc -c)
[ "$lines" -gt 1 ] && [ "$returns" -eq "$lines" ] ||
    fail "the Windows build's lines do not all end in carriage return and line feed"
! grep -q "$cr" from-linux.json || fail "the Linux build's document holds a carriage return"
tr -d "$cr" < from-windows.json | cmp -s - from-linux.json ||
    fail "the two builds save different documents"
echo "documents exchanged: $lines lines each"
