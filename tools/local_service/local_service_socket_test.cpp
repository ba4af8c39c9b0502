#include <curl/curl.h>
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <string>
#include <thread>

#include "tools/local_service/local_service.h"

namespace wombat::local_service {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// A minimal WebSocket client for checking the stand-in itself; every wait is bounded.
class TestSocket {
 public:
  /// Offers permessage-deflate in the handshake when `compressed`.
  explicit TestSocket(bool compressed = false) {
    // The extension is agreed on during the handshake, so it has to be set before open() is
    // called.
    websocket::permessage_deflate deflate;
    deflate.client_enable = compressed;
    ws_.set_option(deflate);
  }

  // Returns the TCP error if there was one, otherwise the handshake's result. An HTTP answer that
  // refuses the upgrade gives upgrade_declined, and response_ then holds that answer, so a test
  // can still read its status.
  beast::error_code open(uint16_t port, const std::string& target) {
    beast::error_code ec;
    beast::get_lowest_layer(ws_).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    if (ec) return ec;
    ws_.handshake(response_, "127.0.0.1:" + std::to_string(port), target, ec);
    return ec;
  }

  // What one read() brought. The text flag and data mean something only when error is not set.
  struct Frame {
    beast::error_code error;
    std::string data;
    bool text = false;
  };

  // Uses an asynchronous read although the caller waits for it, because the synchronous one has no
  // time limit. A close frame from the server ends the read with websocket::error::closed, after
  // which reason() tells the code.
  Frame read() {
    Frame frame;
    bool done = false;
    // The buffer is shared by all reads and Beast appends to it; without this the previous frame
    // would stand in front of the new one.
    buffer_.consume(buffer_.size());
    ws_.async_read(buffer_, [&](beast::error_code ec, size_t) {
      frame.error = ec;
      done = true;
    });
    // An io_context that ran out of work in an earlier read stays stopped, and run_for() would
    // return at once without reading.
    io_.restart();
    io_.run_for(std::chrono::seconds(5));
    // After five seconds the read is still pending, and its handler refers to locals of this call.
    // Closing the socket makes it complete with an error, and run() lets the handler finish before
    // those locals go away. The error it stored is then replaced by timed_out, so that a test sees
    // the real cause.
    if (!done) {
      beast::get_lowest_layer(ws_).close();
      io_.restart();
      io_.run();
      frame.error = asio::error::timed_out;
    }
    frame.data = beast::buffers_to_string(buffer_.data());
    frame.text = ws_.got_text();
    return frame;
  }

  // Performs the closing handshake: it sends the code and waits for the server's close frame,
  // dropping data frames that were not read before.
  beast::error_code close(uint16_t code) {
    beast::error_code ec;
    ws_.close(websocket::close_reason(static_cast<websocket::close_code>(code)), ec);
    return ec;
  }

  const websocket::response_type& response() const { return response_; }
  websocket::close_reason reason() const { return ws_.reason(); }

 private:
  asio::io_context io_;
  // Built from io_, so it must stay declared after it; it is then also destroyed before it.
  websocket::stream<tcp::socket> ws_{io_};
  websocket::response_type response_;
  beast::flat_buffer buffer_;
};

// Waits (bounded) for something the stand-in records on its own thread after the client is done.
template <typename Pred>
bool eventually(Pred pred) {
  // The predicate is called over and over with just a yield in between, so it should be cheap and
  // change nothing. It is tested before the clock, so a condition that already holds returns true
  // without waiting.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Sends a form and returns the HTTP status, or 0 when the transfer itself failed, which no
// expected status equals.
long post(const std::string& url, const std::string& form) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Also makes the request a POST. libcurl keeps the pointer and does not copy the text, so form
  // has to live until the transfer is over.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
  // Without a write function libcurl would print the body to stdout, and returning less than it
  // was given would abort the transfer. The plus sign turns the lambda into a plain function
  // pointer, which a variadic call like this one needs.
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
  long status = 0;
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  return status;
}

// GoogleTest builds a new fixture for each test, so recorded handshakes, users and event numbers
// do not carry over from one test to the next.
class LocalServiceSocketTest : public ::testing::Test {
 protected:
  void SetUp() override { port = service.start(); }
  LocalService service;
  uint16_t port = 0;
};

TEST_F(LocalServiceSocketTest, RecordsTheHandshakeDeliversScriptedFramesAndRecordsTheClientsClose) {
  TestSocket socket;
  ASSERT_FALSE(
      socket.open(port, "/rts/conversation_reply.7.101/conversation.7.101?auth_token=t%2B1&tag=a%2Db&time=1%2E5"));
  service.sendSocketText("not json at all");
  // The length is given because the first byte is zero: built from the pointer alone, the string
  // would be empty.
  service.sendSocketBinary(std::string("\x00\x01", 2));
  auto text = socket.read();
  ASSERT_FALSE(text.error) << text.error.message();
  EXPECT_TRUE(text.text);
  EXPECT_EQ(text.data, "not json at all");
  auto binary = socket.read();
  ASSERT_FALSE(binary.error);
  EXPECT_FALSE(binary.text);
  EXPECT_EQ(binary.data, std::string("\x00\x01", 2));
  EXPECT_EQ(service.openSocketCount(), 1u);

  const auto handshakes = service.handshakes();
  ASSERT_EQ(handshakes.size(), 1u);
  // Each path segment after /rts/ is one channel, in the order of the path. The raw query stays
  // encoded as it was sent, while queryValue() decodes it: t%2B1 reads as t+1.
  EXPECT_EQ(handshakes[0].channels, (std::vector<std::string>{"conversation_reply.7.101", "conversation.7.101"}));
  EXPECT_EQ(handshakes[0].rawQuery, "auth_token=t%2B1&tag=a%2Db&time=1%2E5");
  EXPECT_EQ(handshakes[0].queryValue("auth_token"), "t+1");
  EXPECT_EQ(handshakes[0].queryValue("tag"), "a-b");
  EXPECT_EQ(handshakes[0].queryValue("time"), "1.5");

  ASSERT_FALSE(socket.close(1000));
  // The server records the close on its own thread just after it answered it.
  ASSERT_TRUE(eventually([&] { return !service.clientCloses().empty(); }));
  const auto closes = service.clientCloses();
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].code, 1000);
  // False because the client began this close; it did not reply to one from the server.
  EXPECT_FALSE(closes[0].answeringServer);
}

TEST(LocalServicePreparedTexts, ArriveInOrderAndLeaveLaterFramesReadableWithOrWithoutCompression) {
  const struct {
    const char* what;
    bool noContextTakeover;
    bool clientCompresses;
    // Counts sends, not texts: the two sends of five texts below make 2 when the prepared frames
    // are used as they are, and 0 when the stream has to write the texts itself.
    size_t writtenAsPrepared;
  } cases[] = {
      {"written as prepared", true, true, 2},
      {"the client does not compress", true, false, 0},
      {"the stand-in keeps its context", false, true, 0},
  };
  // Long and repetitive enough that a compressor refers back; one empty text.
  const std::string longText(5000, 'x');
  const std::vector<std::string> texts = {"first", "", longText + "y", "caf\u00e9 \u00fc", longText};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // These options are given to the constructor, so each case needs a service of its own.
    ServiceConfig config;
    config.socketServerNoContextTakeover = c.noContextTakeover;
    LocalService service(config);
    const uint16_t port = service.start();
    TestSocket socket(c.clientCompresses);
    ASSERT_FALSE(socket.open(port, "/rts/conversation_reply.7.101"));
    // The client must offer compression before the server can agree to drop its context, so this
    // is true only in the first case. When the header is absent the lookup gives an empty text and
    // find() fails as intended.
    const bool negotiatedNoContext = std::string(socket.response()[beast::http::field::sec_websocket_extensions])
                                         .find("server_no_context_takeover") != std::string::npos;
    EXPECT_EQ(negotiatedNoContext, c.noContextTakeover && c.clientCompresses);

    // Prepared once and sent twice, to show that sending does not use it up.
    auto prepared = std::make_shared<const PreparedSocketTexts>(texts);
    // Gives the stream's compressor a long run of x before the prepared frames. If it kept that
    // context, a later frame could refer back across them.
    service.sendSocketText(longText + "before");
    service.sendPreparedSocketTexts(prepared);
    service.sendPreparedSocketTexts(prepared);
    // A frame the stream compresses after the prepared ones: a compressor that referred back
    // into the prepared frames' text would garble it.
    service.sendSocketText(longText + "after");
    // Twelve frames in all: one before, two rounds of five texts, and one after.
    std::vector<std::string> expected = {longText + "before"};
    for (int round = 0; round < 2; ++round) expected.insert(expected.end(), texts.begin(), texts.end());
    expected.push_back(longText + "after");
    for (std::size_t i = 0; i < expected.size(); ++i) {
      auto frame = socket.read();
      ASSERT_FALSE(frame.error) << i << ": " << frame.error.message();
      EXPECT_TRUE(frame.text) << i;
      EXPECT_EQ(frame.data, expected[i]) << i;
    }
    EXPECT_EQ(service.preparedSocketWrites(), c.writtenAsPrepared);
    ASSERT_FALSE(socket.close(1000));
  }
}

TEST(LocalServicePreparedTexts, FrameHeadersFollowThePayloadsLength) {
  // One header of each length class: a byte, two more bytes, eight more bytes.
  const struct {
    std::size_t size;
    std::size_t headerSize;
  } cases[] = {{0, 2}, {125, 2}, {126, 4}, {65535, 4}, {65536, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string payload(c.size, 'p');
    // Asks for a text frame (opcode 1) marked as compressed. The payload is copied unchanged, so
    // compressing it beforehand is up to the caller.
    const std::string frame = serverFrame(0x1, payload, true);
    // Lengths up to 125 fit in the second byte, 126 to 65535 take two more bytes, and 65536 is the
    // first to take eight, which gives 2 + 8 = 10. A server's frame has no mask, which would add
    // four.
    ASSERT_EQ(frame.size(), c.headerSize + c.size);
    // 0x80 for the final fragment, 0x40 for compressed and 0x01 for text add up to 0xC1.
    EXPECT_EQ(static_cast<unsigned char>(frame[0]), 0xC1u);
    EXPECT_EQ(frame.substr(c.headerSize), payload);
  }
}

TEST_F(LocalServiceSocketTest, OperatorAnswersAUsersReplyOverTheSocketOfThatUserOnly) {
  const WorldUser user = service.world().addUser("host-1");
  const WorldUser other = service.world().addUser("host-2");
  const std::string dialogId = service.world().addDialog(user.id, "hello");
  service.world().setOperatorAnswer("How can I help?");
  TestSocket mine;
  TestSocket theirs;
  ASSERT_FALSE(mine.open(port, "/rts/conversation_reply.7." + user.id + "?auth_token=" + user.token));
  ASSERT_FALSE(theirs.open(port, "/rts/conversation_reply.7." + other.id + "?auth_token=" + other.token));
  // The dialog's first message was written before any socket was open: it comes first.
  const auto kept = mine.read();
  ASSERT_FALSE(kept.error);
  EXPECT_NE(kept.data.find(R"("body":"hello")"), std::string::npos) << kept.data;

  // One request leads to two frames on the user's socket: first the echo of the reply, with the
  // random_id it was sent with, and then the operator's answer.
  ASSERT_EQ(post(service.baseUrl() + "conversations/" + dialogId + "/reply",
                 "body=Hi&from_user=1&random_id=99&type=reply_user"),
            200);
  const auto echo = mine.read();
  ASSERT_FALSE(echo.error);
  EXPECT_NE(echo.data.find(R"("channel":"conversation_reply.7.)" + user.id + "\""), std::string::npos) << echo.data;
  EXPECT_NE(echo.data.find(R"("random_id":99,"body":"Hi","type":"reply_user")"), std::string::npos) << echo.data;
  EXPECT_NE(echo.data.find(R"("tag":"t)"), std::string::npos) << echo.data;
  const auto answer = mine.read();
  ASSERT_FALSE(answer.error);
  EXPECT_NE(answer.data.find(R"("body":"How can I help?","type":"reply_admin")"), std::string::npos) << answer.data;
  EXPECT_NE(answer.data.find(R"("conversation":")" + dialogId + "\""), std::string::npos) << answer.data;

  // The other user's socket got neither frame: the next thing it reads is this scripted one.
  service.sendSocketText("marker", service.handshakes().at(1).connection);
  EXPECT_EQ(theirs.read().data, "marker");
}

TEST_F(LocalServiceSocketTest, ReconnectWithATagReplaysTheEventsAfterIt) {
  TestSocket first;
  ASSERT_FALSE(first.open(port, "/rts/conversation_typing.7.5?auth_token=x"));
  // Returns how many open sockets the event reached.
  EXPECT_EQ(service.sendSocketEvent("conversation_typing", R"({"n":1})"), 1u);
  const auto one = first.read();
  ASSERT_FALSE(one.error);
  // For the first event the id, the tag and the last digit of the time all show 1. The reconnect
  // below hands back this tag and time to say where it stopped.
  EXPECT_EQ(one.data,
            R"({"id":1,"channel":"conversation_typing.7.5","message":{"n":1},"tag":"t1","time":"1700000001"})");
  first.close(1000);
  // Sent after the first socket has closed, so the replay is what brings it to the second one.
  service.sendSocketEvent("conversation_typing", R"({"n":2})");
  TestSocket second;
  ASSERT_FALSE(second.open(port, "/rts/conversation_typing.7.5?auth_token=x&tag=t1&time=1700000001"));
  const auto replayed = second.read();
  ASSERT_FALSE(replayed.error);
  EXPECT_NE(replayed.data.find(R"("message":{"n":2})"), std::string::npos) << replayed.data;
}

TEST_F(LocalServiceSocketTest, AUsersFirstSocketGetsTheirEventsThatNoSocketReceivedOnce) {
  const WorldUser user = service.world().addUser("host-1");
  const WorldUser other = service.world().addUser("host-2");
  const auto channel = [&](const WorldUser& who) {
    return "/rts/conversation_reply.7." + who.id + "?auth_token=" + who.token;
  };
  // Events that reached a socket are not kept for later ones.
  {
    TestSocket otherSocket;
    ASSERT_FALSE(otherSocket.open(port, channel(other)));
    service.world().addDialog(other.id, "their first message");
    ASSERT_NE(otherSocket.read().data.find("their first message"), std::string::npos);
    otherSocket.close(1000);
    // The server notices the close on its own thread. Going on too early would let the next events
    // find a socket still counted as open, and the test rests on there being none.
    ASSERT_TRUE(eventually([&] { return service.openSocketCount() == 0; }));
  }
  // With no socket open: the user's own events, and one for everybody, which is not kept.
  const std::string mine = service.world().addDialog(user.id, "my first message");
  service.world().addOperatorMessage(mine, "sent before the user connected");
  // Zero sockets reached. Unlike the two dialog events it belongs to no single user, and the
  // marker read below shows that it was not kept.
  EXPECT_EQ(service.sendSocketEvent("conversation_reply", R"({"n":"for everybody"})"), 0u);

  TestSocket first;
  ASSERT_FALSE(first.open(port, channel(user)));
  for (const char* kept : {"my first message", "sent before the user connected"}) {
    const auto frame = first.read();
    ASSERT_FALSE(frame.error);
    EXPECT_NE(frame.data.find(kept), std::string::npos) << frame.data;
  }
  // The newest handshake is the socket just opened. Had the event for everybody been kept, it
  // would be read here in place of the marker.
  service.sendSocketText("marker", service.handshakes().back().connection);
  EXPECT_EQ(first.read().data, "marker");
  first.close(1000);

  // Handed over once: a later socket of the user, or of the other user, starts empty.
  for (const WorldUser* who : {&user, &other}) {
    TestSocket later;
    ASSERT_FALSE(later.open(port, channel(*who)));
    service.sendSocketText("marker", service.handshakes().back().connection);
    EXPECT_EQ(later.read().data, "marker");
  }
}

TEST_F(LocalServiceSocketTest, RefusedHandshakeServerCloseAndDrop) {
  // Counts for one handshake only, so the second one below is refused for its path, which is
  // outside /rts/, and not by this fault.
  service.setHandshakeFault(HandshakeFault::refused(403).times(1));
  TestSocket refused;
  EXPECT_EQ(refused.open(port, "/rts/conversation.7?auth_token=x"), websocket::error::upgrade_declined);
  EXPECT_EQ(refused.response().result_int(), 403u);
  TestSocket outside;
  EXPECT_EQ(outside.open(port, "/elsewhere/conversation.7"), websocket::error::upgrade_declined);

  TestSocket closing;
  ASSERT_FALSE(closing.open(port, "/rts/conversation.7?auth_token=x"));
  const size_t connection = service.handshakes().back().connection;
  // Codes from 4000 to 4999 are left to applications by the WebSocket standard, so this one cannot
  // be mistaken for a protocol code.
  service.closeSockets(4001, "bye", connection);
  const auto closed = closing.read();
  EXPECT_EQ(closed.error, websocket::error::closed);
  EXPECT_EQ(closing.reason().code, 4001);

  TestSocket dropped;
  ASSERT_FALSE(dropped.open(port, "/rts/conversation.7?auth_token=x"));
  // Ends the connection without a close frame, so the client must see a transport error and not
  // websocket::error::closed.
  service.dropSockets();
  const auto gone = dropped.read();
  EXPECT_TRUE(gone.error);
  EXPECT_NE(gone.error, websocket::error::closed);
  // Refused handshakes are recorded too: two refused and two accepted make four, in the order they
  // were tried.
  EXPECT_EQ(service.handshakes().size(), 4u);
  EXPECT_TRUE(service.handshakes()[0].refused);
  EXPECT_TRUE(service.handshakes()[1].refused);
}

TEST(LocalServiceTokenCheck, OnlyKnownTokensPassWhenChecksAreOn) {
  ServiceConfig config;
  config.checkTokens = true;
  LocalService service(config);
  const uint16_t port = service.start();
  const WorldUser user = service.world().addUser();
  EXPECT_EQ(post(service.baseUrl() + "users/" + user.id + "/setpresence?auth_token=wrong", "presence=online"), 401);
  EXPECT_EQ(post(service.baseUrl() + "users/" + user.id + "/setpresence?auth_token=" + user.token, "presence=online"),
            200);
  // The token is also accepted with the prefix app-7- in front, where 7 is the application's
  // default id.
  EXPECT_EQ(
      post(service.baseUrl() + "users/" + user.id + "/setpresence?auth_token=app-7-" + user.token, "presence=online"),
      200);
  // The connect route answers without a user token even with the checks on; this request carries
  // the API key instead.
  EXPECT_EQ(post(service.baseUrl() + "connect?auth_token=", "api_key=test-api-key"), 200);
  TestSocket refused;
  EXPECT_EQ(refused.open(port, "/rts/conversation.7?auth_token=wrong"), websocket::error::upgrade_declined);
  EXPECT_EQ(refused.response().result_int(), 401u);
  TestSocket accepted;
  EXPECT_FALSE(accepted.open(port, "/rts/conversation.7?auth_token=" + user.token));
}

TEST_F(LocalServiceSocketTest, UnansweredHandshakeIsMarkedEndedWhenTheClientGivesUp) {
  service.setHandshakeFault(HandshakeFault::unanswered());
  {
    // A bare TCP socket, because TestSocket::open() would block on a handshake that gets no
    // answer. The block's end closes it, which is how the client gives up here.
    asio::io_context io;
    tcp::socket raw(io);
    raw.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    const std::string upgrade =
        "GET /rts/conversation.7 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    asio::write(raw, asio::buffer(upgrade));
    // Waits until the server has recorded the request; indexing the list before that would read
    // past its end.
    ASSERT_TRUE(eventually([&] { return !service.handshakes().empty(); }));
    EXPECT_FALSE(service.handshakes()[0].ended);
  }
  EXPECT_TRUE(eventually([&] { return service.handshakes()[0].ended; }));
  EXPECT_EQ(service.openSocketCount(), 0u);
}

}  // namespace
}  // namespace wombat::local_service
