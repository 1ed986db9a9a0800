#!/usr/bin/env bash
# Builds the Python module zucommon into the debug build and runs its tests
# with Debian's interpreter, then type-checks the example against the stub.
# Usage: scripts/test-python.sh [pytest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh pybind11-dev python3-dev python3-numpy python3-pytest python3-mypy

python=/usr/bin/python3
cmake --preset debug -DZU_BUILD_PYTHON=ON -DPython_EXECUTABLE="$python" >/dev/null
cmake --build --preset debug --target zucommon_python zucommon exposure_filter

export PYTHONPATH="$PWD/build/debug/python"
export ZUCOMMON_TOOL="$PWD/build/debug/tools/zucommon"
export ZUCOMMON_COMPONENT="$PWD/build/debug/examples/component/libexposure_filter.so"
status=0
"$python" -m pytest -q -p no:cacheprovider python/tests "$@" || status=$?
if [ "$status" -eq 5 ]; then
    echo "pytest collected no tests" >&2
    exit 1
fi
[ "$status" -eq 0 ] || exit "$status"

echo "--- type check of the example against the stub"
MYPYPATH="$PYTHONPATH" "$python" -m mypy --strict --no-incremental python/examples/tour.py
