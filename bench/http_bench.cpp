// Requests per second through the library's request path (service, provider, plugins, HTTP
// client driven by the main queue's loop, envelope decoding) against the loopback stand-in,
// beside plain libcurl sending the same request to the same endpoint. Each benchmark also counts
// the CPU time of the calling (main) thread per request: the client's figure minus raw curl's is
// the library's own work, since curl runs on the main thread in both.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <time.h>

#include <memory>
#include <string>

#include "tools/local_service/local_service.h"
#include "wombat/api/user_service.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/http/http_client.h"
#include "wombat/platform/runloop/main_queue.h"

namespace {

using namespace wombat;

/// The stand-in, the property list pointing at it, and a main queue on the system clock.
struct Environment {
  Environment() {
    service.start();
    sdk.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string>");
    bundle::setLibraryBundleDirectory(sdk.directory());
  }
  runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
  local_service::LocalService service;
  bundle::TemporaryBundle sdk;
};

Environment& environment() {
  static Environment* env = new Environment();
  return *env;
}

double threadCpuMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

/// Reports the main thread's CPU time per request since `startMicroseconds`.
void reportMainThreadCpu(benchmark::State& state, double startMicroseconds) {
  if (state.iterations() == 0) return;
  state.counters["main_cpu_us"] = (threadCpuMicroseconds() - startMicroseconds) / static_cast<double>(state.iterations());
}

std::shared_ptr<NetworkSettings> settings() {
  return std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, "bench-token", "7", "u1");
}

void BM_PresenceThroughService(benchmark::State& state) {
  Environment& env = environment();
  UserService users(settings());
  const double cpuStart = threadCpuMicroseconds();
  for (auto _ : state) {
    bool done = false;
    bool ok = false;
    auto subscription = users.setPresence().subscribe(
        [&](const WBResult<WBResponse<JsonValue>>& result) { ok = result.succeed(); }, [&](std::exception_ptr) { done = true; },
        [&] { done = true; });
    env.scope.queue().runUntil([&] { return done; }, std::chrono::seconds(10));
    if (!ok) {
      state.SkipWithError("request failed");
      break;
    }
  }
  reportMainThreadCpu(state, cpuStart);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresenceThroughService)->UseRealTime();

// The same request through the HTTP client alone (no provider, plugins or decoding), to tell
// the transport's share from the rest.
void BM_PresenceThroughHttpClient(benchmark::State& state) {
  Environment& env = environment();
  http::HttpRequest request;
  request.method = http::HttpMethod::post;
  request.url = env.service.baseUrl() + "users/u1/setpresence?auth_token=bench-token&id_as_string=1";
  request.headers = {{"Content-Type", http::kFormContentType}};
  request.body = "presence=online";
  const double cpuStart = threadCpuMicroseconds();
  for (auto _ : state) {
    bool done = false;
    long status = 0;
    http::HttpClient::shared().send(request, [&](http::HttpResult result) {
      if (auto* response = std::get_if<http::HttpResponse>(&result)) status = response->statusCode;
      done = true;
    });
    env.scope.queue().runUntil([&] { return done; }, std::chrono::seconds(10));
    if (status != 200) {
      state.SkipWithError("request failed");
      break;
    }
  }
  reportMainThreadCpu(state, cpuStart);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresenceThroughHttpClient)->UseRealTime();

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

void BM_PresenceRawCurl(benchmark::State& state) {
  Environment& env = environment();
  const std::string url = env.service.baseUrl() + "users/u1/setpresence?auth_token=bench-token&id_as_string=1";
  const std::string body = "presence=online";
  CURL* easy = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
  headers = curl_slist_append(headers, "Expect:");
  std::string response;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &response);
  const double cpuStart = threadCpuMicroseconds();
  for (auto _ : state) {
    response.clear();
    long status = 0;
    if (curl_easy_perform(easy) != CURLE_OK || (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status), status != 200)) {
      state.SkipWithError("request failed");
      break;
    }
    benchmark::DoNotOptimize(response);
  }
  reportMainThreadCpu(state, cpuStart);
  state.SetItemsProcessed(state.iterations());
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
}
BENCHMARK(BM_PresenceRawCurl)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
