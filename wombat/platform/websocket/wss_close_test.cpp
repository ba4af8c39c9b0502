#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "wombat/platform/crypto/tls_test_server.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/websocket/connection.h"

namespace wombat::websocket {
namespace {

namespace beast = boost::beast;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

/// A wss server on 127.0.0.1 for one connection that breaks the protocol: after the TLS and
/// WebSocket handshakes it writes `frame` inside TLS as it is, then reads whatever comes and never
/// answers the client's TLS shutdown nor ends TCP until it is destroyed.
class BrokenWssServer {
 public:
  BrokenWssServer(const test_support::SelfSignedCertificate& certificate, std::string frame)
      : tls_(ssl::context::tls_server),
        acceptor_(context_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)),
        frame_(std::move(frame)) {
    SSL_CTX_use_certificate(tls_.native_handle(), certificate.certificate());
    SSL_CTX_use_PrivateKey(tls_.native_handle(), certificate.key());
    thread_ = std::thread([this] { serve(); });
  }
  ~BrokenWssServer() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
      condition_.notify_all();
    }
    // Wakes an accept still waiting, should the client never have come.
    net::io_context wake;
    tcp::socket socket(wake);
    beast::error_code ignored;
    socket.connect(acceptor_.local_endpoint(), ignored);
    thread_.join();
  }

  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
  /// Whether the client's end of the connection (its close notification or its end of TCP) came.
  bool clientEnded() {
    std::lock_guard lock(mutex_);
    return clientEnded_;
  }

 private:
  void serve() {
    beast::error_code ec;
    tcp::socket socket(context_);
    acceptor_.accept(socket, ec);
    if (ec) return;
    beast::websocket::stream<ssl::stream<tcp::socket>> ws(std::move(socket), tls_);
    ws.next_layer().handshake(ssl::stream_base::server, ec);
    if (!ec) ws.accept(ec);
    if (!ec) net::write(ws.next_layer(), net::buffer(frame_), ec);
    std::vector<char> chunk(4096);
    while (!ec) ws.next_layer().read_some(net::buffer(chunk), ec);
    std::unique_lock lock(mutex_);
    clientEnded_ = true;
    condition_.wait(lock, [this] { return released_; });
  }

  net::io_context context_;
  ssl::context tls_;
  tcp::acceptor acceptor_;
  const std::string frame_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable condition_;
  bool released_ = false;
  bool clientEnded_ = false;
};

// Over TLS the end of a connection also waits for the server's TLS shutdown, which a broken
// server never sends. The connection still ends with the protocol error's code, without the idle
// check (the manual clock never moves).
TEST(WssCloseTest, AProtocolErrorFromAServerThatKeepsTlsOpenEndsAtOnce) {
  runloop::ScopedMainQueue scope;
  test_support::SelfSignedCertificate certificate("IP:127.0.0.1");
  ASSERT_TRUE(certificate.valid());
  test_support::ScopedTrustStore trust(certificate);
  ASSERT_TRUE(trust.written());
  BrokenWssServer server(certificate, std::string("\x83\x00", 2));

  std::vector<Event> events;
  Request request{"wss://127.0.0.1:" + std::to_string(server.port()) + "/rts", 5s};
  request.closeTimeout = 50ms;
  Connection connection(request);
  connection.addListener([&](const Event& e) { events.push_back(e); });
  connection.connect();
  const auto ended = [&] { return !events.empty() && events.back().kind == Event::Kind::disconnected; };
  ASSERT_TRUE(scope.queue().runUntil(ended, 10s));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, Event::Kind::connected);
  EXPECT_EQ(events[1].code, 1002) << events[1].data;
  EXPECT_TRUE(scope.queue().runUntil([&] { return server.clientEnded(); }, 10s));
  EXPECT_FALSE(connection.isConnected());
}

}  // namespace
}  // namespace wombat::websocket
