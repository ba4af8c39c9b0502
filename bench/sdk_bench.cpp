// The library as a host sees it, against the loopback stand-in of the messaging service: the time
// from the first access of `Wombat::shared()` to the setup success handler, the time of a setup on
// a fresh facade, and the resident memory with a connected socket and 1,000 messages loaded into a
// dialog. The stand-in runs in this process, so its own memory is part of the resident figures.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "tools/local_service/local_service.h"
#include "wombat/api/reachability_service.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/reachability/reachability_source.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/storage/user_defaults.h"
#include "wombat/sdk/sdk_app.h"
#include "wombat/sdk/wombat.h"

namespace {

using namespace wombat;
using namespace std::chrono_literals;
using runloop::MainQueue;

constexpr std::size_t kMessages = 1000;

/// VmRSS of this process in KiB (0 when it cannot be read).
long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

/// A folder of the stage's. The stage lives for the process and is never destroyed; its folders
/// are, when the program exits.
bundle::TemporaryBundle& stageFolder(int which) {
  static bundle::TemporaryBundle folders[2];
  return folders[which];
}

/// The stand-in, the library bundle pointing at it and a store folder of the process's own;
/// made once, before the library is first touched.
struct Stage {
  Stage() {
    service.start();
    bundle.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string><key>wssUrl</key><string>" +
                          service.socketUrl() + "</string>");
    bundle::setLibraryBundleDirectory(bundle.directory());
    storage::UserDefaults::setDirectory(store.directory() / "defaults");
    residentBeforeLibrary = residentKiB();
  }
  local_service::LocalService service;
  bundle::TemporaryBundle& bundle = stageFolder(0);
  bundle::TemporaryBundle& store = stageFolder(1);
  long residentBeforeLibrary = 0;
  bool sharedSetUp = false;
};

Stage& stage() {
  static Stage* made = new Stage();
  return *made;
}

/// Runs `sdk`'s setup to its end; false when it failed or did not end.
bool setUp(Wombat& sdk) {
  bool done = false;
  bool failed = false;
  sdk.setup(
      stage().service.config().apiKey, [&] { done = true; },
      [&](const std::string&) {
        failed = true;
        done = true;
      });
  return MainQueue::shared().runUntil([&] { return done; }, 15s) && !failed;
}

void BM_FirstAccessToSetupSuccess(benchmark::State& state) {
  Stage& s = stage();
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    Wombat& sdk = Wombat::shared();
    if (!setUp(sdk)) {
      state.SkipWithError("setup failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    s.sharedSetUp = true;
  }
}
// The first access happens once per process.
BENCHMARK(BM_FirstAccessToSetupSuccess)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SetupOnAFreshFacade(benchmark::State& state) {
  stage();
  for (auto _ : state) {
    state.PauseTiming();
    auto repositories = SdkRepositories::make(storage::UserDefaults::standard());
    SdkApp::Environment runtime;
    runtime.repositories = repositories;
    auto app = std::make_unique<SdkApp>(std::move(runtime));
    ReachabilityService reachability(
        std::make_shared<reachability::ManualReachabilitySource>(reachability::NetworkState::reachableViaWiredOrWiFi));
    Wombat::Environment environment;
    environment.app = app.get();
    environment.reachability = &reachability;
    state.ResumeTiming();
    auto sdk = Wombat::make(std::move(environment));
    if (!setUp(*sdk)) {
      state.SkipWithError("setup failed");
      return;
    }
    state.PauseTiming();
    sdk.reset();
    app.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SetupOnAFreshFacade)->Unit(benchmark::kMillisecond);

void BM_ResidentWithSocketAnd1000Messages(benchmark::State& state) {
  Stage& s = stage();
  for (auto _ : state) {
    if (!s.sharedSetUp && !setUp(Wombat::shared())) {
      state.SkipWithError("setup failed");
      return;
    }
    auto settings = SdkApp::shared().networkSetting().value();
    if (!MainQueue::shared().runUntil([&] { return s.service.openSocketCount() > 0; }, 15s)) {
      state.SkipWithError("no socket");
      return;
    }
    const long withSocket = residentKiB();
    const std::string dialogId = s.service.world().addDialog(settings->userId, "Hello");
    for (std::size_t i = 0; i < kMessages; ++i) {
      s.service.world().addOperatorMessage(dialogId, "Message " + std::to_string(i) + " from the support team");
    }
    auto messages = MessagesManager::shared().repository(dialogId);
    if (!MainQueue::shared().runUntil([&] { return messages->messages().value().size() >= kMessages; }, 60s)) {
      state.SkipWithError("the messages did not arrive");
      return;
    }
    const long withMessages = residentKiB();
    state.counters["rss_before_library_KiB"] = static_cast<double>(s.residentBeforeLibrary);
    state.counters["rss_socket_KiB"] = static_cast<double>(withSocket);
    state.counters["rss_socket_1000_messages_KiB"] = static_cast<double>(withMessages);
    state.counters["messages"] = static_cast<double>(messages->messages().value().size());
  }
}
BENCHMARK(BM_ResidentWithSocketAnd1000Messages)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
