#!/usr/bin/env bash
# Cross-builds the library (ZuCommon_1_5.dll), the unit tests and the example
# host for 64-bit Windows with MinGW-w64 and runs them under Wine, headless,
# in a Wine prefix of the build's own (build/windows/wineprefix). The Linux
# debug build's document exchange program is built too: the two builds read
# each other's documents. Then installs the Windows build into a temporary
# prefix with the README's own commands and, against it, builds and runs the
# example client project under Wine, follows the component guide's Windows
# section (the guide's component as a .dll, its host run under Wine) and links
# a -static host through pkg-config.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64
cmake --preset debug >/dev/null
cmake --build --preset debug --target zucommon_document_exchange
cmake --preset windows >/dev/null
cmake --build --preset windows
# A test program that times out under Wine is run once more before it fails
# the step.
ctest --preset windows -j "$(nproc)" --repeat after-timeout:2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
listed=$(python3 scripts/doc_commands.py README.md "## Building for Windows" "cmake --install")
mapfile -t commands <<<"$listed"
for command in "${commands[@]}"; do
    command=${command//\/opt\/zucommon-windows/$prefix}
    echo "\$ $command"
    bash -c "$command" >"$work/install.log" 2>&1 || { tail -n 40 "$work/install.log"; exit 1; }
done
for file in bin/ZuCommon_1_5.dll bin/zucommon.exe lib/ZuCommon_1_5.lib \
    lib/cmake/ZuCommon/ZuCommonConfig.cmake lib/pkgconfig/zucommon.pc include/zu/common/api/ZuCommon.h \
    include/internal/zu/common/IInputArchive.h; do
    [ -f "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
# "wine", as the guide has it, runs a program in the build's Wine prefix.
mkdir "$work/bin"
wine_loader=$(sed -n 's/^ZU_WINE:FILEPATH=//p' build/windows/CMakeCache.txt)
cat >"$work/bin/wine" <<EOF
#!/bin/sh
exec "$PWD/cmake/run-under-wine.sh" "$wine_loader" "$PWD/build/windows/wineprefix" "\$@"
EOF
chmod +x "$work/bin/wine"

echo "--- the example client project, built against the installation"
cmake -S examples/consumer-cmake -B "$work/consumer" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DZuCommon_DIR="$prefix/lib/cmake/ZuCommon" -DZU_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$work/consumer" >/dev/null
cp "$prefix/bin/ZuCommon_1_5.dll" "$work/consumer/"
"$work/bin/wine" "$work/consumer/zucommon_cmake_consumer.exe"
"$work/bin/wine" "$prefix/bin/zucommon.exe" version

echo "--- the component guide's Windows section, followed as written"
PATH="$work/bin:$PATH" python3 scripts/follow-component-guide.py --windows docs/components.md \
    "$work/component-guide" "$prefix"

echo "--- a -static host that links the import library through pkg-config"
mkdir "$work/consumer-pkgconfig"
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" make --no-print-directory -C "$work/consumer-pkgconfig" \
    -f "$PWD/examples/consumer-pkgconfig/Makefile" CXX=x86_64-w64-mingw32-g++-posix LDFLAGS=-static
cp "$prefix/bin/ZuCommon_1_5.dll" "$work/consumer-pkgconfig/"
"$work/bin/wine" "$work/consumer-pkgconfig/zucommon_pkgconfig_consumer.exe"
