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

# Address-space randomisation now and then puts a mapping where Wine must
# place the shared user data page; Wine then exits with status 1 before the
# program starts (in about one run of the suite in ten). Without
# randomisation that cannot happen, so Wine runs without it where the
# machine lets a process turn it off.
launcher=""
if setarch "$(uname -m)" -R true 2>/dev/null; then
    launcher="setarch $(uname -m) -R"
fi

wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver=wineserver

if [ ! -e "$prefix/.initialised" ]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ ! -e "$prefix/.initialised" ]; then
            $launcher "$wine" wineboot -i >/dev/null 2>&1
            "$wineserver" -w
            touch "$prefix/.initialised"
        fi
    ) 9>"$prefix.lock"
fi

# The prefix's server stays up for a while between programs. Started by a
# program, it exits the moment the last program ends, and a program that
# starts just then loses its connection to it ("wine client error: recvmsg:
# Connection reset by peer"). Where a server already runs, this returns at
# once, with status 2.
#
# Wine's own processes (services.exe and the ones it starts) come up with the
# first program a server runs and keep that program's standard output and
# error open until the server exits, 30 s after the prefix's last program
# ends. A caller that reads the output through a pipe (CTest) would see the
# program end only then: in a test run, after the whole run, which on a
# loaded machine is later than the test's timeout. So the script that starts
# the server starts those processes too, through a program of its own whose
# descriptors lead nowhere; scripts that start meanwhile wait for it at the
# lock, which neither the server nor that program may keep.
(
    flock 9
    if "$wineserver" -p30 >/dev/null 2>&1 9>&-; then
        $launcher "$wine" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
    fi
) 9>"$prefix.lock"

if [ -n "$launcher" ]; then
    exec $launcher "$wine" "$@"
fi

# Where randomisation stays on, a start that failed that way is tried again:
# the program never ran, so nothing it printed is repeated. Only the channel
# that reports the failed mapping is let through, into a file that is read
# after the run.
export WINEDEBUG=-all,err+virtual
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
attempt=1
while :; do
    status=0
    "$wine" "$@" 2>"$errors" || status=$?
    if [ "$status" -ne 0 ] && [ "$attempt" -lt 5 ] &&
        grep -q "failed to map the shared user data" "$errors"; then
        attempt=$((attempt + 1))
        continue
    fi
    cat "$errors" >&2
    exit "$status"
done
