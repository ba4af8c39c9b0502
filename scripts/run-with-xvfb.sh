#!/usr/bin/env bash
# Runs a command on a private virtual X display (Xvfb), for the tests that drive a real
# WebKitGTK engine. Xvfb picks a free display number itself and is stopped when the command ends.
# WebKit's web-process sandbox cannot start as root in CI; the test run (never the library)
# switches it off.
set -euo pipefail

if ! command -v Xvfb >/dev/null; then
  echo "run-with-xvfb: Xvfb is missing (apt-get install xvfb)" >&2
  exit 1
fi

display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
cleanup() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -f "$display_file"
}
trap cleanup EXIT

for _ in $(seq 1 200); do
  [ -s "$display_file" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "run-with-xvfb: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -s "$display_file" ]; then
  echo "run-with-xvfb: no display after 10 s" >&2
  exit 1
fi

export DISPLAY=":$(head -n1 "$display_file")"
export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
export GDK_BACKEND=x11
# The leak reports that belong to WebKit and its libraries, unless the caller chose its own.
scripts_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$scripts_dir/lsan-webkit.supp}"
"$@"
