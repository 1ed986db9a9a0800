#!/usr/bin/env bash
# The Python package as pip users get it: a wheel built from a clean clone
# of the committed tree by Debian's python3 -m build (no isolation, nothing
# fetched), installed into a fresh virtual environment beside Debian's numpy,
# then checked from outside the tree: its metadata, and the Python tests
# against the installed package (the leak tests are left to test-python.sh),
# and pip uninstall. The components the tests load come from the debug build.
#
#   scripts/test-wheel.sh [pytest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh pybind11-dev python3-dev python3-numpy python3-pytest \
    python3-build python3-venv python3-setuptools python3-wheel python3-pip
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --preset debug >/dev/null
cmake --build --preset debug --target exposure_filter zucommon_test_component

echo "--- wheel built from a clean clone"
git clone -q --no-hardlinks "$root" "$work/source"
if ! "$python" -m build --no-isolation --wheel --outdir "$work/dist" "$work/source" \
    >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    exit 1
fi
wheel=$(ls "$work"/dist/zucommon-*.whl)
echo "$(basename "$wheel")"

echo "--- installed into a fresh virtual environment"
"$python" -m venv --system-site-packages "$work/venv"
venv_python="$work/venv/bin/python"
"$venv_python" -m pip install -q --no-index "$wheel"
cd "$work"
package=$("$venv_python" -c '
import importlib.metadata, os, sys, zucommon
assert zucommon.__file__.startswith(sys.prefix), zucommon.__file__
assert importlib.metadata.version("zucommon") == zucommon.__version__ == zucommon.version
assert importlib.metadata.requires("zucommon") == ["numpy"], importlib.metadata.requires("zucommon")
print(os.path.dirname(zucommon.__file__))')
echo "zucommon $("$venv_python" -c 'import zucommon; print(zucommon.__version__)') in $package"

echo "--- the tests against the installed package"
export ZUCOMMON_TOOL="$package/bin/zucommon"
export ZUCOMMON_COMPONENT="$root/build/debug/examples/component/libexposure_filter.so"
export ZUCOMMON_TEST_COMPONENT="$root/build/debug/tests/libzucommon_test_component.so"
"$venv_python" -m pytest -q -p no:cacheprovider "$work/source/python/tests" \
    --ignore "$work/source/python/tests/test_leaks.py" "$@"

echo "--- pip uninstall"
"$venv_python" -m pip uninstall -q -y zucommon
if "$venv_python" -c 'import zucommon' 2>/dev/null; then
    echo "zucommon is still importable after pip uninstall" >&2
    exit 1
fi
