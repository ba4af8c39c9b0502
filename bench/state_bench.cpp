// Merging incoming messages one by one into a dialog that already holds many: each merge
// publishes the whole list again, as a new version of a persistent tree that shares all but one
// path with the list before, so its cost is a lookup and a few node copies at any size.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/dialog_sizes.h"
#include "bench/kept_heap_main.h"
#include "wombat/state/dialog_repository.h"
#include "wombat/state/messages_manager.h"

namespace {

using namespace wombat;

// Merges per second over all iterations, and the seconds per single merge.
void reportMerges(benchmark::State& state, int mergesPerIteration) {
  state.SetItemsProcessed(state.iterations() * mergesPerIteration);
  state.counters["per_merge"] = benchmark::Counter(
      mergesPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::shared_ptr<Message> incoming(int n, std::int64_t randomId = 0) {
  auto message = std::make_shared<Message>();
  message->id = std::to_string(1'000'000 + n);
  message->randomId = randomId;
  message->body = "Hello, this is message number " + std::to_string(n);
  message->type = randomId ? "reply_user" : "reply_admin";
  message->created = 1'700'000'000 + n;
  message->direction = "a2u";
  message->sentVia = "web";
  message->replyType = "text";
  message->from = JsonValue::object(JsonObject{{"id", JsonValue::string("42")}, {"type", JsonValue::string("admin")}});
  message->conversation = "d1";
  message->bodyJson = JsonValue::object(JsonObject{{"name", JsonValue::string("n")}});
  return message;
}

MessagePage history(int count) {
  MessagePage list;
  list.reserve(count);
  for (int i = 0; i < count; ++i) list.push_back(incoming(-count + i - 1));
  return list;
}

// 1,000 new messages merged one by one into a dialog of the given size that one screen observes.
void BM_MergeIncomingIntoLargeDialog(benchmark::State& state) {
  const int existing = static_cast<int>(state.range(0));
  const MessagePage page = history(existing);
  std::vector<std::shared_ptr<Message>> arriving;
  for (int i = 0; i < 1000; ++i) arriving.push_back(incoming(i));
  for (auto _ : state) {
    state.PauseTiming();
    auto repo = std::make_unique<MessagesRepository>("d1");
    repo->addPage(page);
    std::size_t seen = 0;
    auto observer = repo->messages().subscribe([&](const MessageList& list) { seen += list.size(); });
    state.ResumeTiming();
    for (const auto& message : arriving) repo->merge(message);
    state.PauseTiming();
    benchmark::DoNotOptimize(seen);
    observer.dispose();
    repo.reset();  // freeing the dialog is no part of a merge
    state.ResumeTiming();
  }
  reportMerges(state, 1000);
}
BENCHMARK(BM_MergeIncomingIntoLargeDialog)->Apply(benchsupport::longDialogSizes)->Unit(benchmark::kMillisecond);

// The echo of each of the user's own 1,000 messages replacing its local copy (matched by random
// id), in a dialog of the given size.
void BM_MergeEchoesIntoLargeDialog(benchmark::State& state) {
  const MessagePage page = history(static_cast<int>(state.range(0)));
  std::vector<std::shared_ptr<Message>> locals, echoes;
  for (int i = 0; i < 1000; ++i) {
    locals.push_back(incoming(i, 5'000 + i));
    echoes.push_back(incoming(2'000 + i, 5'000 + i));
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto repo = std::make_unique<MessagesRepository>("d1");
    repo->addPage(page);
    for (const auto& local : locals) repo->add(local);
    state.ResumeTiming();
    for (const auto& echo : echoes) repo->merge(echo);
    state.PauseTiming();
    repo.reset();  // freeing the dialog is no part of a merge
    state.ResumeTiming();
  }
  reportMerges(state, 1000);
}
BENCHMARK(BM_MergeEchoesIntoLargeDialog)->Apply(benchsupport::longDialogSizes)->Unit(benchmark::kMillisecond);

}  // namespace

// Each iteration builds and drops a dialog; its id index grows 100-fold in the dialog of 10.
int main(int argc, char** argv) { return wombat::benchsupport::runBenchmarksKeepingHeap(argc, argv); }
