#!/usr/bin/env bash
# Installs the release build into a temporary prefix, then builds and runs
# client projects against the installation: one through
# find_package(ZuCommon CONFIG), a component with the host that loads it, one
# through pkg-config, and the installed tool.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --preset release >/dev/null
# Only what gets installed: the library and the tool.
cmake --build --preset release --target ZuCommon_1_5 zucommon
cmake --install build/release --prefix "$prefix" >/dev/null

echo "--- find_package consumer"
cmake -S examples/consumer-cmake -B "$work/consumer-cmake" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer-cmake"
"$work/consumer-cmake/zucommon_cmake_consumer"

echo "--- component and its host"
cmake -S examples/component -B "$work/component" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/component"
"$work/component/exposure_filter_host" "$work/component/libexposure_filter.so"

echo "--- pkg-config consumer"
pcdir=$(dirname "$(find "$prefix" -name zucommon.pc -print -quit)")
mkdir -p "$work/consumer-pkgconfig"
PKG_CONFIG_PATH="$pcdir" make --no-print-directory -C "$work/consumer-pkgconfig" \
    -f "$root/examples/consumer-pkgconfig/Makefile"
"$work/consumer-pkgconfig/zucommon_pkgconfig_consumer"

echo "--- installed tool"
"$prefix/bin/zucommon" version
"$prefix/bin/zucommon" demo
