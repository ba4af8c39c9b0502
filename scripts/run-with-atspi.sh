#!/usr/bin/env bash
# Runs a command with a private D-Bus session bus and the accessibility bus it activates
# (at-spi-bus-launcher, which starts the registry), so that its GTK windows and WebKit's web
# processes can be read over AT-SPI as a screen reader reads them. Run it inside
# scripts/run-with-xvfb.sh. The buses end with the command.
set -euo pipefail

launcher=/usr/libexec/at-spi-bus-launcher
if [ ! -x "$launcher" ] || ! command -v dbus-daemon >/dev/null; then
  echo "run-with-atspi: at-spi-bus-launcher or dbus-daemon is missing (apt-get install at-spi2-core dbus)" >&2
  exit 1
fi

# Both buses' sockets lie in a runtime folder of the run's own, in /tmp itself: a socket's path
# holds at most 107 bytes, and TMPDIR may lie deep in a build tree. The session bus hands the
# folder (as XDG_RUNTIME_DIR) to the accessibility bus's launcher it starts, which would otherwise
# make its socket in the user's own runtime or cache folder.
runtime=$(mktemp -d /tmp/wombat-atspi-XXXXXX)
chmod 700 "$runtime"
address_file=$runtime/address
XDG_RUNTIME_DIR=$runtime dbus-daemon --session --address="unix:path=$runtime/bus" --nofork --print-address=3 \
  3>"$address_file" 2>/dev/null &
bus_pid=$!
cleanup() {
  kill "$bus_pid" 2>/dev/null || true
  wait "$bus_pid" 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

for _ in $(seq 1 200); do
  [ -s "$address_file" ] && break
  sleep 0.05
done
if [ ! -s "$address_file" ]; then
  echo "run-with-atspi: the session bus did not start" >&2
  exit 1
fi
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$address_file")
export DBUS_SESSION_BUS_ADDRESS
unset NO_AT_BRIDGE AT_SPI_BUS_ADDRESS

# The session bus starts the accessibility bus's launcher (and it the registry) when first asked.
for _ in $(seq 1 200); do
  if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; then
    break
  fi
  sleep 0.05
done
"$@"
