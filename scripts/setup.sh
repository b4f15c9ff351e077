#!/usr/bin/env bash
# Installs the Debian packages Quillery needs (only those missing), then
# configures and builds the whole tree into build/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_type=${QUILLERY_BUILD_TYPE:-RelWithDebInfo}

mapfile -t wanted < <(grep -v -e '^#' -e '^[[:space:]]*$' "$top/deps/debian-packages.txt")
missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update
    # Packages such as openssh-server start their service when installed;
    # the tests start their own servers, and a service that cannot start (no
    # init, port taken) would fail the install. A policy-rc.d saying "not
    # now" is put in place for the install when the system has none.
    policy=/usr/sbin/policy-rc.d
    own_policy=false
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee "$policy" >/dev/null
        "${sudo_cmd[@]}" chmod 755 "$policy"
        own_policy=true
    fi
    status=0
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}" || status=$?
    if $own_policy; then
        "${sudo_cmd[@]}" rm -f "$policy"
    fi
    [ "$status" -eq 0 ] || exit "$status"
fi

servers="$top/build/test-servers"
mapfile -t unpacked < <(grep -v -e '^#' -e '^[[:space:]]*$' "$top/deps/debian-extract.txt")
for pkg in "${unpacked[@]}"; do
    if [ ! -e "$servers/.$pkg" ]; then
        echo "Unpacking for tests: $pkg"
        download=$(mktemp -d)
        chmod 755 "$download"
        (cd "$download" && apt-get download "$pkg")
        mkdir -p "$servers"
        dpkg-deb -x "$download"/"$pkg"_*.deb "$servers"
        rm -rf "$download"
        touch "$servers/.$pkg"
    fi
done

cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type"
cmake --build "$top/build" --parallel "$(nproc)"
