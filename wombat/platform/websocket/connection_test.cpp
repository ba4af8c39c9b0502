#include "wombat/platform/websocket/connection.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/websocket/websocket_url.h"

namespace wombat::websocket {
namespace {

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

// The text of the `i`th frame of a flood. Appended, as GCC 12 misreports an overlap in "x" + text
// (GCC bug 105329).
std::string floodFrame(int i) { return std::string("f").append(std::to_string(i)); }

/// A small scripted WebSocket server on 127.0.0.1. Text commands: "close:<code>" closes with
/// that code and reason "bye", "drop" drops the TCP connection, "ping:<x>" pings and reports the
/// pong as "pong-seen:<x>", "pong:<x>" sends an unsolicited pong, "binary:<x>" answers <x> as a
/// binary frame, "flood:<n>" sends the texts "f0" to "f<n-1>", "raw:<hex>" writes those bytes onto
/// TCP and then holds it open; anything else is echoed. With `stallHandshakes` it accepts TCP and
/// never answers.
class ScriptedServer {
 public:
  ScriptedServer() : acceptor_(context_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this] { acceptLoop(); });
  }
  ~ScriptedServer() {
    stopping_ = true;
    {
      // Wake the blocking accept with one last connection.
      net::io_context wake;
      tcp::socket socket(wake);
      beast::error_code ignored;
      socket.connect(acceptor_.local_endpoint(), ignored);
    }
    releaseStalled();
    thread_.join();
    std::vector<std::thread> connections;
    {
      std::lock_guard lock(mutex_);
      connections.swap(connections_);
    }
    for (auto& t : connections) t.join();
  }

  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
  std::string url(const std::string& target = "/") const { return "ws://127.0.0.1:" + std::to_string(port()) + target; }

  std::atomic<bool> stallHandshakes{false};

  std::vector<int> clientCloseCodes() {
    std::lock_guard lock(mutex_);
    return closeCodes_;
  }
  int acceptedSockets() {
    std::lock_guard lock(mutex_);
    return accepted_;
  }
  int endedConnections() {
    std::lock_guard lock(mutex_);
    return ended_;
  }
  void releaseStalled() {
    std::lock_guard lock(mutex_);
    released_ = true;
    stallCondition_.notify_all();
  }

 private:
  void acceptLoop() {
    while (!stopping_) {
      beast::error_code ec;
      tcp::socket socket(context_);
      acceptor_.accept(socket, ec);
      if (ec || stopping_) return;
      std::lock_guard lock(mutex_);
      ++accepted_;
      connections_.emplace_back([this, s = std::move(socket)]() mutable { serve(std::move(s)); });
    }
  }

  void serve(tcp::socket socket) {
    if (stallHandshakes) {
      std::unique_lock lock(mutex_);
      stallCondition_.wait(lock, [this] { return released_; });
      return;
    }
    beast::websocket::stream<tcp::socket> ws(std::move(socket));
    std::string pingPayload;
    ws.control_callback([&](beast::websocket::frame_type kind, beast::string_view payload) {
      if (kind == beast::websocket::frame_type::pong) pingPayload = "pong-seen:" + std::string(payload);
    });
    beast::error_code ec;
    ws.accept(ec);
    if (ec) return;
    for (;;) {
      beast::flat_buffer buffer;
      ws.read(buffer, ec);
      if (!pingPayload.empty()) {
        ws.text(true);
        ws.write(net::buffer(pingPayload), ec);
        pingPayload.clear();
      }
      if (ec) break;
      const auto text = beast::buffers_to_string(buffer.data());
      if (text.rfind("close:", 0) == 0) {
        const auto code = static_cast<std::uint16_t>(std::stoi(text.substr(6)));
        beast::websocket::close_reason reason(code);
        reason.reason = "bye";
        ws.close(reason, ec);
        // Drain until the client's answer ends the handshake.
        while (!ec) ws.read(buffer, ec);
        break;
      }
      if (text == "drop") {
        ws.next_layer().close(ec);
        break;
      }
      if (text.rfind("raw:", 0) == 0) return holdAfterRawBytes(ws.next_layer(), fromHex(text.substr(4)));
      if (text.rfind("ping:", 0) == 0) {
        ws.ping(beast::websocket::ping_data(text.substr(5)), ec);
        continue;
      }
      if (text.rfind("pong:", 0) == 0) {
        ws.pong(beast::websocket::ping_data(text.substr(5)), ec);
        continue;
      }
      if (text.rfind("flood:", 0) == 0) {
        const int count = std::stoi(text.substr(6));
        ws.text(true);
        for (int i = 0; i < count && !ec; ++i) ws.write(net::buffer(floodFrame(i)), ec);
        continue;
      }
      if (text.rfind("binary:", 0) == 0) {
        ws.binary(true);
        ws.write(net::buffer(text.substr(7)), ec);
        continue;
      }
      ws.text(true);
      ws.write(net::buffer(text), ec);
    }
    std::lock_guard lock(mutex_);
    if (ec == beast::websocket::error::closed) closeCodes_.push_back(ws.reason().code);
    ++ended_;
  }

  static std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
  }

  // Writes `bytes` onto the TCP stream as they are, then acts as a peer that has stopped talking
  // WebSocket but keeps TCP open: it reads what comes (recording the code of a close frame the
  // client sends), counts the connection as ended once the client has ended its side, and still
  // keeps its own side open until the server stops.
  void holdAfterRawBytes(tcp::socket& socket, const std::string& bytes) {
    beast::error_code ec;
    net::write(socket, net::buffer(bytes), ec);
    std::string received;
    std::array<char, 4096> chunk{};
    bool recorded = false;
    while (!ec) {
      const std::size_t n = socket.read_some(net::buffer(chunk), ec);
      received.append(chunk.data(), n);
      // A masked close frame: 0x88, a length under 126 with the mask bit, four mask bytes, the code.
      if (!recorded && received.size() >= 8 && static_cast<unsigned char>(received[0]) == 0x88) {
        const auto mask = [&](std::size_t i) { return static_cast<unsigned char>(received[2 + i % 4]); };
        const int code = ((static_cast<unsigned char>(received[6]) ^ mask(0)) << 8) |
                         (static_cast<unsigned char>(received[7]) ^ mask(1));
        std::lock_guard lock(mutex_);
        closeCodes_.push_back(code);
        recorded = true;
      }
    }
    std::unique_lock lock(mutex_);
    ++ended_;
    stallCondition_.wait(lock, [this] { return released_; });
  }

  net::io_context context_;
  tcp::acceptor acceptor_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable stallCondition_;
  bool released_ = false;
  std::vector<std::thread> connections_;
  std::vector<int> closeCodes_;
  int accepted_ = 0;
  int ended_ = 0;
};

/// A connection with its received events, on a fresh main queue over real time.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    connection = std::make_unique<Connection>(Request{server.url("/echo?auth_token=secret"), 5s});
    connection->addListener([this](const Event& e) { events.push_back(e); });
  }
  void TearDown() override { connection.reset(); }

  bool waitFor(const std::function<bool()>& done) { return scope.queue().runUntil(done, 10s); }
  bool waitForEvent(Event::Kind kind) {
    return waitFor([&] {
      for (const auto& e : events) {
        if (e.kind == kind) return true;
      }
      return false;
    });
  }
  int count(Event::Kind kind) const {
    int n = 0;
    for (const auto& e : events) n += e.kind == kind;
    return n;
  }
  const Event* last(Event::Kind kind) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->kind == kind) return &*it;
    }
    return nullptr;
  }

  runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
  ScriptedServer server;
  std::unique_ptr<Connection> connection;
  std::vector<Event> events;
};

TEST_F(ConnectionTest, ConnectsExchangesFramesAndClosesWithTheGivenCode) {
  connection->connect();
  EXPECT_TRUE(connection->isConnecting());
  ASSERT_TRUE(waitForEvent(Event::Kind::connected));
  EXPECT_TRUE(connection->isConnected());
  EXPECT_FALSE(connection->isConnecting());

  ASSERT_TRUE(connection->write("hello"));
  ASSERT_TRUE(connection->write("binary:\x01\x02"));
  ASSERT_TRUE(waitForEvent(Event::Kind::binary));
  ASSERT_EQ(count(Event::Kind::text), 1);
  EXPECT_EQ(last(Event::Kind::text)->data, "hello");
  EXPECT_EQ(last(Event::Kind::binary)->data, "\x01\x02");

  connection->disconnect(std::nullopt, 1000);
  ASSERT_TRUE(waitForEvent(Event::Kind::disconnected));
  EXPECT_EQ(last(Event::Kind::disconnected)->code, 1000) << last(Event::Kind::disconnected)->data;
  EXPECT_FALSE(connection->isConnected());
  ASSERT_TRUE(waitFor([&] { return server.endedConnections() == 1; }));
  EXPECT_EQ(server.clientCloseCodes(), std::vector<int>{1000});
}

TEST_F(ConnectionTest, AnswersPingsByItselfAndReportsPongs) {
  connection->connect();
  ASSERT_TRUE(waitForEvent(Event::Kind::connected));
  connection->write("pong:p2");
  connection->write("ping:p1");
  // The server notices the pong only while it reads a data frame, so keep poking until it has.
  int pokesSent = 0;
  const auto texts = [&](const std::string& text) {
    int n = 0;
    for (const auto& e : events) n += e.kind == Event::Kind::text && e.data == text;
    return n;
  };
  ASSERT_TRUE(waitFor([&] {
    if (texts("pong-seen:p1") == 1) return true;
    if (texts("poke") == pokesSent) {
      connection->write("poke");
      ++pokesSent;
    }
    return false;
  }));
  ASSERT_TRUE(waitForEvent(Event::Kind::pong));
  EXPECT_EQ(count(Event::Kind::pong), 1);
  EXPECT_EQ(last(Event::Kind::pong)->data, "p2");
}

TEST_F(ConnectionTest, ReportsTheServersCloseCodeAndReason) {
  connection->connect();
  ASSERT_TRUE(waitForEvent(Event::Kind::connected));
  connection->write("close:4001");
  ASSERT_TRUE(waitForEvent(Event::Kind::disconnected));
  EXPECT_EQ(last(Event::Kind::disconnected)->code, 4001);
  EXPECT_EQ(last(Event::Kind::disconnected)->data, "bye");
  EXPECT_FALSE(connection->isConnected());
}

TEST_F(ConnectionTest, ADroppedConnectionEndsAbnormally) {
  connection->connect();
  ASSERT_TRUE(waitForEvent(Event::Kind::connected));
  connection->write("drop");
  ASSERT_TRUE(waitForEvent(Event::Kind::disconnected));
  EXPECT_EQ(last(Event::Kind::disconnected)->code, kAbnormalClosure);
  EXPECT_FALSE(connection->isConnected());
  EXPECT_FALSE(connection->write("late"));
}

TEST_F(ConnectionTest, DisconnectWhenNotConnectedSendsNothing) {
  connection->disconnect(std::nullopt, 1000);
  connection->connect();
  ASSERT_TRUE(waitForEvent(Event::Kind::connected));
  connection->write("drop");
  ASSERT_TRUE(waitForEvent(Event::Kind::disconnected));
  connection->disconnect(std::nullopt, 1000);
  scope.queue().runFor(50ms);
  EXPECT_EQ(count(Event::Kind::disconnected), 1);
  EXPECT_TRUE(server.clientCloseCodes().empty());
}

TEST_F(ConnectionTest, ConnectIsIgnoredWhileAnAttemptIsUnderWayAndDisconnectCancelsIt) {
  server.stallHandshakes = true;
  connection->connect();
  connection->connect();
  ASSERT_TRUE(waitFor([&] { return server.acceptedSockets() == 1; }));
  EXPECT_TRUE(connection->isConnecting());

  connection->disconnect(std::nullopt, 1000);
  EXPECT_FALSE(connection->isConnecting());
  server.releaseStalled();
  scope.queue().runFor(50ms);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(server.acceptedSockets(), 1);
}

TEST_F(ConnectionTest, AHandshakeThatTakesTooLongTimesOut) {
  server.stallHandshakes = true;
  connection->setRequest(Request{server.url(), 100ms});
  connection->connect();
  ASSERT_TRUE(waitForEvent(Event::Kind::disconnected));
  EXPECT_EQ(last(Event::Kind::disconnected)->code, kAbnormalClosure);
  EXPECT_EQ(last(Event::Kind::disconnected)->data, "timed out");
  EXPECT_FALSE(connection->isConnecting());
}

TEST_F(ConnectionTest, ConnectReplacesAnOpenConnectionAndDropsItsEvents) {
  connection->connect();
  ASSERT_TRUE(waitForEvent(Event::Kind::connected));
  connection->write("hello");  // its echo may arrive after the replacement: it must be dropped
  connection->connect();
  ASSERT_TRUE(waitFor([&] { return count(Event::Kind::connected) == 2; }));
  ASSERT_TRUE(waitFor([&] { return server.endedConnections() == 1; }));
  connection->write("second");
  ASSERT_TRUE(waitFor([&] { return last(Event::Kind::text) && last(Event::Kind::text)->data == "second"; }));
  EXPECT_EQ(count(Event::Kind::disconnected), 0);
  EXPECT_EQ(count(Event::Kind::text), 1);
  EXPECT_TRUE(connection->isConnected());
}

TEST_F(ConnectionTest, FailedAttemptsEndWithADisconnect) {
  const struct {
    std::string url;
    const char* why;
  } cases[] = {
      {"error/conversation.5?auth_token=t", "no scheme or host"},
      {"http://127.0.0.1:1/", "not a WebSocket scheme"},
      {"ws://127.0.0.1:1/", "refused"},
      {"wss://127.0.0.1:" + std::to_string(server.port()) + "/", "TLS to a plain server"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    events.clear();
    connection->setRequest(Request{c.url, 5s});
    connection->connect();
    ASSERT_TRUE(waitForEvent(Event::Kind::disconnected));
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(events.front().code, kAbnormalClosure);
    EXPECT_FALSE(connection->isConnected());
    EXPECT_FALSE(connection->isConnecting());
  }
}

TEST_F(ConnectionTest, ListenersRunInOrderAndMayRemoveThemselves) {
  std::vector<std::string> calls;
  Connection::ListenerId second = 0;
  connection->addListener([&](const Event&) { calls.push_back("first"); });
  second = connection->addListener([&](const Event&) {
    calls.push_back("second");
    connection->removeListener(second);
  });
  connection->connect();
  ASSERT_TRUE(waitForEvent(Event::Kind::connected));
  connection->write("x");
  ASSERT_TRUE(waitForEvent(Event::Kind::text));
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "first"}));
}

// Before the reader had a bound, a stalled main queue let a flood grow memory without limit.
TEST_F(ConnectionTest, TheReaderWaitsForTheMainQueueAndLosesNothing) {
  Request request{server.url(), 5s};
  request.readLimits.frames = 4;
  connection->setRequest(request);
  connection->connect();
  ASSERT_TRUE(waitForEvent(Event::Kind::connected));
  constexpr int kFrames = 200;
  connection->write("flood:" + std::to_string(kFrames));
  // The main queue stands still while the reader runs ahead of it until it stops by itself.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!connection->isReadingPaused() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(connection->isReadingPaused());
  scope.queue().runPending();
  EXPECT_LE(count(Event::Kind::text), 4);

  ASSERT_TRUE(waitFor([&] { return count(Event::Kind::text) == kFrames; }));
  for (int i = 0; i < kFrames; ++i) EXPECT_EQ(events[1 + i].data, floodFrame(i));
  EXPECT_FALSE(connection->isReadingPaused());
  EXPECT_TRUE(connection->isConnected());
}

/// Liveness checks run on the main queue's clock, so these tests step time by hand.
class ConnectionKeepAliveTest : public ::testing::Test {
 protected:
  bool waitFor(const std::function<bool()>& done) { return scope.queue().runUntil(done, 10s); }
  int count(Event::Kind kind) const {
    int n = 0;
    for (const auto& e : events) n += e.kind == kind;
    return n;
  }

  runloop::ScopedMainQueue scope;
  runloop::ManualClock& clock = *scope.manualClock();
  ScriptedServer server;
  Connection connection{Request{server.url(), 5s}};
  std::vector<Event> events;
  Connection::ListenerId listener = connection.addListener([this](const Event& e) { events.push_back(e); });
};

TEST_F(ConnectionKeepAliveTest, AnAnsweringPeerIsPingedWhenQuietAndStaysConnected) {
  const KeepAlive keepAlive;
  connection.connect();
  ASSERT_TRUE(waitFor([&] { return connection.isConnected(); }));
  for (int round = 0; round < 3; ++round) {
    clock.advance(keepAlive.pingInterval);
    ASSERT_TRUE(waitFor([&] { return count(Event::Kind::pong) == round + 1; }));
  }
  clock.advance(keepAlive.idleTimeout - std::chrono::milliseconds(1));
  EXPECT_TRUE(connection.isConnected());
  EXPECT_EQ(count(Event::Kind::disconnected), 0);
}

TEST_F(ConnectionKeepAliveTest, WithoutChecksAQuietConnectionIsLeftAlone) {
  Request request{server.url(), 5s};
  request.keepAlive.reset();
  connection.setRequest(request);
  connection.connect();
  ASSERT_TRUE(waitFor([&] { return connection.isConnected(); }));
  clock.advance(std::chrono::hours(1));
  scope.queue().runPending();
  EXPECT_EQ(count(Event::Kind::pong), 0);
  EXPECT_TRUE(connection.isConnected());
}

// The peer closes or sends a frame that breaks the protocol, then keeps TCP open and says nothing
// more, even after the client has ended its side. The connection ends for the listeners with the
// code of the close (the peer's, or the one the client failed the connection with) long before the
// idle check could: the manual clock never moves. The client answers on the wire, lets the socket
// go after the close time-out, and connects again.
TEST_F(ConnectionKeepAliveTest, ACloseOrAProtocolErrorFromAPeerThatKeepsTcpOpenEndsAtOnce) {
  const struct {
    const char* name;
    const char* frame;   // the bytes the peer sends, in hex
    std::uint16_t code;  // reported to the listeners and sent in the client's close frame
  } cases[] = {
      {"close frame 1001", "880203e9", 1001},
      {"close frame 4000", "88020fa0", 4000},
      {"close frame with the reserved code 1005", "880203ed", 1002},
      {"reserved opcode 0x3", "8300", 1002},
      {"text frame with invalid UTF-8", "8102c328", 1007},
      {"a length of 2^63 bytes", "817f8000000000000000", 1009},
  };
  Request request{server.url(), 5s};
  request.closeTimeout = 50ms;
  connection.setRequest(request);
  connection.connect();
  ASSERT_TRUE(waitFor([&] { return connection.isConnected(); }));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto round = static_cast<int>(&c - cases) + 1;
    events.clear();
    ASSERT_TRUE(connection.write(std::string("raw:") + c.frame));
    ASSERT_TRUE(waitFor([&] { return count(Event::Kind::disconnected) == 1; }));
    EXPECT_EQ(events.back().code, c.code) << events.back().data;
    EXPECT_NE(events.back().data, "timed out");
    EXPECT_FALSE(connection.isConnected());
    ASSERT_TRUE(waitFor([&] { return server.endedConnections() == round; }));
    ASSERT_EQ(server.clientCloseCodes().size(), static_cast<std::size_t>(round));
    EXPECT_EQ(server.clientCloseCodes().back(), c.code);

    connection.connect();
    ASSERT_TRUE(waitFor([&] { return connection.isConnected(); }));
    EXPECT_EQ(server.acceptedSockets(), round + 1);
  }
}

TEST(WebSocketUrlTest, SplitsUrls) {
  const struct {
    const char* url;
    bool ok;
    bool secure;
    const char* host;
    const char* port;
    const char* target;
    const char* hostField;
  } cases[] = {
      {"ws://127.0.0.1:8080/a.b/c?x=1", true, false, "127.0.0.1", "8080", "/a.b/c?x=1", "127.0.0.1:8080"},
      {"wss://rts.example.com/c", true, true, "rts.example.com", "443", "/c", "rts.example.com"},
      {"WS://host?auth_token=t", true, false, "host", "80", "/?auth_token=t", "host"},
      {"ws://[::1]:9/x#frag", true, false, "::1", "9", "/x", "[::1]:9"},
      {"wss://host:443", true, true, "host", "443", "/", "host"},
      {"error/conversation.5", false, false, "", "", "", ""},
      {"https://host/", false, false, "", "", "", ""},
      {"ws://", false, false, "", "", "", ""},
      {"ws://user@host/", false, false, "", "", "", ""},
      {"ws://host:99999/", false, false, "", "", "", ""},
      {"ws://host:x/", false, false, "", "", "", ""},
      {"ws://:80/", false, false, "", "", "", ""},
      {"ws://host:0080/", true, false, "host", "80", "/", "host"},
      // What the handshake would write into its request line or Host header as it stands.
      {"WS://\xcb", false, false, "", "", "", ""},
      {"ws://evil\r\nX-Injected:1/", false, false, "", "", "", ""},
      {"ws://host/a b", false, false, "", "", "", ""},
      {"ws://host/\x7f", false, false, "", "", "", ""},
      {"ws://a:b:80/", false, false, "", "", "", ""},
      {"ws://a]b/", false, false, "", "", "", ""},
      {"ws://[host]/", false, false, "", "", "", ""},
      {"ws://[]/", false, false, "", "", "", ""},
      {"ws://[::1]x/", false, false, "", "", "", ""},
      {"ws://host:/", false, false, "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto parsed = parseWebSocketUrl(c.url);
    ASSERT_EQ(parsed.has_value(), c.ok);
    if (!parsed) continue;
    EXPECT_EQ(parsed->secure, c.secure);
    EXPECT_EQ(parsed->host, c.host);
    EXPECT_EQ(parsed->port, c.port);
    EXPECT_EQ(parsed->target, c.target);
    EXPECT_EQ(parsed->hostField(), c.hostField);
  }
}

}  // namespace
}  // namespace wombat::websocket
