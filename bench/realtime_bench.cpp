// Frames per second from the stand-in service through the real-time socket, the frame decoding,
// the dispatcher and the state repositories into a dialog's message cell, for a small and a large
// dialog. Each frame carries a message of the dialog, so the dialog keeps its size.

#include <benchmark/benchmark.h>

#include <map>

#include "tools/local_service/local_service.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/storage/user_defaults.h"
#include "wombat/realtime/repository_realtime_state.h"
#include "wombat/realtime/rts_manager.h"
#include "wombat/realtime/rts_service.h"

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
  local_service::LocalService service;
  service.start();
  bundle::TemporaryBundle bundle;
  bundle.writeInfoPlist("<key>wssUrl</key><string>" + service.socketUrl() + "</string>");
  bundle::setLibraryBundleDirectory(bundle.directory());

  // A fresh state graph; the current-state repository's store lives in a folder of its own.
  bundle::TemporaryBundle store;
  storage::UserDefaults::setDirectory(store.directory() / "store");
  auto currentState = std::make_shared<CurrentStateRepository>(storage::UserDefaults::standard());
  auto popups = std::make_shared<PopupRepository>();
  auto dialogs = std::make_shared<DialogRepository>(currentState, popups);
  auto messages = std::make_shared<MessagesManager>();
  auto state = std::make_shared<RepositoryRealtimeState>(dialogs, messages, currentState, popups);

  Dialog dialog;
  dialog.id = "12";
  dialog.type = "chat";
  dialog.lastAdmin = std::make_shared<Admin>();
  dialog.partLast = *Message::decode(*JsonValue::parse(messageJson(0)));
  dialogs->appendNew({dialog});
  MessagePage initial;
  for (std::size_t i = 0; i < dialogSize; ++i) initial.push_back(*Message::decode(*JsonValue::parse(messageJson(i))));
  auto repository = messages->repository("12");
  repository->addPage(initial);
  std::size_t published = 0;
  auto observer = repository->messages().subscribe([&](const auto&) { ++published; });

  RtsService dispatcher(RtsServiceDependencies{state, nullptr, nullptr});
  CountingDispatcher counting(dispatcher);
  rx::EventStream<rx::Unit> never;
  RtsManager manager(never.asObservable(), never.asObservable(), rx::Observable<bool>::empty());
  auto socket = manager.startRts(NetworkSettings(NetworkSettings::ConnectionType::sdk, "t", "5", "9"),
                                 {Channel::conversationReply}, &counting);
  if (!socket || !scope.queue().runUntil([&] { return socket->isConnected(); }, std::chrono::seconds(10))) {
    benchState.SkipWithError("no connection to the stand-in");
    bundle::setLibraryBundleDirectory(std::nullopt);
    storage::UserDefaults::setDirectory({});
    return;
  }

  std::vector<std::string> frames;
  for (std::size_t i = 0; i < kBatch; ++i) {
    frames.push_back(local_service::socketFrame(static_cast<int64_t>(i + 1), "conversation_reply.5.9",
                                                messageJson(i % dialogSize), "t" + std::to_string(i + 1),
                                                std::to_string(1700000000 + i)));
  }

  for (auto _ : benchState) {
    const auto target = counting.handled + kBatch;
    service.sendSocketTexts(frames);
    if (!scope.queue().runUntil([&] { return counting.handled >= target; }, std::chrono::seconds(60))) {
      benchState.SkipWithError("frames did not arrive");
      break;
    }
  }
  benchState.SetItemsProcessed(static_cast<int64_t>(benchState.iterations() * kBatch));
  benchState.counters["dialog_size"] = static_cast<double>(repository->messages().value().size());
  benchState.counters["cell_updates"] = static_cast<double>(published);
  observer.dispose();
  manager.stopRtsAll();
  bundle::setLibraryBundleDirectory(std::nullopt);
  storage::UserDefaults::setDirectory({});
}
BENCHMARK(BM_FramesIntoDialog)->Arg(10)->Arg(1'000)->Arg(10'000)->Arg(30'000)->Arg(100'000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
