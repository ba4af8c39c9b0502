// The real web engine under the widget pages (WebKitGTK, needs a display: run-benchmarks.sh
// starts Xvfb for this program): evaluating addMessages scripts of one message each and one
// script of 1,000 messages, beside the time to build those scripts, and the time from a page
// load to its finish for the stand-in's chat page.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "tools/local_service/local_service.h"
#include "tools/local_service/widget_pages.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/web/script_builder.h"
#include "wombat/platform/web/webkit_web_engine.h"

namespace {

using namespace wombat;
using namespace std::chrono_literals;

// Counts the finished loads of the engine; lets every navigation through.
struct LoadCounter : web::WebEngineDelegate {
  void decidePolicy(const web::NavigationAction&, web::PolicyDecision decision) override {
    decision(web::NavigationPolicy::allow);
  }
  void didFinish() override { ++finished; }
  int finished = 0;
};

struct Environment {
  Environment() {
    service.start();
    engine = web::WebKitWebEngine::create(web::WebConfiguration{true, web::MediaTypes::audio});
    if (engine) engine->setDelegate(&counter);
  }
  runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
  local_service::LocalService service;
  LoadCounter counter;
  std::unique_ptr<web::WebKitWebEngine> engine;

  std::string chatPage() const {
    return service.widgetBaseUrl() + std::string(local_service::kWidgetPagesPath.substr(1));
  }
  bool load() {
    const int before = counter.finished;
    engine->load(web::LoadRequest{chatPage()});
    return scope.queue().runUntil([&] { return counter.finished > before; }, 30s);
  }
  // Waits until the page has run every script evaluated so far.
  bool settle() {
    bool done = false;
    engine->evaluateScript("0", [&](web::ScriptResult) { done = true; });
    return scope.queue().runUntil([&] { return done; }, 60s);
  }
};

Environment& environment() {
  static Environment* env = new Environment();
  return *env;
}

std::string messageJson(int i) {
  return R"({"id":")" + std::to_string(i) + R"(","status":"sent","body":"Message number )" + std::to_string(i) +
         R"( with \"quotes\"","direction":"in","created":1700000000})";
}

// The array of one message that a one-message script carries. Appended rather than "[" + text:
// GCC 12 misreports an overlap when it inlines copying a one-character literal into a string
// (GCC bug 105329).
std::string oneMessageJson(int i) { return std::string("[").append(messageJson(i)).append("]"); }

std::string messagesJson(int first, int count) {
  std::string json = "[";
  for (int i = first; i < first + count; ++i) {
    if (i > first) json += ',';
    json += messageJson(i);
  }
  return json + "]";
}

bool ready(benchmark::State& state) {
  if (environment().engine && environment().load()) return true;
  state.SkipWithError("no WebKitGTK engine: run under scripts/run-with-xvfb.sh");
  return false;
}

// The engine's first start: GTK, the web process and the first page, in one process.
void BM_StartEngineAndLoad(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!ready(state)) return;
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

BENCHMARK(BM_StartEngineAndLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_BuildOneMessageScripts(benchmark::State& state) {
  std::vector<std::string> bodies;
  for (int i = 0; i < 1000; ++i) bodies.push_back(oneMessageJson(i));
  for (auto _ : state) {
    for (const auto& body : bodies) {
      benchmark::DoNotOptimize(web::buildScript("window.webView.addMessages", {web::ScriptArgument::json(body)}));
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BuildOneMessageScripts)->Unit(benchmark::kMillisecond);

void BM_BuildThousandMessageScript(benchmark::State& state) {
  const std::string body = messagesJson(0, 1000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(web::buildScript("window.webView.addMessages", {web::ScriptArgument::json(body)}));
  }
}
BENCHMARK(BM_BuildThousandMessageScript)->Unit(benchmark::kMillisecond);

void BM_EvaluateOneMessageScripts(benchmark::State& state) {
  if (!ready(state)) return;
  auto& env = environment();
  int next = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i, ++next) {
      env.engine->evaluateScript(
          *web::buildScript("window.webView.addMessages", {web::ScriptArgument::json(oneMessageJson(next))}));
    }
    if (!env.settle()) state.SkipWithError("the page did not answer");
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_EvaluateOneMessageScripts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EvaluateThousandMessageScript(benchmark::State& state) {
  if (!ready(state)) return;
  auto& env = environment();
  int next = 0;
  for (auto _ : state) {
    env.engine->evaluateScript(
        *web::buildScript("window.webView.addMessages", {web::ScriptArgument::json(messagesJson(next, 1000))}));
    next += 1000;
    if (!env.settle()) state.SkipWithError("the page did not answer");
  }
}
BENCHMARK(BM_EvaluateThousandMessageScript)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadChatPageToFinish(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    if (!environment().load()) state.SkipWithError("the page did not finish");
  }
}
BENCHMARK(BM_LoadChatPageToFinish)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
