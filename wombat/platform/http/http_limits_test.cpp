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
  EXPECT_FALSE(std::filesystem::exists(dir / "endless.bin.part"));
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

}  // namespace
}  // namespace wombat::http
