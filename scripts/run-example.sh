#!/usr/bin/env bash
# Builds the library in release form and runs the example host program, which
# loads it at run time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
build/release/examples/zucommon_host_example build/release/libZuCommon_1_5.so
