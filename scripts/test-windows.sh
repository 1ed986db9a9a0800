#!/usr/bin/env bash
# Cross-builds the library (ZuCommon_1_5.dll), the unit tests and the example
# host for 64-bit Windows with MinGW-w64 and runs them under Wine, headless,
# in a Wine prefix of the build's own (build/windows/wineprefix). The Linux
# debug build's document exchange program is built too: the two builds read
# each other's documents. Then installs the Windows build into a temporary
# prefix and, against it, follows the component guide's Windows section (the
# guide's component as a .dll, its host run under Wine) and links a -static
# host through pkg-config.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64
cmake --preset debug >/dev/null
cmake --build --preset debug --target zucommon_document_exchange
cmake --preset windows >/dev/null
cmake --build --preset windows
ctest --preset windows -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install build/windows --prefix "$prefix" >/dev/null
# "wine", as the guide has it, runs a program in the build's Wine prefix.
mkdir "$work/bin"
wine_loader=$(sed -n 's/^ZU_WINE:FILEPATH=//p' build/windows/CMakeCache.txt)
cat >"$work/bin/wine" <<EOF
#!/bin/sh
exec "$PWD/cmake/run-under-wine.sh" "$wine_loader" "$PWD/build/windows/wineprefix" "\$@"
EOF
chmod +x "$work/bin/wine"

echo "--- the component guide's Windows section, followed as written"
PATH="$work/bin:$PATH" python3 scripts/follow-component-guide.py --windows docs/components.md \
    "$work/component-guide" "$prefix"

echo "--- a -static host that links the import library through pkg-config"
mkdir "$work/consumer-pkgconfig"
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" make --no-print-directory -C "$work/consumer-pkgconfig" \
    -f "$PWD/examples/consumer-pkgconfig/Makefile" CXX=x86_64-w64-mingw32-g++-posix LDFLAGS=-static
cp "$prefix/bin/ZuCommon_1_5.dll" "$work/consumer-pkgconfig/"
"$work/bin/wine" "$work/consumer-pkgconfig/zucommon_pkgconfig_consumer.exe"
