#include <gtest/gtest.h>

#include <optional>

#include "wombat/platform/crypto/tls_test_server.h"
#include "wombat/platform/http/http_client.h"
#include "wombat/platform/runloop/main_queue.h"

namespace wombat::http {
namespace {

using namespace std::chrono_literals;

// A server whose certificate no trusted authority signed must not get the request: the client
// fails in the TLS handshake and reports it as such, not as an answer or a lost connection.
TEST(HttpsVerificationTest, AServerWithAnUntrustedCertificateIsRefusedInTheHandshake) {
  runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
  test_support::SelfSignedCertificate certificate("IP:127.0.0.1");
  ASSERT_TRUE(certificate.valid());
  test_support::TlsTestServer server(certificate);
  ASSERT_NE(server.port(), 0);
  HttpClient client;

  HttpRequest request;
  request.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/v1/connect";
  std::optional<HttpResult> result;
  client.send(request, [&](HttpResult r) { result = std::move(r); });
  ASSERT_TRUE(scope.queue().runUntil([&] { return result.has_value(); }, 10s));

  const auto* error = std::get_if<HttpError>(&*result);
  ASSERT_TRUE(error) << "an unverified server must not answer";
  EXPECT_EQ(error->kind(), HttpError::Kind::tlsFailure) << error->what();
  ASSERT_TRUE(scope.queue().runUntil([&] { return server.failedHandshakes() >= 1; }, 10s));
  EXPECT_EQ(server.completedHandshakes(), 0);
}

}  // namespace
}  // namespace wombat::http
