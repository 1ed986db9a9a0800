#!/usr/bin/env bash
# Builds the library and the zucommon tool in release form and runs the demo:
# a document with a value of every data type, written and read back through
# the library.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target zucommon
build/release/tools/zucommon demo
