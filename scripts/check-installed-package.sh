#!/usr/bin/env bash
# Installs a built tree into a temporary prefix, builds examples/installed_host against the
# installed package (CMake's find_package, then pkg-config) as a host project outside the tree
# would, and runs it against the stand-in of the messaging service.
# Usage: scripts/check-installed-package.sh [build dir, default build/test]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/wombat-install-XXXXXX")
service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null || true; fi
  rm -rf "$prefix"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
# The hosts link the whole sanitized library three times; lld does that in seconds where GNU ld
# takes a minute each. Any linker will do for what is checked.
host_ldflags=()
if command -v ld.lld >/dev/null; then host_ldflags=(-fuse-ld=lld); fi
host_src="$prefix/src/installed_host"
mkdir -p "$host_src"
cp examples/installed_host/CMakeLists.txt examples/installed_host/*.cpp "$host_src/"

cmake -S "$host_src" -B "$prefix/host-build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_EXE_LINKER_FLAGS="${host_ldflags[*]}" >/dev/null
cmake --build "$prefix/host-build" >/dev/null
echo "installed package: find_package(WombatSDK) build ok"

# The GTK host: the library's screens in a GTK application's window, from the installed headers.
gtk_src="$prefix/src/gtk_host"
mkdir -p "$gtk_src"
cp examples/gtk_host/CMakeLists.txt examples/gtk_host/gtk_host_main.cpp examples/gtk_host/host_window.* "$gtk_src/"
cmake -S "$gtk_src" -B "$prefix/gtk-host-build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_EXE_LINKER_FLAGS="${host_ldflags[*]}" >/dev/null
cmake --build "$prefix/gtk-host-build" >/dev/null
echo "installed package: the GTK host builds with find_package(WombatSDK)"

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
# shellcheck disable=SC2046
c++ -std=c++20 "${host_ldflags[@]}" -o "$prefix/installed_host_pc" "$host_src/installed_host_main.cpp" $(pkg-config --cflags --libs wombat)
echo "installed package: pkg-config build ok"

# The stand-in prints its addresses and keys, one "name value" line each (then the Info.plist that
# names them), and serves until killed.
coproc SERVICE { exec "$build/local_service" --operator-answer ""; }
service_pid=$SERVICE_PID
declare -A service
for _ in 1 2 3 4 5; do
  read -r name value <&"${SERVICE[0]}"
  service[$name]=$value
done
for host in "$prefix/host-build/installed_host" "$prefix/installed_host_pc"; do
  "$host" "${service[apiUrl]}" "${service[wssUrl]}" "${service[apiKey]}" installed-host-user "${service[userAuthKey]}"
done

# The README's quick start, built as a reader would build it and run against the same stand-in.
# shellcheck disable=SC2046
c++ -std=c++20 "${host_ldflags[@]}" -o "$prefix/quick_start" examples/quick_start/quick_start.cpp $(pkg-config --cflags --libs wombat)
mkdir -p "$prefix/quick_start_bundle/WombatSDK.bundle"
printf '<plist version="1.0"><dict><key>apiUrl</key><string>%s</string><key>wssUrl</key><string>%s</string></dict></plist>\n' \
  "${service[apiUrl]}" "${service[wssUrl]}" >"$prefix/quick_start_bundle/WombatSDK.bundle/Info.plist"
XDG_DATA_HOME="$prefix/data" "$prefix/quick_start" "$prefix/quick_start_bundle/WombatSDK.bundle" "${service[apiKey]}"
echo "installed package: quick start built and run"
