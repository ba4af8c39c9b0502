#pragma once

// The dialog sizes the long-dialog benchmarks run at: the reference dialog of 10 messages up to
// one of 100,000.

#include <benchmark/benchmark.h>

namespace wombat::benchsupport {

inline void longDialogSizes(benchmark::internal::Benchmark* benchmark) {
  for (const int size : {10, 1'000, 10'000, 30'000, 100'000}) benchmark->Arg(size);
}

}  // namespace wombat::benchsupport
