// Frames per second from the stand-in service through the real-time socket, the frame decoding,
// the dispatcher and the state repositories into a dialog's message cell, for a small and a large
// dialog. In one row each frame carries a message the dialog holds, which replaces it, so the dialog
// keeps its size; in the other each frame carries a new message, so the dialog grows by a batch of
// frames and is set back to its size, untimed, before the next batch. The stand-in sends frames it
// compressed before the timing.

#include <benchmark/benchmark.h>

#include <map>

#include "bench/dialog_sizes.h"
#include "bench/realtime_dialog_setup.h"
#include "tools/local_service/local_service.h"
#include "wombat/platform/bundle/bundle.h"

namespace {

using namespace wombat;

/// Counts the frames the dispatcher has handled.
class CountingDispatcher : public RtsServiceProtocol {
 public:
  explicit CountingDispatcher(RtsService& service) : service_(service) {}
  void handleSocketText(const std::string& text) override {
    service_.handleSocketText(text);
    ++handled;
  }
  std::size_t handled = 0;

 private:
  RtsService& service_;
};

std::string messageJson(std::size_t index) {
  return R"({"id":"m)" + std::to_string(index) +
         R"(","random_id":0,"body":"<p>Hello, how can we help?</p>","type":"reply_admin","created":1700000000,)"
         R"("direction":"a2u","read":false,"sent_via":"web","reply_type":"text",)"
         R"("from":{"id":"17","type":"admin","name":"Ann","avatar":"https://cdn.example.com/a.png"},)"
         R"("conversation":"12"})";
}

constexpr std::size_t kBatch = 2000;
// How many batches of new messages the growing row sends: each needs frames of its own, made
// before the timing.
constexpr std::size_t kNewBatches = 50;

/// Sends batches of frames and times their arrival at the dispatcher. With `newMessages` each
/// batch carries messages the dialog does not have yet, and the dialog is given back its history
/// before each batch but the first, with the timing paused; otherwise each carries messages it holds.
void framesIntoDialog(benchmark::State& benchState, bool newMessages) {
  const auto dialogSize = static_cast<std::size_t>(benchState.range(0));

  runloop::ScopedMainQueue scope(std::make_shared<runloop::SystemClock>());
  // The frames are compressed once, before the timing, and written as they are: compressing
  // each on every sending took the stand-in's deflate, in this process, onto the cores the
  // library is measured on. Each is still compressed on its own, so the library inflates all.
  local_service::ServiceConfig config;
  config.socketServerNoContextTakeover = true;
  local_service::LocalService service(config);
  service.start();
  bundle::TemporaryBundle bundle;
  bundle.writeInfoPlist("<key>wssUrl</key><string>" + service.socketUrl() + "</string>");
  bundle::setLibraryBundleDirectory(bundle.directory());

  MessagePage initial;
  for (std::size_t i = 0; i < dialogSize; ++i) initial.push_back(*Message::decode(*JsonValue::parse(messageJson(i))));
  benchsupport::RealtimeDialog dialog(initial, initial.front());
  std::size_t published = 0;
  auto observer = dialog.repository->messages().subscribe([&](const auto&) { ++published; });

  CountingDispatcher counting(*dialog.dispatcher);
  if (!dialog.connect(scope.queue(), &counting)) {
    benchState.SkipWithError("no connection to the stand-in");
    bundle::setLibraryBundleDirectory(std::nullopt);
    return;
  }

  // Replacing: one batch of the dialog's messages, sent again and again. Growing: a batch for
  // every iteration, numbered on from the dialog's last message.
  std::vector<std::shared_ptr<const local_service::PreparedSocketTexts>> batches;
  for (std::size_t batch = 0; batch < (newMessages ? kNewBatches : 1); ++batch) {
    std::vector<std::string> frames;
    for (std::size_t i = 0; i < kBatch; ++i) {
      const std::size_t sequence = batch * kBatch + i;
      const std::size_t message = newMessages ? dialogSize + sequence : sequence % dialogSize;
      // Appended rather than `"t" + std::to_string(...)`, which GCC 12 warns of (-Wrestrict) falsely.
      std::string stamp = "t";
      stamp += std::to_string(sequence + 1);
      frames.push_back(local_service::socketFrame(static_cast<int64_t>(sequence + 1), "conversation_reply.5.9",
                                                  messageJson(message), stamp, std::to_string(1700000000 + sequence)));
    }
    batches.push_back(std::make_shared<const local_service::PreparedSocketTexts>(std::move(frames)));
  }

  std::size_t sent = 0;
  std::size_t timedUpdates = 0;
  for (auto _ : benchState) {
    if (newMessages && sent > 0) {
      benchState.PauseTiming();
      dialog.repository->clear();
      dialog.repository->addPage(initial);
      benchState.ResumeTiming();
    }
    const auto target = counting.handled + kBatch;
    const auto publishedBefore = published;
    service.sendPreparedSocketTexts(batches[sent++ % batches.size()]);
    if (!scope.queue().runUntil([&] { return counting.handled >= target; }, std::chrono::seconds(60))) {
      benchState.SkipWithError("frames did not arrive");
      break;
    }
    timedUpdates += published - publishedBefore;
  }
  if (service.preparedSocketWrites() == 0) benchState.SkipWithError("the stand-in compressed the frames as they went");
  benchState.SetItemsProcessed(static_cast<int64_t>(benchState.iterations() * kBatch));
  benchState.counters["dialog_size"] = static_cast<double>(dialog.repository->messages().value().size());
  benchState.counters["cell_updates"] = static_cast<double>(timedUpdates);
  observer.dispose();
  bundle::setLibraryBundleDirectory(std::nullopt);
}

void BM_FramesIntoDialog(benchmark::State& benchState) { framesIntoDialog(benchState, false); }
BENCHMARK(BM_FramesIntoDialog)->Apply(benchsupport::longDialogSizes)->UseRealTime()->Unit(benchmark::kMillisecond);

// Every frame a new message: each batch grows the dialog from its size by 2,000 (the dialog of 10
// to 2,010), and the next batch starts from its size again.
void BM_NewMessageFramesIntoDialog(benchmark::State& benchState) { framesIntoDialog(benchState, true); }
BENCHMARK(BM_NewMessageFramesIntoDialog)
    ->Apply(benchsupport::longDialogSizes)
    ->Iterations(kNewBatches)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
