#!/usr/bin/env bash
# Interrupts the GTK host while its window is open (signed in, its user stored) and checks that it
# ends at once and leaves no scratch folder behind.
# Usage: scripts/check-gtk-host-interrupt.sh <gtk_host program>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/gtk-host-interrupt-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# The host runs on a private Xvfb with its own temporary folder; the inner script interrupts it
# once the window is open and its sign-in had time to store the user.
TMPDIR="$scratch" bash "$here/run-with-xvfb.sh" bash -c '
  program=$1; out=$2
  "$program" >"$out/host.log" 2>&1 &
  host=$!
  for _ in $(seq 1 300); do
    grep -q "the window is open" "$out/host.log" 2>/dev/null && break
    sleep 0.1
  done
  grep -q "the window is open" "$out/host.log" || { echo "check-gtk-host-interrupt: the window did not open" >&2; cat "$out/host.log" >&2; exit 1; }
  sleep 3
  kill -INT "$host"
  for _ in $(seq 1 200); do
    kill -0 "$host" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$host" 2>/dev/null; then
    echo "check-gtk-host-interrupt: the host did not end within 20 s of the interrupt" >&2
    kill -KILL "$host"
    exit 1
  fi
  wait "$host" || true
' check "$program" "$scratch"
left=$(find "$scratch" -maxdepth 1 -name 'gtk-host-[0-9]*' | head -n1)
if [ -n "$left" ]; then
  echo "check-gtk-host-interrupt: the interrupted host left $left" >&2
  exit 1
fi
echo "check-gtk-host-interrupt: the interrupted host ended and left nothing"
