#!/usr/bin/env bash
# Runs the GTK host on GDK's Wayland backend under a private Wayland compositor (weston) and walks through the chat with the library's API (gtk_host --api-walk): the chat button shows,
# the chat opens, its live page loads, the chat closes. Wayland has no XTest, so input with real
# events stays with the X11 walk (check-gtk-host.sh). GLib criticals stop the program
# (G_DEBUG=fatal-criticals); a critical or warning of GLib, GDK or GTK on stderr fails the run.
# Usage: scripts/check-gtk-host-wayland.sh <gtk_host program>
set -euo pipefail
program=$1
if ! command -v weston >/dev/null; then
  echo "check-gtk-host-wayland: weston is missing (apt-get install weston)" >&2
  exit 1
fi
# Weston's headless backend has no seat, and GTK itself asks for the seat's keyboard when it opens
# a display (a critical without one); its X11 backend, on a private Xvfb, gives the compositor a
# seat with a keyboard and a pointer. The host itself sees only Wayland.
if [ -z "${WAYLAND_CHECK_ON_XVFB:-}" ]; then
  exec env WAYLAND_CHECK_ON_XVFB=1 bash "$(dirname "$0")/run-with-xvfb.sh" bash "$0" "$@"
fi

# The compositor's socket lives in a runtime folder of the run's own (Wayland wants it private),
# in /tmp itself: a socket's path holds at most 107 bytes, and TMPDIR may lie deep in a build tree.
runtime=$(mktemp -d /tmp/wombat-wayland-XXXXXX)
chmod 700 "$runtime"
socket=wayland-wombat
XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --socket="$socket" --idle-time=0 \
  --width=1024 --height=900 >"$runtime/weston.log" 2>&1 &
weston_pid=$!
cleanup() {
  kill "$weston_pid" 2>/dev/null || true
  wait "$weston_pid" 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

for _ in $(seq 1 200); do
  [ -S "$runtime/$socket" ] && break
  if ! kill -0 "$weston_pid" 2>/dev/null; then
    echo "check-gtk-host-wayland: weston did not start:" >&2
    cat "$runtime/weston.log" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -S "$runtime/$socket" ]; then
  echo "check-gtk-host-wayland: no Wayland socket after 10 s" >&2
  exit 1
fi

unset DISPLAY
export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket GDK_BACKEND=wayland
export G_DEBUG=fatal-criticals
# WebKit's web-process sandbox cannot start as root in CI; the test run (never the library)
# switches it off, as run-with-xvfb.sh does.
export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
scripts_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$scripts_dir/lsan-webkit.supp}"

status=0
"$program" --api-walk >"$runtime/stdout" 2>"$runtime/stderr" || status=$?
cat "$runtime/stdout"
cat "$runtime/stderr" >&2
if [ "$status" -ne 0 ]; then
  echo "check-gtk-host-wayland: the host exited with $status" >&2
  exit 1
fi
if ! grep -q "GDK's display: GdkWaylandDisplay" "$runtime/stdout"; then
  echo "check-gtk-host-wayland: the host did not run on GDK's Wayland backend" >&2
  exit 1
fi
if grep -E "(GLib|GLib-GObject|GLib-GIO|Gdk|Gtk|GdkPixbuf|Atk)-(CRITICAL|WARNING)" "$runtime/stderr" >/dev/null; then
  echo "check-gtk-host-wayland: GLib, GDK or GTK complained (above)" >&2
  exit 1
fi
