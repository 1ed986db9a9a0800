#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: scripts/install-deps.sh [extra-package ...]
set -euo pipefail

packages=(cmake ninja-build g++ binutils pkg-config libgtest-dev libgmock-dev googletest
          nlohmann-json3-dev libbenchmark-dev "$@")

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Another package manager (unattended upgrades, a second build) may hold a
# lock: dpkg's, which apt waits for itself (DPkg::Lock::Timeout), or that of
# the package lists or the download folder, which it does not wait for. Such a
# run is tried again every 5 seconds, for up to ten minutes in all.
apt_get() {
    local errors waited=0
    errors=$(mktemp)
    until $sudo apt-get -o DPkg::Lock::Timeout=600 "$@" 2>"$errors"; do
        if ! grep -q "Could not get lock\|Unable to lock\|Unable to acquire" "$errors" || [ $waited -ge 600 ]; then
            cat "$errors" >&2
            rm -f "$errors"
            return 1
        fi
        [ $waited -eq 0 ] && echo "apt-get $1: waiting for another package manager's lock" >&2
        sleep 5
        waited=$((waited + 5))
    done
    cat "$errors" >&2
    rm -f "$errors"
}
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
