#!/usr/bin/env bash
# Builds the release preset and installs it into a temporary prefix with the
# README's own commands, then builds and runs client projects against the
# installation: one through find_package(ZuCommon CONFIG), a component with
# the host that loads it, the component guide's own sources and commands, one
# through pkg-config, the installed tool and the installed Python module.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

scripts/install-deps.sh pybind11-dev python3-dev python3-numpy

# The README's installation commands as written, /opt/zucommon replaced by the
# temporary prefix: the release preset built whole and installed, then again
# with the Python module, which adds only the module to the same build. The
# release build turns no warning into an error, so a compiler's warning (one
# with a source position) is looked for in what it printed.
readme_commands() {
    local command log="$work/readme-commands.log"
    [ -n "$1" ] || { echo "no README commands to run" >&2; exit 1; }
    mapfile -t commands <<<"$1"
    for command in "${commands[@]}"; do
        command=${command//\/opt\/zucommon/$prefix}
        echo "\$ $command"
        if ! bash -c "$command" >"$log" 2>&1; then
            tail -n 40 "$log"
            echo "the README's command failed: $command" >&2
            exit 1
        fi
        if grep -Eq ':[0-9]+(:[0-9]+)?: warning:' "$log"; then
            grep -EA 3 ':[0-9]+(:[0-9]+)?: warning:' "$log"
            echo "the README's command printed a warning: $command" >&2
            exit 1
        fi
    done
}
readme_commands "$(python3 scripts/doc_commands.py README.md "## Installing" "cmake --install")"
readme_commands "$(python3 scripts/doc_commands.py README.md "## Python" "cmake --install")"

echo "--- find_package consumer"
cmake -S examples/consumer-cmake -B "$work/consumer-cmake" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" -DZU_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$work/consumer-cmake"
"$work/consumer-cmake/zucommon_cmake_consumer"

echo "--- component and its host"
cmake -S examples/component -B "$work/component" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" -DZU_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$work/component"
"$work/component/exposure_filter_host" "$work/component/libexposure_filter.so"

echo "--- the component guide, followed as written"
python3 scripts/follow-component-guide.py docs/components.md "$work/component-guide" "$prefix"

echo "--- pkg-config consumer"
pcdir=$(dirname "$(find "$prefix" -name zucommon.pc -print -quit)")
mkdir -p "$work/consumer-pkgconfig"
PKG_CONFIG_PATH="$pcdir" make --no-print-directory -C "$work/consumer-pkgconfig" \
    -f "$root/examples/consumer-pkgconfig/Makefile"
"$work/consumer-pkgconfig/zucommon_pkgconfig_consumer"

echo "--- installed tool"
"$prefix/bin/zucommon" version
"$prefix/bin/zucommon" demo

echo "--- installed Python module"
package=$(find "$prefix" -name __init__.py -path '*/zucommon/*' -print -quit)
[ -n "$package" ] || { echo "the Python package was not installed" >&2; exit 1; }
site=$(dirname "$(dirname "$package")")
(cd "$work" && PYTHONPATH="$site" /usr/bin/python3 -c '
import importlib.metadata, os, sys, numpy, zucommon
assert zucommon.__file__.startswith(sys.argv[1]), zucommon.__file__
assert importlib.metadata.version("zucommon") == zucommon.__version__
image = zucommon.ImageBuffer(2, 2, 1, zucommon.DataType.BYTE)
numpy.asarray(image)[:] = 3
document = zucommon.loads(zucommon.dumps({"Gain": zucommon.Variant(0.5, zucommon.DataType.FLOAT), "Image": image}))
assert document["Gain"] == 0.5 and isinstance(document["Image"], zucommon.ImageBuffer)
print("zucommon", zucommon.version, "imported from", os.path.dirname(zucommon.__file__))
' "$site")
