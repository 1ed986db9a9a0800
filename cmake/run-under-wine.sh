#!/bin/sh
# Runs a Windows console program under Wine in a private, headless prefix.
# Usage: run-under-wine.sh <wine loader> <prefix directory> <program> [argument ...]
# The prefix is made on first use; parallel first uses wait for the one that
# makes it, so no two Wine instances initialise the same prefix.
set -eu
wine=$1
prefix=$2
shift 2

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No installer for the .NET and HTML engines: console programs need neither.
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY

if [ ! -e "$prefix/.initialised" ]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ ! -e "$prefix/.initialised" ]; then
            "$wine" wineboot -i >/dev/null 2>&1
            wineserver="$(dirname "$wine")/wineserver"
            [ -x "$wineserver" ] || wineserver=wineserver
            WINEPREFIX="$prefix" "$wineserver" -w
            touch "$prefix/.initialised"
        fi
    ) 9>"$prefix.lock"
fi

exec "$wine" "$@"
