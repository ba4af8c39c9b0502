// Frames per second from the stand-in service through the real-time socket, the frame decoding,
// the dispatcher and the state repositories into a dialog's message cell, for a small and a large
// dialog. Each frame carries a message of the dialog, so the dialog keeps its size. The stand-in
// sends frames it compressed before the timing.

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

void BM_FramesIntoDialog(benchmark::State& benchState) {
  const auto dialogSize = static_cast<std::size_t>(benchState.range(0));
  constexpr std::size_t kBatch = 2000;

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

  std::vector<std::string> frames;
  for (std::size_t i = 0; i < kBatch; ++i) {
    frames.push_back(local_service::socketFrame(static_cast<int64_t>(i + 1), "conversation_reply.5.9",
                                                messageJson(i % dialogSize), "t" + std::to_string(i + 1),
                                                std::to_string(1700000000 + i)));
  }

  const auto prepared = std::make_shared<const local_service::PreparedSocketTexts>(std::move(frames));

  for (auto _ : benchState) {
    const auto target = counting.handled + kBatch;
    service.sendPreparedSocketTexts(prepared);
    if (!scope.queue().runUntil([&] { return counting.handled >= target; }, std::chrono::seconds(60))) {
      benchState.SkipWithError("frames did not arrive");
      break;
    }
  }
  if (service.preparedSocketWrites() == 0) benchState.SkipWithError("the stand-in compressed the frames as they went");
  benchState.SetItemsProcessed(static_cast<int64_t>(benchState.iterations() * kBatch));
  benchState.counters["dialog_size"] = static_cast<double>(dialog.repository->messages().value().size());
  benchState.counters["cell_updates"] = static_cast<double>(published);
  observer.dispose();
  bundle::setLibraryBundleDirectory(std::nullopt);
}
BENCHMARK(BM_FramesIntoDialog)->Apply(benchsupport::longDialogSizes)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
