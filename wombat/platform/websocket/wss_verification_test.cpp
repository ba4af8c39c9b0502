#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "wombat/platform/crypto/tls_test_server.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/websocket/connection.h"

namespace wombat::websocket {
namespace {

using namespace std::chrono_literals;
using test_support::ScopedTrustStore;

// The socket checks the server's certificate and its name. The server counts the handshakes it
// completed, so a refused certificate is told apart from a server that was never reached; the
// trusted case shows the check is what refuses the others.
TEST(WssVerificationTest, OnlyATrustedCertificateForTheHostPassesTheHandshake) {
  const struct {
    const char* name;
    const char* certifiedFor;
    bool trusted;
    bool handshakeCompletes;
  } cases[] = {
      {"untrusted certificate", "IP:127.0.0.1", false, false},
      {"trusted certificate for another host", "DNS:rts.example.com", true, false},
      {"trusted certificate for this host", "IP:127.0.0.1", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
    test_support::SelfSignedCertificate certificate(c.certifiedFor);
    ASSERT_TRUE(certificate.valid());
    std::optional<ScopedTrustStore> trust;
    if (c.trusted) {
      trust.emplace(certificate);
      ASSERT_TRUE(trust->written());
    }
    test_support::TlsTestServer server(certificate);
    ASSERT_NE(server.port(), 0);

    std::vector<Event> events;
    Connection connection(Request{"wss://127.0.0.1:" + std::to_string(server.port()) + "/rts", 5s});
    connection.addListener([&](const Event& e) { events.push_back(e); });
    connection.connect();
    ASSERT_TRUE(scope.queue().runUntil([&] { return !events.empty(); }, 10s));
    // The test server speaks no WebSocket after TLS, so even the trusted case ends here.
    EXPECT_EQ(events.front().kind, Event::Kind::disconnected);
    EXPECT_FALSE(connection.isConnected());
    ASSERT_TRUE(
        scope.queue().runUntil([&] { return server.completedHandshakes() + server.failedHandshakes() >= 1; }, 10s));
    EXPECT_EQ(server.completedHandshakes(), c.handshakeCompletes ? 1 : 0);
  }
}

}  // namespace
}  // namespace wombat::websocket
