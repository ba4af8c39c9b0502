#pragma once

// A benchmark program's main that keeps the heap it freed. glibc hands freed memory back to the
// kernel as soon as the top of the heap is free (and unmaps large blocks at once), so a loop that
// builds and drops a dialog or a page each iteration would measure the page faults of getting it
// back more than the work. A host that keeps a chat open keeps its heap; so do these programs
// (WOMBAT_BENCH_TRIM=1 turns it off).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <string_view>

namespace wombat::benchsupport {

inline int runBenchmarksKeepingHeap(int argc, char** argv) {
  if (const char* trim = std::getenv("WOMBAT_BENCH_TRIM"); !trim || std::string_view(trim) != "1") {
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace wombat::benchsupport
