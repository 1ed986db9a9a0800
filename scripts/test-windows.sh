#!/usr/bin/env bash
# Cross-builds the library (ZuCommon_1_5.dll), the unit tests and the example
# host for 64-bit Windows with MinGW-w64 and runs them under Wine, headless,
# in a Wine prefix of the build's own (build/windows/wineprefix). The Linux
# debug build's document exchange program is built too: the two builds read
# each other's documents.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64
cmake --preset debug >/dev/null
cmake --build --preset debug --target zucommon_document_exchange
cmake --preset windows >/dev/null
cmake --build --preset windows
ctest --preset windows -j "$(nproc)"
