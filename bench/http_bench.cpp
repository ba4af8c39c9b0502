// Requests per second through the library's request path (service, provider, plugins, HTTP
// client driven by the main queue's loop, envelope decoding) against the loopback stand-in,
// beside plain libcurl sending the same request to the same endpoint. Each benchmark also counts
// the CPU time of the calling (main) thread per request: the client's figure minus raw curl's is
// the library's own work, since curl runs on the main thread in both.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <time.h>

#include <chrono>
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

/// The folder of the shared environment's property list. The environment lives for the process and
/// is never destroyed; this folder is, when the program exits.
bundle::TemporaryBundle& sdkFolder() {
  static bundle::TemporaryBundle folder;
  return folder;
}

/// The stand-in, the property list pointing at it, and a main queue on the system clock.
struct Environment {
  Environment() {
    service.start();
    sdk.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string>");
    bundle::setLibraryBundleDirectory(sdk.directory());
  }
  runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
  local_service::LocalService service;
  bundle::TemporaryBundle& sdk = sdkFolder();
};

/// The shared environment, its stand-in's record of requests emptied: the stand-in keeps every
/// request it saw, and no benchmark should pay for the records of the one before.
Environment& environment() {
  static Environment* env = new Environment();
  env->service.clearRequests();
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
  state.counters["main_cpu_us"] =
      (threadCpuMicroseconds() - startMicroseconds) / static_cast<double>(state.iterations());
}

/// The presence request's URL at the stand-in, as the service builds it.
std::string presenceUrl(const Environment& env) {
  return env.service.baseUrl() + "users/u1/setpresence?auth_token=bench-token&id_as_string=1";
}

std::shared_ptr<NetworkSettings> settings() {
  return std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, "bench-token", "7", "u1");
}

/// Sends one presence request through the service and runs the queue until it ends.
bool presenceThroughService(Environment& env, UserService& users) {
  bool done = false;
  bool ok = false;
  auto subscription =
      users.setPresence().subscribe([&](const WBResult<WBResponse<JsonValue>>& result) { ok = result.succeed(); },
                                    [&](std::exception_ptr) { done = true; }, [&] { done = true; });
  env.scope.queue().runUntil([&] { return done; }, std::chrono::seconds(10));
  return ok;
}

void BM_PresenceThroughService(benchmark::State& state) {
  Environment& env = environment();
  UserService users(settings());
  const double cpuStart = threadCpuMicroseconds();
  for (auto _ : state) {
    if (!presenceThroughService(env, users)) {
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
  request.url = presenceUrl(env);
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

/// The same request as plain blocking libcurl sends it: one easy handle, reused.
class RawCurlRequest {
 public:
  explicit RawCurlRequest(const Environment& env) : url_(presenceUrl(env)) {
    headers_ = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
    headers_ = curl_slist_append(headers_, "Expect:");
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body_.c_str());
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body_.size()));
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &response_);
  }
  ~RawCurlRequest() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(easy_);
  }
  RawCurlRequest(const RawCurlRequest&) = delete;
  RawCurlRequest& operator=(const RawCurlRequest&) = delete;

  /// Sends the request and waits for its answer; true for a 200.
  bool perform() {
    response_.clear();
    long status = 0;
    if (curl_easy_perform(easy_) != CURLE_OK) return false;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    benchmark::DoNotOptimize(response_);
    return status == 200;
  }

 private:
  const std::string url_;
  const std::string body_ = "presence=online";
  CURL* easy_ = curl_easy_init();
  curl_slist* headers_ = nullptr;
  std::string response_;
};

void BM_PresenceRawCurl(benchmark::State& state) {
  RawCurlRequest raw(environment());
  const double cpuStart = threadCpuMicroseconds();
  for (auto _ : state) {
    if (!raw.perform()) {
      state.SkipWithError("request failed");
      break;
    }
  }
  reportMainThreadCpu(state, cpuStart);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresenceRawCurl)->UseRealTime();

// The service and raw libcurl in turns, one request each per iteration, so that both see the
// same machine: the ratio of the two is the figure to read on a shared machine, where separate
// runs drift by more than the difference.
void BM_PresenceServiceAgainstRawCurlInTurns(benchmark::State& state) {
  Environment& env = environment();
  UserService users(settings());
  RawCurlRequest raw(env);
  double serviceSeconds = 0;
  double rawSeconds = 0;
  double serviceCpu = 0;
  double rawCpu = 0;
  for (auto _ : state) {
    auto started = std::chrono::steady_clock::now();
    double cpu = threadCpuMicroseconds();
    const bool serviceOk = presenceThroughService(env, users);
    auto ended = std::chrono::steady_clock::now();
    double cpuEnded = threadCpuMicroseconds();
    serviceSeconds += std::chrono::duration<double>(ended - started).count();
    serviceCpu += cpuEnded - cpu;
    started = ended;
    cpu = cpuEnded;
    const bool rawOk = raw.perform();
    rawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    rawCpu += threadCpuMicroseconds() - cpu;
    if (!serviceOk || !rawOk) {
      state.SkipWithError("request failed");
      break;
    }
  }
  if (state.iterations() == 0) return;
  const auto n = static_cast<double>(state.iterations());
  state.counters["service_us"] = serviceSeconds / n * 1e6;
  state.counters["raw_us"] = rawSeconds / n * 1e6;
  state.counters["ratio"] = serviceSeconds / rawSeconds;
  state.counters["own_cpu_us"] = (serviceCpu - rawCpu) / n;
}
BENCHMARK(BM_PresenceServiceAgainstRawCurlInTurns)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
