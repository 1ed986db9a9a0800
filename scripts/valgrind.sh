#!/usr/bin/env bash
# Runs the unit-test program of the debug build under valgrind's memcheck, all
# tests in one process: any memory error, and any leak, fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh valgrind
cmake --preset debug >/dev/null
cmake --build --preset debug

# Tests left out, each because valgrind cannot run it as intended:
# (none so far)
excluded=""

valgrind --error-exitcode=1 --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --num-callers=40 --quiet \
    build/debug/tests/zucommon_unit_tests --gtest_filter="*${excluded:+-$excluded}" \
    --gtest_brief=1
