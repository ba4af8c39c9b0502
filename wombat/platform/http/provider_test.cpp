#include "wombat/platform/http/provider.h"

#include <gtest/gtest.h>

#include <optional>

#include "wombat/platform/http/test_server.h"

namespace wombat::http {
namespace {

using namespace std::chrono_literals;
using testsupport::ReceivedRequest;
using testsupport::ScriptedReply;
using testsupport::TestServer;

struct EchoTarget {
  std::string base;
  std::string pathText;
  RequestTask taskValue = RequestTask::plain();

  std::string baseURL() const { return base; }
  std::string path() const { return pathText; }
  HttpMethod method() const { return HttpMethod::post; }
  RequestTask task() const { return taskValue; }
  HttpHeaders headers() const { return {}; }
};

struct RecordingPlugin : Plugin {
  void prepare(HttpRequest& request) override { request.headers.emplace_back("X-Prepared", "1"); }
  void willSend(const HttpRequest& request) override { sent.push_back(request.url); }
  void didReceive(const HttpResult& result, const HttpRequest&) override { ++received; }
  std::vector<std::string> sent;
  int received = 0;
};

class ProviderTest : public ::testing::Test {
 protected:
  HttpResult sendAndWait(const Provider<EchoTarget>& provider, const EchoTarget& target) {
    std::optional<HttpResult> result;
    provider.send(target, [&](HttpResult r) { result = std::move(r); });
    EXPECT_TRUE(scope.queue().runUntil([&] { return result.has_value(); }, 10s));
    return result.value_or(HttpError(HttpError::Kind::other, "no result"));
  }

  runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
  TestServer server{[](const ReceivedRequest&) { return ScriptedReply::answer(201, "ok"); }};
};

TEST_F(ProviderTest, SendsTheEndpointThroughThePlugins) {
  auto plugin = std::make_shared<RecordingPlugin>();
  auto provider = std::make_shared<Provider<EchoTarget>>(std::vector<std::shared_ptr<Plugin>>{plugin});
  const EchoTarget target{
      server.url("/v1/"), "users/7/events",
      RequestTask::bodyParametersWithQuery({{"event", "open"}}, FormEncoding::body(), {{"k", "v"}})};
  const HttpResult result = sendAndWait(*provider, target);
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(result));
  EXPECT_EQ(std::get<HttpResponse>(result).statusCode, 201);

  const ReceivedRequest received = server.requests().at(0);
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.target, "/v1/users/7/events?k=v");
  EXPECT_EQ(received.body, "event=open");
  EXPECT_EQ(received.headers.at("x-prepared"), "1");
  EXPECT_EQ(plugin->sent, std::vector<std::string>{server.url("/v1/users/7/events?k=v")});
  EXPECT_EQ(plugin->received, 1);
}

TEST_F(ProviderTest, ARequestThatCannotBeBuiltFailsOnTheMainQueue) {
  Provider<EchoTarget> provider;
  bool called = false;
  provider.send(EchoTarget{"no url", "x"}, [&](HttpResult r) {
    called = true;
    ASSERT_TRUE(std::holds_alternative<HttpError>(r));
    EXPECT_EQ(std::get<HttpError>(r).kind(), HttpError::Kind::badUrl);
  });
  EXPECT_FALSE(called);  // never synchronously
  EXPECT_TRUE(scope.queue().runUntil([&] { return called; }, 10s));

  const auto result = sendAndWait(
      provider, EchoTarget{server.url("/"), "x", RequestTask::withParameters({{"k", "\xff"}}, FormEncoding::body())});
  ASSERT_TRUE(std::holds_alternative<HttpError>(result));
  EXPECT_EQ(std::get<HttpError>(result).kind(), HttpError::Kind::encodingFailed);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ProviderTest, AReleasedProviderSendsNothingAndTheStreamEndsCancelled) {
  auto provider = std::make_shared<Provider<EchoTarget>>();
  const auto stream = Provider<EchoTarget>::request(provider, EchoTarget{server.url("/"), "x"});
  provider.reset();
  int values = 0;
  std::optional<HttpError::Kind> failure;
  auto subscription = stream.subscribe([&](const HttpResponse&) { ++values; },
                                       [&](std::exception_ptr e) {
                                         try {
                                           std::rethrow_exception(e);
                                         } catch (const HttpError& error) {
                                           failure = error.kind();
                                         }
                                       });
  // At once: no answer can come, so the caller is not left waiting.
  EXPECT_EQ(failure, HttpError::Kind::cancelled);
  // A request that is sent afterwards comes back, so the unsent one had every chance.
  auto other = std::make_shared<Provider<EchoTarget>>();
  EXPECT_TRUE(std::holds_alternative<HttpResponse>(sendAndWait(*other, EchoTarget{server.url("/"), "probe"})));
  EXPECT_EQ(values, 0);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/probe");
}

TEST_F(ProviderTest, TheStreamCarriesTheAnswerOrTheTransportFailure) {
  auto provider = std::make_shared<Provider<EchoTarget>>();
  std::vector<long> statuses;
  bool completed = false;
  provider->request(EchoTarget{server.url("/"), "x"})
      .subscribe([&](const HttpResponse& r) { statuses.push_back(r.statusCode); }, {}, [&] { completed = true; })
      .detach();
  ASSERT_TRUE(scope.queue().runUntil([&] { return completed; }, 10s));
  EXPECT_EQ(statuses, std::vector<long>{201});

  std::optional<HttpError::Kind> failure;
  provider->request(EchoTarget{"bad", "x"})
      .subscribe({},
                 [&](std::exception_ptr e) {
                   try {
                     std::rethrow_exception(e);
                   } catch (const HttpError& error) {
                     failure = error.kind();
                   }
                 })
      .detach();
  ASSERT_TRUE(scope.queue().runUntil([&] { return failure.has_value(); }, 10s));
  EXPECT_EQ(*failure, HttpError::Kind::badUrl);
}

TEST_F(ProviderTest, DisposingCancelsTheTransfer) {
  TestServer slow([](const ReceivedRequest&) { return ScriptedReply::hold(); });
  auto provider = std::make_shared<Provider<EchoTarget>>();
  int events = 0;
  auto subscription = provider->request(EchoTarget{slow.url("/"), "held"})
                          .subscribe([&](const HttpResponse&) { ++events; }, [&](std::exception_ptr) { ++events; });
  ASSERT_TRUE(scope.queue().runUntil([&] { return !slow.requests().empty(); }, 10s));
  subscription.dispose();
  slow.release();
  // The next request's answer arrives after anything the cancelled one could have produced.
  EXPECT_TRUE(std::holds_alternative<HttpResponse>(sendAndWait(*provider, EchoTarget{server.url("/"), "after"})));
  EXPECT_EQ(events, 0);
}

}  // namespace
}  // namespace wombat::http
