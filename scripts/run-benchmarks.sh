#!/usr/bin/env bash
# Runs every benchmark program of a release build.
set -euo pipefail
dir=${1:-build/release}
for b in $(find "$dir" -maxdepth 1 -type f -name '*_bench' -perm -u+x | sort); do
  echo "== $(basename "$b")"
  if [ "$(basename "$b")" = web_bench ]; then
    # The real web engine needs a display.
    bash "$(dirname "$0")/run-with-xvfb.sh" "$b" --benchmark_min_time=0.2
  elif [ "$(basename "$b")" = gtk_display_bench ]; then
    # A real window on a private X server, at 1x and at 2x.
    bash "$(dirname "$0")/run-with-xvfb.sh" "$b"
    GDK_SCALE=2 bash "$(dirname "$0")/run-with-xvfb.sh" "$b"
  else
    "$b" --benchmark_min_time=0.2
  fi
done
