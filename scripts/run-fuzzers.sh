#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS (a smoke run; run longer by hand).
set -euo pipefail
dir=${1:-build/fuzz}
seconds=${FUZZ_SECONDS:-5}
jobs=${JOBS:-$(nproc)}

if ! find wombat -name '*_fuzz.cpp' | grep -q .; then
  echo "no fuzz targets"
  exit 0
fi

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-O1" -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only" -DWOMBAT_FUZZ=ON -DWOMBAT_TESTS=OFF -DWOMBAT_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target fuzzers

for src in $(find wombat -name '*_fuzz.cpp' | sort); do
  name=$(basename "$src" .cpp)
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  echo "fuzzing $name for ${seconds}s"
  "$dir/$name" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 "$corpus" 2>"$dir/$name.log" \
    || { tail -n 60 "$dir/$name.log"; echo "fuzz target $name failed"; exit 1; }
done
