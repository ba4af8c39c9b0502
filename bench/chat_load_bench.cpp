// Load on an open chat: the stand-in service sends 1,000 new messages a second over the real-time
// socket; each goes through the frame decoding, the dispatcher and the repositories to the open
// chat page (page presenter, page diff and the headless engine's script sandbox). Reports how
// many reached the page, the latency from the frame's sending to the page's script, and the
// resident memory. The run lasts 60 s; CHAT_LOAD_SECONDS sets another length.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "bench/chat_page_setup.h"
#include "bench/realtime_dialog_setup.h"
#include "tools/local_service/local_service.h"

namespace {

using namespace wombat;
using Clock = std::chrono::steady_clock;

double loadSeconds() {
  const char* text = std::getenv("CHAT_LOAD_SECONDS");
  const double seconds = text ? std::atof(text) : 60.0;
  return seconds > 0 ? seconds : 60.0;
}

// The sequence numbers of the load's messages ("L<n>") in the page's addMessages calls so far.
void collectArrivals(web::RecordingWebEngine& engine, std::vector<std::size_t>& arrived) {
  static const std::string kMarker = R"("id":"L)";
  for (const auto& call : engine.calls()) {
    if (call.function != "addMessages" || call.arguments.empty()) continue;
    const std::string& text = call.arguments[0];
    for (auto at = text.find(kMarker); at != std::string::npos; at = text.find(kMarker, at + 1)) {
      arrived.push_back(std::strtoull(text.c_str() + at + kMarker.size(), nullptr, 10));
    }
  }
  engine.clearScripts();
}

void BM_ChatUnderLoad(benchmark::State& benchState) {
  constexpr double kRate = 1000;  // messages a second
  const double seconds = loadSeconds();

  runloop::ScopedMainQueue scope(std::make_shared<runloop::SystemClock>());
  local_service::LocalService service;
  service.start();
  benchsupport::ChatPage page;
  // The page's bundle with the socket's address added.
  page.library.writeInfoPlist("<key>widgetUrl</key><string>" + benchsupport::kWidgetBase +
                              "</string><key>wssUrl</key><string>" + service.socketUrl() + "</string>");

  MessagePage history;
  for (int i = 0; i < 20; ++i) history.push_back(benchsupport::message("h" + std::to_string(i)));
  benchsupport::RealtimeDialog dialog(history, history.front());
  page.follow(*dialog.repository);
  page.engine->clearScripts();
  auto finish = [&] { page.subscription.dispose(); };
  if (!dialog.connect(scope.queue())) {
    benchState.SkipWithError("no connection to the stand-in");
    finish();
    return;
  }

  for (auto _ : benchState) {
    const auto total = static_cast<std::size_t>(kRate * seconds);
    std::vector<Clock::time_point> sentAt(total);
    std::vector<double> latencies;
    latencies.reserve(total);
    std::vector<std::size_t> arrived;
    std::vector<bool> seen(total, false);
    const long residentBefore = benchsupport::residentBytes();
    long residentPeak = residentBefore;
    std::size_t sent = 0;
    auto take = [&] {
      arrived.clear();
      collectArrivals(*page.engine, arrived);
      const auto now = Clock::now();
      for (const auto sequence : arrived) {
        if (sequence >= total || seen[sequence]) continue;
        seen[sequence] = true;
        latencies.push_back(std::chrono::duration<double>(now - sentAt[sequence]).count());
      }
    };
    const auto start = Clock::now();
    auto lastSample = start;
    while (sent < total) {
      const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      const auto due = std::min(total, static_cast<std::size_t>(elapsed * kRate));
      if (due > sent) {
        std::vector<std::string> frames;
        const auto now = Clock::now();
        for (; sent < due; ++sent) {
          sentAt[sent] = now;
          frames.push_back(local_service::socketFrame(static_cast<std::int64_t>(sent + 1), "conversation_reply.5.9",
                                                      benchsupport::messageJson("L" + std::to_string(sent)),
                                                      "t" + std::to_string(sent + 1),
                                                      std::to_string(1700000000 + sent)));
        }
        service.sendSocketTexts(std::move(frames));
      }
      scope.queue().runFor(std::chrono::milliseconds(2));
      take();
      if (Clock::now() - lastSample > std::chrono::seconds(1)) {
        residentPeak = std::max(residentPeak, benchsupport::residentBytes());
        lastSample = Clock::now();
      }
    }
    // The last messages still on their way.
    scope.queue().runUntil(
        [&] {
          take();
          return latencies.size() >= total;
        },
        std::chrono::seconds(30));
    residentPeak = std::max(residentPeak, benchsupport::residentBytes());

    std::sort(latencies.begin(), latencies.end());
    auto percentile = [&](double p) {
      return latencies.empty()
                 ? 0.0
                 : latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(p * latencies.size()))];
    };
    benchState.counters["sent"] = static_cast<double>(total);
    benchState.counters["shown"] = static_cast<double>(latencies.size());
    benchState.counters["p50_ms"] = percentile(0.5) * 1e3;
    benchState.counters["p99_ms"] = percentile(0.99) * 1e3;
    benchState.counters["max_ms"] = latencies.empty() ? 0.0 : latencies.back() * 1e3;
    benchState.counters["rss_growth_MB"] = static_cast<double>(residentPeak - residentBefore) / 1e6;
    benchState.counters["dialog_size"] = static_cast<double>(dialog.repository->messages().value().size());
    if (latencies.size() < total) benchState.SkipWithError("not every message reached the page");
  }
  finish();
}
BENCHMARK(BM_ChatUnderLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
