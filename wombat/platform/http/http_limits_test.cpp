// Body caps and redirect rules of the HTTP client against the stand-in of the service, whose
// faults play the hostile server: huge bodies, a compression bomb, an endless chunked stream and
// redirects to another origin.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "tools/local_service/local_service.h"
#include "wombat/platform/http/http_client.h"
#include "wombat/platform/runloop/main_queue.h"

namespace wombat::http {
namespace {

using local_service::Fault;
using local_service::LocalService;
using namespace std::chrono_literals;

class HttpLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.start();
    other.start();
    std::string pattern = (std::filesystem::temp_directory_path() / "wombat-http-limits-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  HttpResult sendAndWait(HttpRequest request) {
    std::optional<HttpResult> result;
    client.send(std::move(request), [&](HttpResult r) { result = std::move(r); });
    EXPECT_TRUE(scope.queue().runUntil([&] { return result.has_value(); }, 20s));
    return result.value_or(HttpError(HttpError::Kind::other, "no result"));
  }

  static std::string outcome(const HttpResult& result) {
    if (const auto* error = std::get_if<HttpError>(&result)) return kindName(error->kind());
    return "status " + std::to_string(std::get<HttpResponse>(result).statusCode);
  }

  /// A POST that carries what an API call carries: a token in a header field and in the body.
  HttpRequest apiPost(const std::string& route) {
    HttpRequest request;
    request.method = HttpMethod::post;
    request.url = service.baseUrl() + route;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"X-Auth", "secret-token"}};
    request.body = "auth_token=secret-token&api_key=secret-key";
    return request;
  }

  runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
  LocalService service;
  LocalService other;  // another origin: the same host on another port
  HttpClient client;
  std::filesystem::path dir;
};

TEST_F(HttpLimitsTest, ApiAnswersPastTheCapFailWithTheirOwnError) {
  struct Case {
    const char* name;
    Fault fault;
    std::optional<std::uint64_t> cap;
    std::string expected;
  };
  const Case cases[] = {
      {"body of exactly the cap", Fault::withStatus(200, std::string(1000, 'a')), 1000, "status 200"},
      {"one byte past the cap", Fault::withStatus(200, std::string(1001, 'a')), 1000, "responseTooLarge"},
      {"huge body, default cap", Fault::withStatus(200, std::string(kMaxResponseBodyBytes + 1, 'a')), std::nullopt,
       "responseTooLarge"},
      {"gzip bomb: 64 MB from a few KB", Fault::gzipBomb(64u << 20), std::nullopt, "responseTooLarge"},
      {"endless chunked body", Fault::endlessChunked(), std::nullopt, "responseTooLarge"},
  };
  for (const auto& c : cases) {
    service.clearFaults();
    service.setFault("*", "**", c.fault);
    HttpRequest request = apiPost("users/u1/setpresence");
    request.maxBodyBytes = c.cap;
    EXPECT_EQ(outcome(sendAndWait(request)), c.expected) << c.name;
  }
  // The client is still sound afterwards.
  service.clearFaults();
  EXPECT_EQ(outcome(sendAndWait(apiPost("users/u1/setpresence"))), "status 200");
}

TEST_F(HttpLimitsTest, DownloadsStreamToTheirFileUnderTheirOwnCap) {
  service.setFault("*", "files/big", Fault::withStatus(200, std::string(kMaxResponseBodyBytes + 4096, 'f')));
  service.setFault("*", "files/endless", Fault::endlessChunked());
  HttpRequest request;
  request.url = service.baseUrl() + "files/big";
  request.downloadDestination = dir / "big.bin";
  // A download is not held to the cap of API answers...
  const HttpResult big = sendAndWait(request);
  ASSERT_EQ(outcome(big), "status 200");
  EXPECT_EQ(std::filesystem::file_size(dir / "big.bin"), kMaxResponseBodyBytes + 4096);
  EXPECT_TRUE(std::get<HttpResponse>(big).body.empty());

  // ...but to its own: an endless one stops there, and leaves no file behind.
  request.url = service.baseUrl() + "files/endless";
  request.downloadDestination = dir / "endless.bin";
  request.maxBodyBytes = 2u << 20;
  EXPECT_EQ(outcome(sendAndWait(request)), "responseTooLarge");
  EXPECT_FALSE(std::filesystem::exists(dir / "endless.bin"));
  // No partial file is left either: only the first download's file remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

TEST_F(HttpLimitsTest, ApiCallsFollowNoRedirectToAnotherOrigin) {
  service.setFault("POST", "users/u1/moved", Fault::redirect(307, other.baseUrl() + "users/u1/setpresence"));
  service.setFault("POST", "users/u1/renamed", Fault::redirect(307, service.baseUrl() + "users/u1/setpresence"));

  // Another origin: the redirect is the answer, and the other host sees nothing of the call.
  const HttpResult moved = sendAndWait(apiPost("users/u1/moved"));
  EXPECT_EQ(outcome(moved), "status 307");
  EXPECT_EQ(other.requestCount(), 0u);

  // The same origin: followed, with the method, body and header fields of the call.
  service.clearRequests();
  const HttpResult renamed = sendAndWait(apiPost("users/u1/renamed"));
  EXPECT_EQ(outcome(renamed), "status 200");
  const auto followed = service.requests("POST", "users/u1/setpresence");
  ASSERT_EQ(followed.size(), 1u);
  EXPECT_EQ(followed[0].body, "auth_token=secret-token&api_key=secret-key");
  EXPECT_EQ(followed[0].header("X-Auth"), "secret-token");
  EXPECT_EQ(std::get<HttpResponse>(renamed).url, service.baseUrl() + "users/u1/setpresence");
}

TEST_F(HttpLimitsTest, DownloadsFollowRedirectsWithoutCredentialsOffTheirOrigin) {
  other.setFault("GET", "files/f.png", Fault::withStatus(200, "picture"));
  service.setFault("GET", "files/f.png", Fault::redirect(302, other.baseUrl() + "files/f.png"));
  HttpRequest request;
  request.url = service.baseUrl() + "files/f.png?auth_token=secret-token";
  request.headers = {{"X-Auth", "secret-token"}};
  request.downloadDestination = dir / "f.png";
  const HttpResult result = sendAndWait(request);
  ASSERT_EQ(outcome(result), "status 200");
  std::ifstream in(dir / "f.png", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "picture");

  ASSERT_EQ(service.requestCount(), 1u);
  EXPECT_EQ(service.requests()[0].header("X-Auth"), "secret-token");
  const auto offOrigin = other.requests();
  ASSERT_EQ(offOrigin.size(), 1u);
  EXPECT_FALSE(offOrigin[0].header("X-Auth").has_value());
  EXPECT_EQ(offOrigin[0].target.find("secret"), std::string::npos);
}

TEST_F(HttpLimitsTest, RedirectLoopsEnd) {
  service.setFault("GET", "loop", Fault::redirect(302, service.baseUrl() + "loop"));
  HttpRequest request;
  request.url = service.baseUrl() + "loop";
  EXPECT_EQ(outcome(sendAndWait(request)), "other");
  EXPECT_EQ(service.requestCount(), 11u);
}

std::string outcomeOf(const HttpResult& result) {
  if (const auto* error = std::get_if<HttpError>(&result))
    return std::string(kindName(error->kind())) + " " + error->what();
  return "status " + std::to_string(std::get<HttpResponse>(result).statusCode);
}

// A download's time-out counts only silence: a slow transfer that keeps sending goes on past any
// fixed deadline, and one that stops sending ends a minute later. The stand-in holds the body back
// and the test lets it out piece by piece while it steps the queue's clock.
TEST(HttpIdleTimeoutTest, ADownloadEndsAfterAMinuteOfSilenceNotAfterAFixedDeadline) {
  runloop::ScopedMainQueue scope;  // manual clock
  LocalService service;
  service.start();
  const std::string body(64 * 1024, 'b');
  service.setRoute("GET", "files/*", [&](const local_service::RecordedRequest&) {
    local_service::Response response;
    response.body = body;
    response.contentType = "application/octet-stream";
    return response;
  });
  service.setFault("GET", "files/*", Fault::held(1000));
  char pattern[] = "/tmp/wombat-http-idle-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  struct RemoveDir {
    std::filesystem::path dir;
    ~RemoveDir() {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  } removeDir{dir};
  HttpClient client;
  auto& clock = *scope.manualClock();

  struct Transfer {
    std::uint64_t received = 0;
    std::optional<HttpResult> result;
  };
  auto start = [&](const std::string& name, Transfer& transfer) {
    HttpRequest request;
    request.url = service.baseUrl() + "files/" + name;
    request.downloadDestination = dir / name;
    request.timeout = 1ms;  // no deadline for the whole exchange once an idle time-out is set
    request.idleTimeout = 60s;
    request.onProgress = [&transfer](std::uint64_t received, std::optional<std::uint64_t>) {
      transfer.received = received;
    };
    client.send(std::move(request), [&transfer](HttpResult result) { transfer.result = std::move(result); });
    ASSERT_TRUE(scope.queue().runUntil([&] { return transfer.received >= 1000; }, 10s));
  };

  // Five minutes of a slow line: 4 KB every 50 s.
  Transfer slow;
  start("slow.bin", slow);
  for (int step = 0; step < 5; ++step) {
    clock.advance(50s);
    scope.queue().runPending();
    ASSERT_FALSE(slow.result) << "step " << step << ": " << (slow.result ? outcomeOf(*slow.result) : "");
    const auto before = slow.received;
    service.releaseHeldBodies(4096);
    ASSERT_TRUE(scope.queue().runUntil([&] { return slow.received > before; }, 10s));
  }
  service.releaseHeldBodies(SIZE_MAX);
  ASSERT_TRUE(scope.queue().runUntil([&] { return slow.result.has_value(); }, 10s));
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(*slow.result));
  EXPECT_EQ(std::filesystem::file_size(dir / "slow.bin"), body.size());

  // A line that goes silent: still running after 59 s, timed out at 60 s, no file left.
  Transfer stalled;
  start("stalled.bin", stalled);
  clock.advance(59s);
  scope.queue().runPending();
  EXPECT_FALSE(stalled.result);
  clock.advance(1s);
  ASSERT_TRUE(scope.queue().runUntil([&] { return stalled.result.has_value(); }, 10s));
  const auto* error = std::get_if<HttpError>(&*stalled.result);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), HttpError::Kind::timedOut);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace wombat::http
