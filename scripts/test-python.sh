#!/usr/bin/env bash
# Builds the Python module zucommon and runs its tests with Debian's
# interpreter, then type-checks the example against the stub.
#
#   scripts/test-python.sh [pytest arguments]         the debug build
#   scripts/test-python.sh --asan [pytest arguments]  the asan build, with the
#       sanitizers preloaded into the interpreter; the leak tests, which
#       measure resident memory, are left to the plain build
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh pybind11-dev python3-dev python3-numpy python3-pytest python3-mypy

preset=debug
if [ "${1:-}" = "--asan" ]; then
    preset=asan
    shift
fi
python=/usr/bin/python3
cmake --preset "$preset" -DZU_BUILD_PYTHON=ON -DPython_EXECUTABLE="$python" >/dev/null
cmake --build --preset "$preset" --target zucommon_python zucommon exposure_filter zucommon_test_component

build="$PWD/build/$preset"
export PYTHONPATH="$build/python"
export ZUCOMMON_TOOL="$build/tools/zucommon"
export ZUCOMMON_COMPONENT="$build/examples/component/libexposure_filter.so"
export ZUCOMMON_TEST_COMPONENT="$build/tests/libzucommon_test_component.so"
arguments=(-q -p no:cacheprovider python/tests)
if [ "$preset" = asan ]; then
    export LD_PRELOAD="$(g++ -print-file-name=libasan.so) $(g++ -print-file-name=libubsan.so)"
    # The interpreter keeps its own objects to the end; only errors count.
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:allocator_may_return_null=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    arguments+=(--deselect python/tests/test_leaks.py)
fi
status=0
"$python" -m pytest "${arguments[@]}" "$@" || status=$?
if [ "$status" -eq 5 ]; then
    echo "pytest collected no tests" >&2
    exit 1
fi
[ "$status" -eq 0 ] || exit "$status"
[ "$preset" = asan ] && exit 0

echo "--- type check of the example against the stub"
MYPYPATH="$PYTHONPATH" "$python" -m mypy --strict --no-incremental python/examples/tour.py
