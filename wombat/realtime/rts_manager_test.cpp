#include "wombat/realtime/rts_manager.h"

#include <gtest/gtest.h>

#include <thread>

#include "tools/local_service/tcp_forwarder.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/realtime/realtime_test_support.h"

namespace wombat {
namespace {

using local_service::HandshakeFault;
using realtime_testing::kRuntimeChannels;
using realtime_testing::RecordingReceiver;
using realtime_testing::StandInWithSocketUrl;

// The "5" is fixed, so calls with different tokens or users still reach the same socket. It and
// the user id end each channel name, as in "conversation_reply.5.9".
NetworkSettings sdkSettings(std::string token = "t", std::string userId = "9") {
  return NetworkSettings(NetworkSettings::ConnectionType::sdk, std::move(token), "5", std::move(userId));
}

/// A manager on the stand-in, driven by hand-fed application-state and network streams.
class RtsManagerTest : public ::testing::Test {
 protected:
  bool waitFor(const std::function<bool()>& done) { return env.waitFor(done); }
  std::size_t handshakeCount() { return env.service.handshakes().size(); }
  // Refused attempts are left out, so this can be lower than `handshakeCount`.
  std::size_t acceptedHandshakes() {
    std::size_t n = 0;
    for (const auto& h : env.service.handshakes()) n += !h.refused;
    return n;
  }
  bool waitForOpenSockets(std::size_t count) {
    return waitFor([&] { return env.service.openSocketCount() == count; });
  }
  // Uses EXPECT because gtest's ASSERT macros need a function that returns void. The null check
  // inside the wait keeps a failed start from crashing the test.
  std::shared_ptr<WombatSocket> startConnected(const NetworkSettings& settings = sdkSettings()) {
    auto socket = manager.startRts(settings, kRuntimeChannels, &receiver);
    EXPECT_TRUE(socket);
    EXPECT_TRUE(waitFor([&] { return socket && socket->isConnected(); }));
    return socket;
  }

  // The manager comes last and so is destroyed first, while the main queue, the streams and the
  // receiver still exist. The sockets hold the receiver as a raw pointer, so it must outlive them.
  StandInWithSocketUrl env;
  RecordingReceiver receiver;
  rx::EventStream<rx::Unit> background;
  rx::EventStream<rx::Unit> foreground;
  rx::Cell<bool> online{true};
  RtsManager manager{background.asObservable(), foreground.asObservable(), online.asObservable()};
};

TEST_F(RtsManagerTest, ConnectsWithTheChannelUrlAndHandsFramesToTheReceiver) {
  auto socket = startConnected();
  const auto handshakes = env.service.handshakes();
  ASSERT_EQ(handshakes.size(), 1u);
  // A first connection has no resume point, so the query holds the token alone, without tag or
  // time.
  EXPECT_EQ(handshakes[0].target,
            "/rts/conversation_reply.5.9/conversation_reply_changed.5.9/conversation_typing.5.9/conversation.5.9"
            "?auth_token=t");
  for (const auto& [name, value] : handshakes[0].headers) {
    EXPECT_NE(name, "Origin");
    EXPECT_NE(name, "Sec-WebSocket-Protocol");
    EXPECT_NE(name, "Authorization");
  }

  ASSERT_EQ(env.service.sendSocketEvent("conversation_reply", R"({"id":"m1"})"), 1u);
  ASSERT_TRUE(waitFor([&] { return receiver.texts.size() == 1; }));
  EXPECT_NE(receiver.texts[0].find(R"("channel":"conversation_reply.5.9")"), std::string::npos);
  // The socket takes tag and time from the frame it has just handed on; its next handshake sends
  // them back.
  EXPECT_EQ(socket->tag, "t1");
  EXPECT_EQ(socket->time, "1700000001");
  EXPECT_EQ(socket->message.value(), receiver.texts[0]);
}

TEST_F(RtsManagerTest, AnEmptyChannelListMakesNoSocketButReachesAnExistingOne) {
  EXPECT_EQ(manager.startRts(sdkSettings(), {}, &receiver), nullptr);
  EXPECT_EQ(manager.getActiveCount(), 0u);
  auto socket = startConnected();
  socket->disconnect(std::nullopt, 1000);
  ASSERT_TRUE(waitForOpenSockets(0));
  // The lookup of an existing socket comes before the check for an empty list, so this call
  // reconnects. The null receiver is ignored too, as the last check shows.
  EXPECT_EQ(manager.startRts(sdkSettings(), {}, nullptr), socket);
  EXPECT_TRUE(waitFor([&] { return socket->isConnected(); }));
  EXPECT_EQ(socket->service, &receiver);
}

TEST_F(RtsManagerTest, RepeatedStartsKeepOneSocketAndDeliverEachFrameOnce) {
  auto first = manager.startRts(sdkSettings(), kRuntimeChannels, &receiver);
  // The second start can come while the first handshake is still under way; it must not leave two
  // connections behind.
  auto second = manager.startRts(sdkSettings(), kRuntimeChannels, &receiver);
  EXPECT_EQ(first, second);
  EXPECT_EQ(manager.getActiveCount(), 1u);
  ASSERT_TRUE(waitFor([&] { return first->isConnected(); }));
  manager.startRtsAll();
  manager.startRtsAll();
  // Also waits for the service's count, because connections that were replaced may take a moment
  // to end on its side.
  ASSERT_TRUE(waitFor([&] { return first->isConnected() && env.service.openSocketCount() == 1; }));

  env.service.sendSocketEvent("conversation_reply", R"({"id":"m1"})");
  ASSERT_TRUE(waitFor([&] { return receiver.texts.size() == 1; }));
  // This second event serves as a marker: a repeat of the first would show up as a third text by
  // the time the queue has been drained.
  env.service.sendSocketEvent("conversation_typing", R"({})");
  ASSERT_TRUE(waitFor([&] { return receiver.texts.size() >= 2; }));
  env.scope.queue().runPending();
  EXPECT_EQ(receiver.texts.size(), 2u);
}

TEST_F(RtsManagerTest, NewSettingsReconnectWithTheNewTokenAndTheOldResumePoint) {
  auto socket = startConnected();
  env.service.sendSocketEvent("conversation_reply", R"({"id":"m1"})");
  ASSERT_TRUE(waitFor([&] { return receiver.texts.size() == 1; }));

  manager.stopRtsAll();
  ASSERT_TRUE(waitForOpenSockets(0));
  const auto closes = env.service.clientCloses();
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].code, 1000);
  EXPECT_EQ(closes[0].reason, "");
  // False means that the client began the close rather than replying to one.
  EXPECT_FALSE(closes[0].answeringServer);

  // The "&" in the token must be escaped as "%26", or it would end the parameter and leave "x" as
  // another. The user changes to 10 in the channel names, while tag and time still come from the
  // frame received under the old settings.
  EXPECT_EQ(manager.startRts(sdkSettings("t2&x", "10"), kRuntimeChannels, nullptr), socket);
  ASSERT_TRUE(waitFor([&] { return socket->isConnected(); }));
  const auto handshake = env.service.handshakes().back();
  EXPECT_EQ(handshake.target,
            "/rts/conversation_reply.5.10/conversation_reply_changed.5.10/conversation_typing.5.10/conversation.5.10"
            "?auth_token=t2%26x&tag=t1&time=1700000001");
  EXPECT_EQ(handshake.queryValue("auth_token"), "t2&x");
  EXPECT_EQ(socket->service, &receiver);
}

TEST_F(RtsManagerTest, AFrameAfterAStopNeitherReachesTheReceiverNorMovesTheResumePoint) {
  auto socket = startConnected();
  // Two frames and a ping while the main queue stands still: once the stand-in has the pong,
  // the client has read both frames and both wait on the main queue. The first one stops the
  // socket, so the second is delivered after the stop.
  const auto pongs = env.service.pongCount();
  env.service.sendSocketEvent("conversation_reply", R"({"id":"m1"})");
  env.service.sendSocketEvent("conversation_reply", R"({"id":"m2"})");
  env.service.pingSockets();
  // Spins on real time instead of calling `waitFor`, which would run the main queue and deliver
  // the frames before `onText` is set.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (env.service.pongCount() == pongs && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_GT(env.service.pongCount(), pongs);

  receiver.onText = [&](const std::string&) { manager.stopRtsAll(); };
  // The socket's `message` cell still takes the second text after the stop, which tells the test
  // that the frame has been processed although the receiver never saw it.
  ASSERT_TRUE(waitFor([&] { return socket->message.value().find("\"m2\"") != std::string::npos; }));
  EXPECT_EQ(receiver.texts.size(), 1u);
  EXPECT_EQ(socket->tag, "t1");
  EXPECT_EQ(socket->time, "1700000001");

  // The next connection resumes after the frame that was handed on, so the other is replayed.
  receiver.onText = nullptr;
  ASSERT_TRUE(waitForOpenSockets(0));
  manager.startRtsAll();
  ASSERT_TRUE(waitFor([&] { return receiver.texts.size() == 2; }));
  EXPECT_NE(receiver.texts[1].find("\"m2\""), std::string::npos);
  EXPECT_EQ(env.service.handshakes().back().queryValue("tag"), "t1");
}

TEST_F(RtsManagerTest, AStopDuringTheHandshakeCancelsItAndSendsNoCloseFrame) {
  // One handshake is left without an answer, which holds the socket in the connecting state until
  // the stop. The next attempt is answered normally.
  env.service.setHandshakeFault(HandshakeFault::unanswered().times(1));
  auto socket = manager.startRts(sdkSettings(), kRuntimeChannels, &receiver);
  ASSERT_TRUE(waitFor([&] { return handshakeCount() == 1; }));
  EXPECT_TRUE(socket->isConnecting());
  manager.stopRtsAll();
  EXPECT_FALSE(socket->isConnecting());
  EXPECT_FALSE(socket->externalDisposeBag);

  manager.startRtsAll();
  ASSERT_TRUE(waitFor([&] { return socket->isConnected(); }));
  env.service.sendSocketEvent("conversation_reply", R"({"id":"m1"})");
  ASSERT_TRUE(waitFor([&] { return receiver.texts.size() == 1; }));
  // The first attempt never became a WebSocket connection, so there was nothing to send a close
  // frame on, and the second is still open.
  EXPECT_TRUE(env.service.clientCloses().empty());
}

TEST_F(RtsManagerTest, BackgroundAndOfflineCloseForegroundAndOnlineReconnect) {
  struct Case {
    const char* name;
    std::function<void()> leave;
    std::function<void()> back;
  };
  const Case cases[] = {
      {"application state", [&] { background.accept(rx::Unit{}); }, [&] { foreground.accept(rx::Unit{}); }},
      {"network", [&] { online.accept(false); }, [&] { online.accept(true); }},
  };
  auto socket = startConnected();
  std::size_t closes = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round first receives a new event, so the tag expected in the next handshake differs
    // from the previous round's.
    const auto before = receiver.texts.size();
    env.service.sendSocketEvent("conversation_reply", R"({"id":"x"})");
    ASSERT_TRUE(waitFor([&] { return receiver.texts.size() == before + 1; }));
    const auto tag = socket->tag;

    c.leave();
    ASSERT_TRUE(waitForOpenSockets(0));
    // One more client close per round: 1 after the application-state case, 2 after the network
    // case.
    ASSERT_EQ(env.service.clientCloses().size(), ++closes);
    EXPECT_EQ(env.service.clientCloses().back().code, 1000);
    const auto handshakes = handshakeCount();

    c.back();
    ASSERT_TRUE(waitFor([&] { return socket->isConnected(); }));
    EXPECT_EQ(handshakeCount(), handshakes + 1);
    EXPECT_EQ(env.service.handshakes().back().queryValue("tag"), tag);
  }
  // An online value that follows online reconnects too (the network changed kind).
  online.accept(true);
  // The start makes one accepted handshake and the two rounds one each; this repeated online value
  // makes the fourth.
  ASSERT_TRUE(waitFor([&] { return acceptedHandshakes() == 4; }));
}

TEST_F(RtsManagerTest, FramesWithoutAResumePointAreStillHandedOnAndBinaryFramesAreNot) {
  auto socket = startConnected();
  env.service.sendSocketEvent("conversation_reply", R"({"id":"m1"})");
  ASSERT_TRUE(waitFor([&] { return receiver.texts.size() == 1; }));
  // Text that is not JSON, a frame without tag and time, a numeric time, a string id and an empty
  // text: each must reach the receiver unchanged and in order.
  const std::vector<std::string> texts = {
      "not json",
      local_service::socketFrameWithoutResumePoint(2, "conversation_reply.5.9", "{}"),
      R"({"id":3,"channel":"conversation_reply","message":{},"tag":"t9","time":42})",
      R"({"id":"4","channel":"conversation_reply","message":{},"tag":"t9","time":"42"})",
      "",
  };
  for (const auto& text : texts) env.service.sendSocketText(text);
  env.service.sendSocketBinary(local_service::socketFrame(5, "conversation_reply", "{}", "t9", "42"));
  env.service.sendSocketText(local_service::socketFrame(6, "ping", "{}", "t6", "1700000006"));
  // Seven texts in all: "m1", the five above and the final "ping" frame. The binary frame sent
  // before the "ping" adds none, although its content is a complete frame.
  ASSERT_TRUE(waitFor([&] { return receiver.texts.size() == 2 + texts.size(); }));
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(receiver.texts[1 + i], texts[i]);
  EXPECT_EQ(socket->tag, "t6");
  EXPECT_EQ(socket->time, "1700000006");
}

/// The manager on a manual clock, so reconnection waits and liveness checks are stepped through.
class RtsReconnectTest : public ::testing::Test {
 protected:
  bool waitFor(const std::function<bool()>& done) { return env.waitFor(done); }
  // Dereferenced without a check, which holds because `env` below is built on a `ManualClock`.
  runloop::ManualClock& clock() { return *env.scope.manualClock(); }
  std::size_t acceptedHandshakes() {
    std::size_t n = 0;
    for (const auto& h : env.service.handshakes()) n += !h.refused;
    return n;
  }
  std::shared_ptr<WombatSocket> startConnected() {
    auto socket = manager.startRts(sdkSettings(), kRuntimeChannels, &receiver);
    EXPECT_TRUE(socket);
    EXPECT_TRUE(waitFor([&] { return socket && socket->isConnected(); }));
    return socket;
  }
  // Sends one event and waits until the receiver has it.
  void deliverOne(const std::string& id) {
    const auto before = receiver.texts.size();
    env.service.sendSocketEvent("conversation_reply", R"({"id":")" + id + R"("})");
    ASSERT_TRUE(waitFor([&] { return receiver.texts.size() == before + 1; }));
  }
  // The ids the receiver was handed, in order.
  std::vector<std::string> receivedIds() {
    std::vector<std::string> ids;
    for (const auto& text : receiver.texts) {
      const auto at = text.find(R"("id":")");
      // The searched text is six characters long, so the id starts at `at + 6` and runs to the
      // next quote. A numeric id such as `"id":3` has no opening quote and is passed over.
      if (at != std::string::npos) ids.push_back(text.substr(at + 6, text.find('"', at + 6) - at - 6));
    }
    return ids;
  }
  // Waits until the socket has noticed the end and a reconnection waits, then lets its time pass.
  void reconnectAfterTheWait(WombatSocket& socket) {
    ASSERT_TRUE(waitFor([&] { return socket.isReconnectPending(); }));
    const auto handshakes = acceptedHandshakes();
    // The attempt being waited for is already counted, so its wait is bounded by `ceiling(attempts
    // - 1)`: with one attempt, `ceiling(0)`. Advancing by the bound is enough whatever wait was
    // chosen. The pending check above ensures that the count is at least 1, so the subtraction
    // cannot wrap.
    clock().advance(socket.backoff().ceiling(socket.backoff().attempts() - 1));
    ASSERT_TRUE(waitFor([&] { return socket.isConnected() && acceptedHandshakes() == handshakes + 1; }));
  }

  StandInWithSocketUrl env{std::make_shared<runloop::ManualClock>()};
  RecordingReceiver receiver;
  rx::EventStream<rx::Unit> background;
  rx::EventStream<rx::Unit> foreground;
  rx::Cell<bool> online{true};
  RtsManager manager{background.asObservable(), foreground.asObservable(), online.asObservable()};
};

// Before the mend nothing reconnected until the next foreground or network change, and the
// events sent meanwhile waited on the server.
TEST_F(RtsReconnectTest, ADropOrAServerCloseReconnectsAfterAWaitAndDeliversEveryEventOnce) {
  struct Case {
    const char* name;
    std::function<void()> end;
  };
  // The connection ends without a close frame in the first case, and with one carrying a code in
  // the other two.
  const Case cases[] = {
      {"dropped", [&] { env.service.dropSockets(); }},
      {"going away", [&] { env.service.closeSockets(1001, "going away"); }},
      {"server close", [&] { env.service.closeSockets(4000, "bye"); }},
  };
  auto socket = startConnected();
  std::vector<std::string> sent;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sent.push_back(std::string(c.name) + "-before");
    deliverOne(sent.back());
    c.end();
    // The client must have noticed the end before more events are sent, so that these can reach it
    // only by replay.
    ASSERT_TRUE(waitFor([&] { return !socket->isConnected(); }));
    // The resume point of the moment the socket went; the replay after the reconnect moves it on.
    const auto resumePoint = socket->tag;
    for (const char* suffix : {"-missed-1", "-missed-2"}) {
      sent.push_back(c.name + std::string(suffix));
      env.service.sendSocketEvent("conversation_reply", R"({"id":")" + sent.back() + R"("})");
    }
    reconnectAfterTheWait(*socket);
    EXPECT_EQ(env.service.handshakes().back().queryValue("tag"), resumePoint);
    ASSERT_TRUE(waitFor([&] { return receivedIds().size() == sent.size(); }));
  }
  env.scope.queue().runPending();
  // Three rounds of three events give nine ids. Comparing the whole list, after draining the
  // queue, catches losses, repeats and a wrong order alike.
  EXPECT_EQ(receivedIds(), sent);
  for (const auto& close : env.service.clientCloses()) EXPECT_TRUE(close.answeringServer);
}

TEST_F(RtsReconnectTest, ASilentPeerIsPingedGivenUpAndReplacedWithoutLosingEvents) {
  local_service::TcpForwarder forwarder(env.service.port());
  // Done before the start, so that the socket's connection runs through the forwarder.
  env.useSocketPort(forwarder.port());
  auto socket = startConnected();
  deliverOne("before");

  // Affects the connections open now; the later reconnect passes through the same forwarder and
  // works, which makes the count of 2 below.
  forwarder.silenceOpenConnections();
  env.service.sendSocketEvent("conversation_reply", R"({"id":"unheard"})");
  // Before the mend the socket stayed "connected" to the silent peer for ever.
  const websocket::KeepAlive keepAlive;
  // At the ping interval the peer has been quiet for less than the idle limit, so the socket stays
  // up. The next step adds just the remainder, bringing the total to `idleTimeout`.
  clock().advance(keepAlive.pingInterval);
  EXPECT_TRUE(socket->isConnected());
  clock().advance(keepAlive.idleTimeout - keepAlive.pingInterval);
  EXPECT_FALSE(socket->isConnected());

  reconnectAfterTheWait(*socket);
  EXPECT_EQ(forwarder.connectionCount(), 2u);
  ASSERT_TRUE(waitFor([&] { return receivedIds().size() == 2; }));
  deliverOne("after");
  // "unheard" went into the silenced connection, so the resume point stayed at "before" and the
  // new connection replays it.
  EXPECT_EQ(receivedIds(), (std::vector<std::string>{"before", "unheard", "after"}));
}

// A server that sends a frame with a reserved opcode and then keeps TCP open, even after the
// client has ended its side. The clock stands still, so the idle check cannot be what notices:
// the socket ends with the protocol error's code and reconnects after its wait.
TEST_F(RtsReconnectTest, AServerThatBreaksTheProtocolAndKeepsTcpOpenIsReplacedAfterTheWait) {
  local_service::TcpForwarder forwarder(env.service.port());
  env.useSocketPort(forwarder.port());
  auto socket = startConnected();
  std::vector<websocket::Event> ends;
  // Declared after `ends`, so the subscription is gone before the vector it writes to.
  rx::DisposeBag bag;
  socket->events()
      .subscribe([&](const websocket::Event& e) {
        if (e.kind == websocket::Event::Kind::disconnected) ends.push_back(e);
      })
      .disposed(bag);
  // The client waits this long for the broken server's end of TCP; the test need not wait more.
  auto request = socket->request();
  request.closeTimeout = std::chrono::milliseconds(50);
  socket->setRequest(request);
  // Reconnects so that the connection under test has the shorter timeout. Two accepted handshakes
  // show that the first connection has been replaced.
  socket->connect();
  ASSERT_TRUE(waitFor([&] { return socket->isConnected() && acceptedHandshakes() == 2; }));
  deliverOne("before");

  // The length is given explicitly because the second byte is zero, where a plain C string would
  // end.
  forwarder.hijackOpenConnections(std::string("\x83\x00", 2));
  ASSERT_TRUE(waitFor([&] { return !socket->isConnected(); }));
  // One entry means that the replacement by `connect` above reported no disconnection here, so
  // this one belongs to the broken frame. In the WebSocket standard, 1002 is a protocol error.
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].code, 1002) << ends[0].data;

  reconnectAfterTheWait(*socket);
  deliverOne("after");
  EXPECT_EQ(receivedIds(), (std::vector<std::string>{"before", "after"}));
}

TEST_F(RtsReconnectTest, AFailingServerIsRetriedWithGrowingWaitsAndAStopEndsTheRetries) {
  auto socket = startConnected();
  // Covers the first two reconnection attempts after the drop; a third would be accepted, but the
  // background value comes before it.
  env.service.setHandshakeFault(HandshakeFault::refused(503).times(2));
  env.service.dropSockets();
  ASSERT_TRUE(waitFor([&] { return socket->isReconnectPending(); }));
  const auto firstWait = socket->backoff().ceiling(0);
  clock().advance(firstWait);
  // The first retry has been refused, so a second wait is now pending and the count is 2.
  ASSERT_TRUE(waitFor([&] { return socket->isReconnectPending() && socket->backoff().attempts() == 2; }));
  // The second wait is at least as long as the first could be.
  clock().advance(firstWait - std::chrono::milliseconds(1));
  EXPECT_TRUE(socket->isReconnectPending());
  // Together with the step above this comes to exactly `ceiling(1)`: the millisecond held back
  // there is added here.
  clock().advance(socket->backoff().ceiling(1) - firstWait + std::chrono::milliseconds(1));
  ASSERT_TRUE(waitFor([&] { return socket->isReconnectPending() && socket->backoff().attempts() == 3; }));

  // Going to the background ends the retries; coming back connects at once.
  background.accept(rx::Unit{});
  EXPECT_FALSE(socket->isReconnectPending());
  const auto attempts = env.service.handshakes().size();
  // Far more time than the pending wait needed, so a retry that had survived the stop would show
  // up as another handshake.
  clock().advance(std::chrono::minutes(5));
  env.scope.queue().runPending();
  EXPECT_EQ(env.service.handshakes().size(), attempts);
  foreground.accept(rx::Unit{});
  ASSERT_TRUE(waitFor([&] { return socket->isConnected(); }));
  // The count is back at 0 once connected, so a later drop starts again from the shortest wait.
  EXPECT_EQ(socket->backoff().attempts(), 0u);
}

}  // namespace
}  // namespace wombat
