// A busy chat as a host gets it: the public entry point (`WombatSdk`) sets up, identifies the user
// and opens the chat, with the stand-in service in a process of its own (tools/local_service on
// 127.0.0.1, started here), which plays an operator writing 1,000 messages a second into the open
// dialog for 60 s. Each message goes the host's whole way: the socket, the dispatcher, the
// repositories, the chat screen's page presenter and the page engine, and the library marks the
// dialog read as messages arrive. Reports how many reached the page, the latency from when the
// stand-in was due to write each message to the page's script (p50, p99, max), how long the
// stand-in took to write them and how late it fell (a run whose writing outlasts its nominal time
// fails: its rate was not the one asked for), the mark-read requests the stand-in answered, and
// this process's resident memory with the chat open before the load and beside the messages the
// dialog keeps.
//
// The page engine is the headless one (every script runs in its script sandbox, nothing kept) or,
// with FACADE_LOAD_ENGINE=webkit under Xvfb (scripts/run-with-xvfb.sh), WebKitGTK, where a message
// counts as shown when the page has run the script that adds it. FACADE_LOAD_SECONDS and
// FACADE_LOAD_RATE change the length and the rate.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/chat_page_setup.h"
#include "tools/local_service/host_settings.h"
#include "tools/process/child_processes.h"
#include "tools/web_test_engine/recording_web_engine.h"
#include "wombat/button/wombat_button.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/web/webkit_web_engine.h"
#include "wombat/public/wombat_sdk.h"
#include "wombat/sdk/screen_factories.h"
#include "wombat/sdk/sdk_app.h"
#include "wombat/webscreens/flow/chat_screens_factory.h"

extern char** environ;

namespace {

using namespace wombat;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double setting(const char* name, double fallback) {
  const char* text = std::getenv(name);
  const double value = text ? std::atof(text) : 0.0;
  return value > 0 ? value : fallback;
}

bool onWebKit() {
  const char* engine = std::getenv("FACADE_LOAD_ENGINE");
  return engine && std::string(engine) == "webkit";
}

/// The stand-in program in a child process: started with a load for one host user, it prints its
/// URLs and the load's dialog, then one line per request, which a reader thread counts.
class StandInProcess {
 public:
  StandInProcess(const std::string& user, double rate, double seconds) {
    const auto program = std::filesystem::canonical("/proc/self/exe").parent_path() / "local_service";
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<std::string> arguments = {program.string(),       "--load-user",        user,
                                          "--load-rate",          std::to_string(rate), "--load-seconds",
                                          std::to_string(seconds)};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    output_ = pipeEnds[0];
    reader_ = std::thread([this] { read(); });
  }
  ~StandInProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    reader_.join();
    close(output_);
  }

  /// The value of a "name value" line of the start-up lines, once printed (waits up to 10 s).
  std::string value(const std::string& name) {
    const auto until = Clock::now() + 10s;
    while (Clock::now() < until) {
      {
        std::lock_guard lock(mutex_);
        if (auto found = values_.find(name); found != values_.end()) return found->second;
      }
      std::this_thread::sleep_for(5ms);
    }
    return "";
  }
  pid_t pid() const { return pid_; }
  /// How many answered requests' lines contain `text`.
  std::size_t requestsWith(const std::string& text) {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& line : requests_) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
  }

 private:
  void read() {
    std::string pending;
    char chunk[4096];
    for (ssize_t got; (got = ::read(output_, chunk, sizeof chunk)) > 0;) {
      pending.append(chunk, static_cast<std::size_t>(got));
      for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        std::lock_guard lock(mutex_);
        if (line.find(" -> ") != std::string::npos) {
          requests_.push_back(line);
        } else if (auto space = line.find(' '); space != std::string::npos) {
          values_[line.substr(0, space)] = line.substr(space + 1);
        }
      }
    }
  }

  pid_t pid_ = -1;
  int output_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::map<std::string, std::string> values_;
  std::vector<std::string> requests_;
};

/// When each load message first reached the page, by its number, with its latency from when it
/// was due; and when the stand-in wrote them.
struct Arrivals {
  explicit Arrivals(std::size_t total) : seen(total, false) { latencies.reserve(total); }

  /// Notes the load messages that a page script added ("load <n> <due µs> <written µs>" in their
  /// bodies).
  void noteScript(const std::string& script) {
    if (script.find("addMessages") == std::string::npos) return;
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
    static const std::string kMarker = "load ";
    for (auto at = script.find(kMarker); at != std::string::npos; at = script.find(kMarker, at + 1)) {
      char* end = nullptr;
      const unsigned long long number = std::strtoull(script.c_str() + at + kMarker.size(), &end, 10);
      if (end == script.c_str() + at + kMarker.size() || *end != ' ') continue;
      char* dueEnd = nullptr;
      const long long dueAt = std::strtoll(end + 1, &dueEnd, 10);
      const long long writtenAt = std::strtoll(dueEnd, nullptr, 10);
      if (number >= seen.size() || seen[number]) continue;
      seen[number] = true;
      latencies.push_back(static_cast<double>(now - dueAt) / 1e6);
      if (number == 0) firstDue = dueAt;
      lastWritten = std::max(lastWritten, writtenAt);
      mostLate = std::max(mostLate, writtenAt - dueAt);
    }
  }

  std::vector<bool> seen;
  std::vector<double> latencies;
  long long firstDue = 0;     // when the load began, µs on the steady clock
  long long lastWritten = 0;  // when the stand-in wrote its last message
  long long mostLate = 0;     // the most a message was written after it was due, µs
};

/// The page engine with an eye on the scripts that add messages: on the headless engine a script
/// has run when `evaluateScript` returns; on WebKit, when its completion comes.
class WatchedEngine final : public web::WebEngine {
 public:
  using Registry = std::vector<WatchedEngine*>;

  WatchedEngine(std::unique_ptr<web::WebEngine> engine, std::shared_ptr<Arrivals> arrivals,
                std::shared_ptr<Registry> registry)
      : engine_(std::move(engine)), arrivals_(std::move(arrivals)), registry_(std::move(registry)) {
    registry_->push_back(this);
  }
  ~WatchedEngine() override { std::erase(*registry_, this); }

  void setDelegate(web::WebEngineDelegate* delegate) override { engine_->setDelegate(delegate); }
  void load(const web::LoadRequest& request) override {
    engine_->load(request);
    ++requestedLoads;
  }
  void evaluateScript(const std::string& script, web::ScriptCompletion completion = {}) override {
    if (script.find("addMessages") == std::string::npos) return engine_->evaluateScript(script, std::move(completion));
    auto watched = std::make_shared<std::string>(script);
    auto arrivals = arrivals_;
    engine_->evaluateScript(script, [watched, arrivals, completion](web::ScriptResult result) {
      arrivals->noteScript(*watched);
      if (completion) completion(std::move(result));
    });
  }
  std::optional<std::string> url() const override { return engine_->url(); }
  void setViewportSize(int width, int height) override { engine_->setViewportSize(width, height); }
  void takeSnapshot(std::function<void(std::optional<web::PageSnapshot>)> completion) override {
    engine_->takeSnapshot(std::move(completion));
  }

  /// The headless engine underneath; none on WebKit.
  web::RecordingWebEngine* headless() const { return dynamic_cast<web::RecordingWebEngine*>(engine_.get()); }
  int requestedLoads = 0;
  int completedLoads = 0;

 private:
  std::unique_ptr<web::WebEngine> engine_;
  std::shared_ptr<Arrivals> arrivals_;
  std::shared_ptr<Registry> registry_;
};

void BM_BusyChatThroughTheFacade(benchmark::State& benchState) {
  const double rate = setting("FACADE_LOAD_RATE", 1000);
  const double seconds = setting("FACADE_LOAD_SECONDS", 60);
  const auto total = static_cast<std::size_t>(rate * seconds + 0.5);
  const std::string hostUser = "bench-user";

  StandInProcess standIn(hostUser, rate, seconds);
  const std::string apiUrl = standIn.value("apiUrl");
  const std::string dialogId = standIn.value("loadDialog");
  if (apiUrl.empty() || dialogId.empty()) {
    benchState.SkipWithError("the stand-in did not start");
    return;
  }
  bundle::TemporaryBundle library;
  bundle::TemporaryBundle data;
  library.writeInfoPlist(
      local_service::infoPlistEntries({apiUrl, standIn.value("wssUrl"), standIn.value("widgetUrl")}));
  WombatSdk::configure(WombatSdkPaths{library.directory(), std::nullopt, data.directory()});
  // WebKit's web and network processes, children of this program, write the pages' storage into
  // the data folder until they end: they end before it is removed, however the run ends.
  struct WebProcessesEnd {
    pid_t spared;
    ~WebProcessesEnd() {
      if (onWebKit()) wombat::tools::stopChildren(spared);
    }
  } webProcessesEnd{standIn.pid()};

  // The engines of the chat's pages; each removes itself when its page ends.
  auto arrivals = std::make_shared<Arrivals>(total);
  auto engines = std::make_shared<WatchedEngine::Registry>();
  const bool webkit = onWebKit();
  auto makeEngine = [arrivals, engines,
                     webkit](const web::WebConfiguration& configuration) -> std::unique_ptr<web::WebEngine> {
    std::unique_ptr<web::WebEngine> inner;
    if (webkit) {
      inner = web::WebKitWebEngine::create(configuration);
    } else {
      auto headless = std::make_unique<web::RecordingWebEngine>(configuration);
      headless->setKeepsRecords(false);
      inner = std::move(headless);
    }
    if (!inner) return nullptr;
    return std::make_unique<WatchedEngine>(std::move(inner), arrivals, engines);
  };
  // The runtime is made with the chat screens on these engines before the entry point installs
  // the real ones: everything else is the process's own wiring.
  ScreenFactories factories;
  factories.ui = std::make_shared<ChatScreensFactory>(nullptr, &DownloadService::shared(), makeEngine);
  installScreenFactories(factories);
  SdkApp& app = SdkApp::shared();
  WombatSdk& sdk = WombatSdk::shared();

  auto await = [&](const std::function<bool()>& done, std::chrono::seconds timeout) {
    return sdk.runUntil(done, std::chrono::duration_cast<std::chrono::milliseconds>(timeout));
  };
  int answered = 0;
  std::string failure;
  sdk.setup(
      "test-api-key", [&] { ++answered; }, [&](const std::string& why) { failure = why; });
  if (!await([&] { return answered == 1 || !failure.empty(); }, 15s) || !failure.empty()) {
    benchState.SkipWithError(("setup failed: " + failure).c_str());
    return;
  }
  sdk.auth(
      hostUser, "test-user-auth-key", [&] { ++answered; }, [&](const std::string& why) { failure = why; });
  if (!await([&] { return answered == 2 || !failure.empty(); }, 15s) || !failure.empty()) {
    benchState.SkipWithError(("auth failed: " + failure).c_str());
    return;
  }
  // The button loads the user's dialogs; the chat then opens on the newest chat dialog, the load's.
  auto hostView = std::make_shared<HostView>();
  sdk.showButton(hostView);
  auto listed = [&] {
    for (const auto& dialog : app.repositories().dialogs->dialogs().value().toVector()) {
      if (dialog.id == dialogId) return true;
    }
    return false;
  };
  if (!await(listed, 15s)) {
    benchState.SkipWithError("the load's dialog was not listed");
    return;
  }
  sdk.openChat();
  // The headless engine loads nothing by itself: each page the chat asks for is played as loaded.
  auto completeLoads = [engines] {
    for (auto* engine : *engines) {
      auto* headless = engine->headless();
      if (!headless) continue;
      while (engine->completedLoads < engine->requestedLoads) {
        ++engine->completedLoads;
        headless->completeLoad();
      }
    }
  };
  // The chat is open once it shows the load's dialog and has asked for its newest messages, which
  // starts the load.
  if (!await(
          [&] {
            completeLoads();
            return app.repositories().currentState->dialogId().value() == dialogId &&
                   standIn.requestsWith("/conversations/" + dialogId + "/parts");
          },
          30s)) {
    benchState.SkipWithError("the chat did not open on the load's dialog");
    return;
  }
  // Read once, right after the chat opens and before the loop runs again: the load's messages
  // reach the page only in the loop's turns, so at most the few the wait's last turns took in are
  // counted here, and shown_at_open says how many.
  const long residentOpen = benchsupport::residentBytes();
  const std::size_t heapOpen = benchsupport::heapInUseBytes();
  const auto shownAtOpen = arrivals->latencies.size();
  if (residentOpen == 0) {
    benchState.SkipWithError("the open chat's memory could not be read");
    return;
  }

  for (auto _ : benchState) {
    long residentPeak = residentOpen;
    const auto start = Clock::now();
    auto lastSample = start;
    // The load runs for its length; the run waits up to a minute more for the last messages.
    const auto deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)) + 60s;
    while (arrivals->latencies.size() < total && Clock::now() < deadline) {
      sdk.runFor(5ms);
      completeLoads();
      if (Clock::now() - lastSample > 1s) {
        residentPeak = std::max(residentPeak, benchsupport::residentBytes());
        lastSample = Clock::now();
      }
    }
    // What is still on its way to the service (the last mark-read) lands.
    sdk.runFor(500ms);
    const long residentEnd = benchsupport::residentBytes();
    residentPeak = std::max(residentPeak, residentEnd);
    const std::size_t heapEnd = benchsupport::heapInUseBytes();

    auto& latencies = arrivals->latencies;
    std::sort(latencies.begin(), latencies.end());
    auto percentile = [&](double p) {
      return latencies.empty()
                 ? 0.0
                 : latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(p * latencies.size()))];
    };
    const auto kept = app.repositories().messages->repository(dialogId)->messages().value().size();
    benchState.counters["sent"] = static_cast<double>(total);
    benchState.counters["shown"] = static_cast<double>(latencies.size());
    benchState.counters["p50_ms"] = percentile(0.5) * 1e3;
    benchState.counters["p99_ms"] = percentile(0.99) * 1e3;
    benchState.counters["max_ms"] = latencies.empty() ? 0.0 : latencies.back() * 1e3;
    // The stand-in's writing from the load's start to its last message, which was due 1/rate
    // before the nominal end.
    const double lasted = static_cast<double>(arrivals->lastWritten - arrivals->firstDue) / 1e6;
    benchState.counters["load_lasted_s"] = lasted;
    benchState.counters["standin_late_max_ms"] = static_cast<double>(arrivals->mostLate) / 1e3;
    benchState.counters["markread_requests"] = static_cast<double>(standIn.requestsWith("markread"));
    benchState.counters["dialog_size"] = static_cast<double>(kept);
    benchState.counters["shown_at_open"] = static_cast<double>(shownAtOpen);
    benchState.counters["rss_open_MB"] = static_cast<double>(residentOpen) / 1e6;
    benchState.counters["rss_peak_MB"] = static_cast<double>(residentPeak) / 1e6;
    benchState.counters["rss_end_MB"] = static_cast<double>(residentEnd) / 1e6;
    benchState.counters["heap_growth_MB"] = (static_cast<double>(heapEnd) - static_cast<double>(heapOpen)) / 1e6;
    benchState.counters["heap_per_kept_message_B"] =
        kept ? (static_cast<double>(heapEnd) - static_cast<double>(heapOpen)) / static_cast<double>(kept) : 0.0;
    if (latencies.size() < total) {
      // The error hides the counters: say what did arrive.
      std::fprintf(stderr, "shown %zu of %zu, p50 %.1f ms, p99 %.1f ms, dialog %zu, mark-read requests %zu\n",
                   latencies.size(), total, percentile(0.5) * 1e3, percentile(0.99) * 1e3, kept,
                   standIn.requestsWith("markread"));
      std::string missing;
      for (std::size_t n = 0, listed = 0; n < arrivals->seen.size() && listed < 20; ++n) {
        if (!arrivals->seen[n]) missing += (listed++ ? " " : "") + std::to_string(n);
      }
      std::fprintf(stderr, "the first missing: %s\n", missing.c_str());
      benchState.SkipWithError("not every message reached the page");
    } else if (lasted > seconds * 1.01 + 0.1) {
      std::fprintf(stderr, "the stand-in wrote the %zu messages in %.2f s, not %.0f s (at most %.1f ms late)\n", total,
                   lasted, seconds, static_cast<double>(arrivals->mostLate) / 1e3);
      benchState.SkipWithError("the stand-in fell behind its rate");
    }
  }
  sdk.closeChat();
  sdk.runFor(200ms);
}
BENCHMARK(BM_BusyChatThroughTheFacade)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
