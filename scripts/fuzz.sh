#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz) and runs each one for a bounded
# time from its seed corpus. Any finding (a crash, a sanitizer report, a leak,
# an input that runs too long or takes too much memory) fails the run; the
# input is kept under build/fuzz/findings/<target>/ and replays with
#   build/fuzz/fuzz/<target> <file>
# Usage: scripts/fuzz.sh [seconds-per-target] [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))

scripts/install-deps.sh clang-14 libclang-rt-14-dev libfuzzer-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for binary in build/fuzz/fuzz/fuzz_*; do
        [ -x "$binary" ] && targets+=("$(basename "$binary")")
    done
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets built" >&2; exit 1; }

json_suite=tests/data/json-test-suite/test_parsing
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Runs one target; its output goes to build/fuzz/<target>.log.
run_target() {
    local target=$1
    local work=build/fuzz/corpus/$target findings=build/fuzz/findings/$target
    mkdir -p "$work" "$findings"
    local seeds=() dictionary=()
    [ -d "fuzz/corpus/$target" ] && seeds+=("fuzz/corpus/$target")
    if [ "$target" = fuzz_input_archive ] && [ -d "$json_suite" ]; then
        # Each case of the JSON test suite, as the value of a member of a
        # document with a valid header.
        local wrapped=build/fuzz/json-suite-documents
        mkdir -p "$wrapped"
        for case in "$json_suite"/*.json; do
            { printf '{"Version": 1, "Value": '; cat "$case"; printf '}\n'; } \
                >"$wrapped/$(basename "$case")"
        done
        seeds+=("$wrapped" "$json_suite")
    fi
    [ -f "fuzz/$target.dict" ] && dictionary=(-dict="fuzz/$target.dict")
    "build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=16384 -print_final_stats=1 -artifact_prefix="$findings/" \
        "${dictionary[@]}" "$work" "${seeds[@]}" >"build/fuzz/$target.log" 2>&1
}

# As many targets at a time as there are processors, each on its own.
declare -A running=()
failed=()
collect() {
    local pid=$1 target=${running[$1]}
    unset "running[$pid]"
    echo "--- $target: ${seconds}s"
    if ! wait "$pid"; then
        tail -n 60 "build/fuzz/$target.log"
        failed+=("$target")
    fi
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "build/fuzz/$target.log" || true
}
for target in "${targets[@]}"; do
    while [ ${#running[@]} -ge "$(nproc)" ]; do
        for pid in "${!running[@]}"; do
            kill -0 "$pid" 2>/dev/null || { collect "$pid"; break; }
        done
        sleep 1
    done
    run_target "$target" &
    running[$!]=$target
done
for pid in "${!running[@]}"; do collect "$pid"; done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing found problems in: ${failed[*]} (inputs under build/fuzz/findings/)" >&2
    exit 1
fi
