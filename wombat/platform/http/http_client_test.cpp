/*
 * Runs the client against a scripted server on loopback, with real sockets and the system clock.
 * The fixture installs a main queue for each test, and `sendAndWait` turns that queue until the
 * completion has run, because transfers progress only while the queue runs. Tests that need to act
 * in mid-transfer call `send` themselves and turn the queue up to the moment they want. The file
 * tests add a temporary folder for uploads and downloads.
 */
#include "wombat/platform/http/http_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "wombat/platform/http/test_server.h"
#include "wombat/platform/runloop/main_queue.h"

namespace wombat::http {
namespace {

using testsupport::ReceivedRequest;
using testsupport::ScriptedReply;
using testsupport::TestServer;
using namespace std::chrono_literals;

// The members' order matters: `client` is declared after `scope`, so it is destroyed first, while
// its queue is still installed.
class HttpClientTest : public ::testing::Test {
 protected:
  /// Sends `request` and runs the main queue until its completion ran.
  HttpResult sendAndWait(HttpRequest request) {
    std::optional<HttpResult> result;
    // True only while `send` is on the stack, which lets the completion detect that it was called
    // from inside it.
    bool inSend = true;
    client.send(std::move(request), [&](HttpResult r) {
      EXPECT_TRUE(runloop::MainQueue::shared().isMainThread());
      EXPECT_FALSE(inSend) << "a completion never runs inside `send`";
      result = std::move(r);
    });
    inSend = false;
    // The ten seconds only bound a hang; the loop ends as soon as the result is there.
    EXPECT_TRUE(scope.queue().runUntil([&] { return result.has_value(); }, 10s));
    return result.value_or(HttpError(HttpError::Kind::other, "no result"));
  }

  // A response also gives `other`, so a check is meaningful only against a more specific kind.
  static HttpError::Kind errorKind(const HttpResult& result) {
    const auto* error = std::get_if<HttpError>(&result);
    return error ? error->kind() : HttpError::Kind::other;
  }

  runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
  HttpClient client;
};

TEST_F(HttpClientTest, EveryStatusIsAResponse) {
  TestServer server([](const ReceivedRequest& r) {
    // The target names the status to answer: `/404` gives 404 and the body `body /404`.
    const int status = std::stoi(r.target.substr(1));
    auto reply = ScriptedReply::answer(status, "body " + r.target);
    reply.headers = {{"X-Echo", r.method}};
    return reply;
  });
  // 302 and 399 are in the redirect range but carry no Location header, so there is no next hop
  // and the redirect itself is the answer.
  for (int status : {200, 204, 302, 399, 400, 404, 499, 500, 503}) {
    HttpRequest request;
    request.method = HttpMethod::post;
    request.url = server.url("/" + std::to_string(status));
    request.body = "a=1";
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    const HttpResult result = sendAndWait(request);
    const auto* response = std::get_if<HttpResponse>(&result);
    ASSERT_TRUE(response) << status;
    EXPECT_EQ(response->statusCode, status);
    // HTTP allows no body in a 204 answer, so there is nothing to compare.
    if (status != 204) {
      EXPECT_EQ(response->body, "body /" + std::to_string(status));
    }
    EXPECT_EQ(response->header("x-echo"), "POST");
  }
  const auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].body, "a=1");
  EXPECT_EQ(requests[0].headers.at("content-type"), "application/x-www-form-urlencoded");
  // libcurl can add `Expect: 100-continue` to a request with a body and wait for the server's
  // go-ahead; the client must not send it.
  EXPECT_EQ(requests[0].headers.count("expect"), 0u);
}

TEST_F(HttpClientTest, SendsEachMethod) {
  TestServer server([](const ReceivedRequest&) { return ScriptedReply{}; });
  for (auto method :
       {HttpMethod::get, HttpMethod::post, HttpMethod::put, HttpMethod::patch, HttpMethod::delete_, HttpMethod::head}) {
    HttpRequest request;
    request.method = method;
    request.url = server.url("/m");
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(sendAndWait(request)));
    EXPECT_EQ(server.requests().back().method, methodName(method));
  }
}

TEST_F(HttpClientTest, TellsTransportFailuresApart) {
  TestServer server([](const ReceivedRequest& r) {
    if (r.target == "/drop") return ScriptedReply::drop();
    // Any other target is left unanswered, so only the request's own time limit can end it.
    return ScriptedReply::hold();
  });
  // A port on loopback that nobody listens on.
  int closedPort;
  {
    TestServer gone([](const ReceivedRequest&) { return ScriptedReply{}; });
    // The port is noted while the server has it. The server is gone at the end of this block, so a
    // later connection to that port is refused.
    closedPort = gone.port();
  }
  struct Case {
    std::string url;
    std::chrono::milliseconds timeout;
    HttpError::Kind kind;
  };
  // Only `/slow` has a short limit. The others get 10 s, so an error that was missed would show up
  // as `timedOut` and not pass as the expected kind. The ftp row is a well-formed URL whose scheme
  // is refused.
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/", 10s, HttpError::Kind::noConnection},
      {"not a url", 10s, HttpError::Kind::badUrl},
      {"ftp://127.0.0.1/", 10s, HttpError::Kind::badUrl},
      {server.url("/drop"), 10s, HttpError::Kind::connectionLost},
      {server.url("/slow"), 200ms, HttpError::Kind::timedOut},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    request.url = c.url;
    request.timeout = c.timeout;
    // Comparing names rather than enumerators makes a failure readable in the test's output.
    EXPECT_EQ(kindName(errorKind(sendAndWait(request))), kindName(c.kind)) << c.url;
  }
  // The `/slow` request has timed out for the client, but its reply is still held on the server's
  // side.
  server.release();
}

TEST_F(HttpClientTest, EachRequestFindsItsConnectionWhetherKeptOrClosed) {
  // An idle connection's socket stays watched; one that closes leaves the watch, and its number
  // comes back for the next connection, which must be watched afresh.
  struct Case {
    const char* name;
    bool announced;       // the answer says "Connection: close"
    bool closedWhenIdle;  // the server closes after answering, unannounced
  };
  const Case cases[] = {
      {"kept open", false, false}, {"announced close", true, false}, {"closed when idle", false, true}};
  for (const auto& c : cases) {
    TestServer server([&](const ReceivedRequest& r) {
      auto reply = ScriptedReply::answer(200, r.target);
      if (c.announced) reply.headers = {{"Connection", "close"}};
      // Both closing cases close the socket after the answer; they differ only in whether the
      // header warned the client.
      reply.closeAfter = c.announced || c.closedWhenIdle;
      return reply;
    });
    // Several requests in a row on one client give it the chance to reuse a kept connection or to
    // replace a closed one. Each has its own target, echoed as the body, so an answer that reached
    // the wrong request would be noticed.
    for (int i = 0; i < 6; ++i) {
      HttpRequest request;
      request.url = server.url("/" + std::to_string(i));
      const HttpResult result = sendAndWait(request);
      const auto* response = std::get_if<HttpResponse>(&result);
      ASSERT_TRUE(response) << c.name << " " << i;
      EXPECT_EQ(response->body, "/" + std::to_string(i)) << c.name;
      // Turns the loop while the connection is idle, so a close is seen before the next request.
      scope.queue().runFor(5ms);
    }
  }
}

TEST_F(HttpClientTest, CancellingEndsTheTransferOnce) {
  TestServer server([](const ReceivedRequest&) { return ScriptedReply::hold("late"); });
  int calls = 0;
  std::optional<HttpResult> result;
  HttpRequest request;
  request.url = server.url("/held");
  HttpTask task = client.send(request, [&](HttpResult r) {
    ++calls;
    result = std::move(r);
  });
  // Waits until the server has the request, so that `cancel` meets a transfer in flight.
  ASSERT_TRUE(scope.queue().runUntil([&] { return !server.requests().empty(); }, 10s));
  task.cancel();
  // The second call finds `cancelRequested` already set and returns, so only one `cancelled` is
  // posted.
  task.cancel();
  // On the queue's own thread `cancel` only posts the completion, so the queue must turn before
  // the result appears.
  ASSERT_TRUE(scope.queue().runUntil([&] { return result.has_value(); }, 10s));
  EXPECT_EQ(errorKind(*result), HttpError::Kind::cancelled);
  EXPECT_TRUE(task.isFinished());
  server.release();
  // A later request on the same client still works, and the cancelled one never comes back.
  HttpRequest next;
  next.url = server.url("/next");
  EXPECT_TRUE(std::holds_alternative<HttpResponse>(sendAndWait(next)));
  // Runs whatever is still queued, so a second completion would be counted by the check below.
  scope.queue().runPending();
  EXPECT_EQ(calls, 1);

  // Cancelled while still connecting: curl closes that socket without a word, and the next
  // connection may get its number, which must still be watched.
  TestServer fresh([](const ReceivedRequest&) { return ScriptedReply::answer(200); });
  HttpRequest early;
  early.url = fresh.url("/early");
  std::optional<HttpResult> earlyResult;
  // `send` starts the transfer at once on this thread, and `cancel` follows before the queue has
  // turned, so the connection has had no chance to finish.
  client.send(early, [&](HttpResult r) { earlyResult = std::move(r); }).cancel();
  HttpRequest after;
  after.url = fresh.url("/after");
  EXPECT_TRUE(std::holds_alternative<HttpResponse>(sendAndWait(after)));
  // No separate wait is needed: the cancellation was posted before `/after` was sent, so it ran
  // while that request was waited for.
  ASSERT_TRUE(earlyResult.has_value());
  EXPECT_EQ(errorKind(*earlyResult), HttpError::Kind::cancelled);
}

// A client that goes with a request in flight ends it with `cancelled` on a later turn of the
// queue. When the queue's use ends before that turn (a test's scope), the dropped delivery lets go of
// the completion too, which may hold the request's own task as a subscription does: nothing is left
// holding the queue.
TEST(HttpClientLifeTest, ARequestEndedByItsClientsGoingHoldsNothingOnceItsQueueIsDone) {
  // A plain test without the fixture, because the client and the queue must end at chosen points
  // inside the body.
  TestServer server([](const ReceivedRequest&) { return ScriptedReply::hold("late"); });
  // Weak pointers watch the queue and the completion's capture without keeping either alive.
  std::weak_ptr<runloop::MainQueue> queue;
  std::weak_ptr<int> captured;
  {
    runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
    queue = scope.queuePtr();
    auto client = std::make_unique<HttpClient>();
    // The completion captures this task, which closes a ring: the state holds the completion, the
    // completion holds the task, and the task holds the state.
    auto task = std::make_shared<HttpTask>();
    auto owner = std::make_shared<int>(0);
    captured = owner;
    HttpRequest request;
    request.url = server.url("/held");
    *task = client->send(request, [task, owner](HttpResult) {});
    // From here on only the completion's copy keeps the integer alive, so `captured` expires
    // exactly when the completion is destroyed.
    owner.reset();
    ASSERT_TRUE(scope.queue().runUntil([&] { return !server.requests().empty(); }, 10s));
    // Destroying the client posts `cancelled`, and the block ends without another turn of the
    // queue. The posted work is therefore dropped unrun, which is the path where
    // `PostedForRequest` clears the completion and breaks the ring.
    client.reset();
  }
  EXPECT_TRUE(captured.expired()) << "the completion outlived its queue";
  EXPECT_TRUE(queue.expired()) << "the request's state holds its queue";
  server.release();
}

class HttpClientFileTest : public HttpClientTest {
 protected:
  void SetUp() override {
    // The process id and the test's name keep folders apart when tests run in parallel processes.
    dir = std::filesystem::temp_directory_path() / ("wombat_http_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(HttpClientFileTest, MultipartStreamsFilesFromDisk) {
  TestServer server([](const ReceivedRequest&) { return ScriptedReply{}; });
  const auto file = dir / "photo.jpg";
  const std::string contents(200000, 'x');
  std::ofstream(file, std::ios::binary) << contents;

  HttpRequest request;
  request.method = HttpMethod::post;
  request.url = server.url("/upload");
  // The first part is read from a path and the second is text in memory. The file name to send
  // differs from the one on disk, so the check for `image.jpg` proves that the part's name is
  // used.
  request.multipart = {MultipartPart{"file", file, std::string("image.jpg"), std::string("image/jpeg")},
                       MultipartPart{"note", std::string("hello"), std::nullopt, std::nullopt}};
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(sendAndWait(request)));
  const ReceivedRequest received = server.requests().at(0);
  // `rfind` with position 0 can match only at the start, so this is a prefix test; the boundary
  // after it varies.
  EXPECT_EQ(received.headers.at("content-type").rfind("multipart/form-data; boundary=", 0), 0u);
  EXPECT_NE(received.body.find("name=\"file\"; filename=\"image.jpg\""), std::string::npos);
  EXPECT_NE(received.body.find("Content-Type: image/jpeg"), std::string::npos);
  EXPECT_NE(received.body.find(contents), std::string::npos);
  // The blank line directly after the name shows that a part without a file name or type gets
  // neither.
  EXPECT_NE(received.body.find("name=\"note\"\r\n\r\nhello"), std::string::npos);

  request.multipart[0].content = dir / "missing.jpg";
  EXPECT_EQ(errorKind(sendAndWait(request)), HttpError::Kind::encodingFailed);
  // The count is still 1: the missing file was found before anything reached the server.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HttpClientFileTest, DownloadsGoToTheDestinationFile) {
  const std::string contents(100000, 'd');
  TestServer server([&](const ReceivedRequest&) { return ScriptedReply::answer(200, contents); });
  HttpRequest request;
  request.url = server.url("/file");
  request.downloadDestination = dir / "out.bin";
  const HttpResult result = sendAndWait(request);
  const auto* response = std::get_if<HttpResponse>(&result);
  ASSERT_TRUE(response);
  // The bytes went to the file, so the body in memory stays empty.
  EXPECT_TRUE(response->body.empty());
  EXPECT_EQ(response->downloadedFile, dir / "out.bin");
  std::ifstream in(dir / "out.bin", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), contents);
  // The partial file went into place: nothing else is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

  // The parent folder does not exist, so the file cannot be opened and the request fails although
  // the server would answer.
  request.downloadDestination = dir / "no-such-dir" / "out.bin";
  EXPECT_EQ(errorKind(sendAndWait(request)), HttpError::Kind::fileError);
}

TEST_F(HttpClientFileTest, ReportsDownloadProgressOnTheMainQueueBeforeTheCompletion) {
  const std::string contents(300000, 'p');
  TestServer server([&](const ReceivedRequest&) { return ScriptedReply::answer(200, contents); });
  HttpRequest request;
  request.url = server.url("/file");
  request.downloadDestination = dir / "progress.bin";
  std::vector<std::uint64_t> received;
  std::optional<std::uint64_t> expected;
  bool completed = false;
  bool reportAfterCompletion = false;
  // Reports are posted to the queue by curl's write path, so this checks both the thread they run
  // on and their order relative to the completion.
  request.onProgress = [&](std::uint64_t bytes, std::optional<std::uint64_t> total) {
    EXPECT_TRUE(runloop::MainQueue::shared().isMainThread());
    if (completed) reportAfterCompletion = true;
    received.push_back(bytes);
    expected = total;
  };
  client.send(std::move(request), [&](HttpResult) { completed = true; });
  ASSERT_TRUE(scope.queue().runUntil([&] { return completed; }, 10s));
  // The condition is never true, so this turns the queue for the full 50 ms and gives a stray late
  // report time to show itself.
  scope.queue().runUntil([] { return false; }, 50ms);
  EXPECT_FALSE(reportAfterCompletion);
  ASSERT_FALSE(received.empty());
  // Each report carries the total received so far, not the size of the latest chunk, so the values
  // may repeat but never fall.
  EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
  EXPECT_LE(received.back(), contents.size());
  // The expected total is taken from the answer's Content-Length, here 300000.
  EXPECT_EQ(expected, contents.size());
}

}  // namespace
}  // namespace wombat::http
