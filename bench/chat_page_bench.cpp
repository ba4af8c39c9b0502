// The open chat page (page presenter, page diff and the headless engine's script sandbox) as the
// dialog's list changes: one new message into chats of growing length, and opening a long chat.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/chat_page_setup.h"
#include "wombat/platform/runloop/main_queue.h"

namespace {

using namespace wombat;
using benchsupport::ChatPage;

MessagePage history(std::size_t count) {
  MessagePage page;
  page.reserve(count);
  for (std::size_t i = 0; i < count; ++i) page.push_back(benchsupport::message("h" + std::to_string(i)));
  return page;
}

// One new operator message into an open chat of the given length: the repository publishes the
// list, the page presenter compares it with the page and the page runs the script.
void BM_NewMessageIntoOpenChat(benchmark::State& state) {
  runloop::ScopedMainQueue scope;
  ChatPage page;
  MessagesRepository repository("12");
  repository.addPage(history(static_cast<std::size_t>(state.range(0))));
  page.follow(repository);
  page.engine->clearScripts();
  std::size_t next = 0;
  for (auto _ : state) {
    repository.merge(benchsupport::message("n" + std::to_string(next++)));
    page.engine->clearScripts();
  }
  state.counters["shown"] = static_cast<double>(page.presenter->displayedMessages.size());
  page.subscription.dispose();
}
BENCHMARK(BM_NewMessageIntoOpenChat)->Arg(10)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// Opening the chat page on a chat of the given length: every message converted, compared and
// given to the page in batches its script engine takes. The memory figures are the peak resident
// growth of the opening beyond the messages, which are made before, and of it what the library
// keeps on the malloc heap once the page is open (the rest is the script engine's heap, which a
// real page keeps in WebKit's web process).
void BM_OpenChatPage(benchmark::State& state) {
  runloop::ScopedMainQueue scope;
  MessagesRepository repository("12");
  repository.addPage(history(static_cast<std::size_t>(state.range(0))));
  double growth = 0;
  double kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto page = std::make_unique<ChatPage>();
    // The engine runs every script but keeps no log of them: a log of a long chat's messages as
    // JSON text is the test engine's, not a page's.
    page->engine->setKeepsRecords(false);
    benchsupport::resetPeak();
    const long before = benchsupport::residentBytes();
    const std::size_t heapBefore = benchsupport::heapInUseBytes();
    state.ResumeTiming();
    page->follow(repository);
    state.PauseTiming();
    growth = std::max(growth, static_cast<double>(benchsupport::residentBytes("VmHWM:") - before));
    kept = std::max(kept, static_cast<double>(benchsupport::heapInUseBytes()) - static_cast<double>(heapBefore));
    if (page->presenter->displayedMessages.size() != static_cast<std::size_t>(state.range(0))) {
      state.SkipWithError("not every message reached the page");
    }
    page.reset();
    state.ResumeTiming();
  }
  state.counters["peak_growth_MB"] = growth / 1e6;
  state.counters["library_heap_MB"] = kept / 1e6;
}
BENCHMARK(BM_OpenChatPage)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
