#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS, JOBS of them at a time:
# `make test` gives each a few seconds, `make fuzz` ten minutes. Every target keeps its corpus in
# <dir>/corpus/<target> between runs (new inputs go there, never into testdata/fuzz); an input that fails is written to <dir>/artifacts/<target>/
# (keep it as a regression case in the unit test of what failed).
set -euo pipefail
dir=${1:-build/fuzz}
seconds=${FUZZ_SECONDS:-5}
jobs=${JOBS:-$(nproc)}

targets=$(find wombat -name '*_fuzz.cpp' -printf '%f\n' | sed 's/\.cpp$//' | sort)
if [ -z "$targets" ]; then
  echo "no fuzz targets"
  exit 0
fi

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-O1" -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only" -DWOMBAT_FUZZ=ON -DWOMBAT_TESTS=OFF -DWOMBAT_BENCH=OFF -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$dir" -j "$jobs" --target fuzzers

# Runs one target, seeded from testdata/fuzz/<target> when that holds real files for it; prints its
# last status line (runs, coverage, features), or its log's end on failure.
fuzz_one() {
  local name=$1 log="$dir/$1.log"
  local corpora=("$dir/corpus/$name")
  [ -d "testdata/fuzz/$name" ] && corpora+=("testdata/fuzz/$name")
  mkdir -p "$dir/corpus/$name" "$dir/artifacts/$name"
  if "$dir/$name" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 \
      -artifact_prefix="$dir/artifacts/$name/" "${corpora[@]}" 2>"$log"; then
    echo "$name: $(grep -E '^#[0-9]+' "$log" | tail -n 1)"
  else
    { tail -n 60 "$log"; echo "fuzz target $name failed (log: $log)"; } >&2
    return 1
  fi
}
export -f fuzz_one
export dir seconds

echo "fuzzing each target for ${seconds}s, ${jobs} at a time"
echo "$targets" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$1"' _ {}
