#!/usr/bin/env bash
# Runs the unit-test program of the debug build under valgrind's memcheck, all
# tests in one process: any memory error, and any leak, fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh valgrind
cmake --preset debug >/dev/null
cmake --build --preset debug

# Tests left out, each because valgrind cannot run it as intended:
# - PlatformDebugger.SeesATracer: its child asks to be traced with ptrace,
#   which valgrind does not let a program under it do.
# - The exhaustive text-validation tests, which convert every short code-unit
#   sequence: pure computation on small buffers, which takes valgrind over
#   eight minutes; the AddressSanitizer run covers them in full, and the text
#   conversion fuzz target covers the same code.
excluded="PlatformDebugger.SeesATracer"
excluded+=":FirstBytes/Utf8ThreeByteValidation.*:Utf8Validation.SequencesAtEveryOffsetOfAsciiRuns"
excluded+=":Utf16Validation.EveryUnitAloneAndNextToEveryKindOfUnit:Utf16Validation.EveryPairOfSurrogates"

# The test program replaces operator new to count and fail allocations; its
# replacements must stay in force (they allocate through malloc, which
# valgrind still watches).
valgrind --error-exitcode=1 --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --num-callers=40 --quiet \
    --soname-synonyms=somalloc=nouserintercepts \
    build/debug/tests/zucommon_unit_tests --gtest_filter="*${excluded:+-$excluded}" \
    --gtest_brief=1

# A host that calls the library from a static destructor and an exit handler,
# after the library's own teardown: those calls must be clean as well.
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
valgrind --error-exitcode=1 --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --num-callers=40 --quiet \
    build/debug/tests/zucommon_process_exit_probe "$probe_dir/saved at exit.json" >/dev/null
