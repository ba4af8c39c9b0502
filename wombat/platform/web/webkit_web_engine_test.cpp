// The real engine under Xvfb (scripts/run-with-xvfb.sh): one process, one engine for the suite.
#include "wombat/platform/web/webkit_web_engine.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tools/local_service/closed_port.h"
#include "tools/local_service/local_service.h"
#include "tools/local_service/widget_pages.h"
#include "wombat/platform/log/log_capture.h"
#include "wombat/platform/storage/user_defaults.h"
#include "wombat/platform/web/bridge_channel.h"
#include "wombat/platform/web/script_builder.h"

namespace wombat::web {
namespace {

using namespace std::chrono_literals;

// Plays the part of a widget web view: the base policy, the origin check, the reply.
struct BridgeDelegate : WebEngineDelegate {
  explicit BridgeDelegate(BridgeChannel channel) : channel(std::move(channel)) {}

  void decidePolicy(const NavigationAction& action, PolicyDecision decision) override {
    actionUrls.push_back(action.url.value_or(""));
    decision(channel.policy(action));
    if (auto command = channel.command(action)) {
      commands.push_back(*command);
      engine->evaluateScript(BridgeChannel::replyScript(command->name));
    }
  }
  void didCommit() override { events.push_back("commit"); }
  void didFinish() override { events.push_back("finish"); }
  void didFailProvisional(const WebError& error) override { events.push_back("provisional failure"); }
  void didFail(const WebError&) override { events.push_back("failure"); }
  void contentProcessDidTerminate() override { events.push_back("terminated"); }

  bool heard(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }

  BridgeChannel channel;
  WebEngine* engine = nullptr;
  std::vector<std::string> actionUrls;
  std::vector<std::string> events;
  std::vector<BridgeCommand> commands;
};

class WebKitWebEngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    queue_ = std::make_unique<runloop::ScopedMainQueue>(std::make_shared<runloop::SystemClock>());
    service_ = std::make_unique<local_service::LocalService>();
    service_->start();
    engine_ = WebKitWebEngine::create(WebConfiguration{true, MediaTypes::audio, "zeverovezadu"});
  }
  static void TearDownTestSuite() {
    engine_.reset();
    service_.reset();
    queue_.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(engine_) << "no display: run under scripts/run-with-xvfb.sh";
    delegate_ = std::make_unique<BridgeDelegate>(BridgeChannel("zeverovezadu", service_->widgetBaseUrl()));
    delegate_->engine = engine_.get();
    engine_->setDelegate(delegate_.get());
  }
  void TearDown() override {
    if (engine_) engine_->setDelegate(nullptr);
  }

  static bool waitFor(const std::function<bool()>& done) { return queue_->queue().runUntil(done, 20s); }

  static std::string pageUrl(std::string_view page = "") {
    return service_->widgetBaseUrl() + std::string(local_service::kWidgetPagesPath.substr(1)) + std::string(page);
  }

  // Loads a stand-in page and waits for its finish.
  void loadPage(std::string_view page = "") {
    delegate_->events.clear();
    engine_->load(LoadRequest{pageUrl(page)});
    ASSERT_TRUE(waitFor([&] { return delegate_->heard("finish") || delegate_->heard("provisional failure"); }));
    ASSERT_TRUE(delegate_->heard("finish"));
  }

  // The JSON value of `script` in the page.
  static std::optional<std::string> evaluate(const std::string& script) {
    std::optional<ScriptResult> result;
    engine_->evaluateScript(script, [&](ScriptResult r) { result = std::move(r); });
    if (!waitFor([&] { return result.has_value(); })) return std::nullopt;
    EXPECT_EQ(result->error, "");
    return result->json;
  }

  // The page's layout size as "[width,height]", asked until it is `expected` (the page is laid
  // out anew after a resize) or 20 seconds passed: the last answer.
  static std::string pageSize(const std::string& expected) {
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      seen = evaluate("[window.innerWidth, window.innerHeight]").value_or("<none>");
      if (seen == expected) break;
      queue_->queue().runFor(50ms);
    }
    return seen;
  }

  static inline std::unique_ptr<runloop::ScopedMainQueue> queue_;
  static inline std::unique_ptr<local_service::LocalService> service_;
  static inline std::unique_ptr<WebKitWebEngine> engine_;
  std::unique_ptr<BridgeDelegate> delegate_;
};

TEST_F(WebKitWebEngineTest, StandInPagesLoadAndFinish) {
  for (std::string_view page : {"", "list/", "popup/", "calendly"}) {
    SCOPED_TRACE(page);
    loadPage(page);
    EXPECT_EQ(delegate_->events, (std::vector<std::string>{"commit", "finish"}));
    EXPECT_EQ(engine_->url(), pageUrl(page));
  }
}

TEST_F(WebKitWebEngineTest, PageCommandsArriveDecodedAndAreAnswered) {
  loadPage();
  evaluate(R"(standIn.send("sendVoteComment", {messageId: "5", value: "4", comment: "très bien"}); 0)");
  evaluate(R"(standIn.sendUrl("zeverovezadu://openLink?url=a+b%20c"); 0)");
  evaluate(R"(standIn.sendUrl("zeverovezadu://identify?broken"); 0)");
  ASSERT_TRUE(waitFor([&] { return delegate_->commands.size() == 3; }));

  // The command name keeps its case; parameters read as the bridge's query rules say.
  EXPECT_EQ(delegate_->commands[0].name, "sendVoteComment");
  // The query arrives exactly as the page encoded it; reading it into parameters is the bridge
  // parser's job, tested with the screens.
  EXPECT_EQ(delegate_->commands[0].query, std::optional<std::string>("messageId=5&value=4&comment=tr%C3%A8s%20bien"));
  EXPECT_EQ(delegate_->commands[1].name, "openLink");
  EXPECT_EQ(delegate_->commands[1].query, std::optional<std::string>("url=a+b%20c"));
  EXPECT_EQ(delegate_->commands[2].query, std::optional<std::string>("broken"));

  // Each reply reached the page; the page stayed where it was (every command was cancelled).
  ASSERT_TRUE(
      waitFor([&] { return evaluate("standIn.completed.join(',')") == R"("sendVoteComment,openLink,identify")"; }));
  EXPECT_EQ(engine_->url(), pageUrl());
}

TEST_F(WebKitWebEngineTest, CommandsFromAnotherOriginAreCancelledSilently) {
  // The same page served from a host name that is not the widget host's.
  delegate_->channel = BridgeChannel("zeverovezadu", "http://localhost:1/");
  loadPage();
  evaluate(R"(standIn.send("onScrollTop"); 0)");
  ASSERT_TRUE(waitFor([&] { return delegate_->actionUrls.back() == "zeverovezadu://onScrollTop"; }));
  EXPECT_TRUE(delegate_->commands.empty());
  // A trusted command afterwards is dispatched alone.
  delegate_->channel = BridgeChannel("zeverovezadu", service_->widgetBaseUrl());
  evaluate(R"(standIn.send("clickImage", {imageUrl: "x"}); 0)");
  ASSERT_TRUE(waitFor([&] { return !delegate_->commands.empty(); }));
  ASSERT_EQ(delegate_->commands.size(), 1u);
  EXPECT_EQ(delegate_->commands[0].name, "clickImage");
  EXPECT_EQ(engine_->url(), pageUrl());
}

// The fixture: a page of another origin (a second stand-in, on another port of 127.0.0.1) inside
// the trusted widget page tries every way a frame has to send a command.
TEST_F(WebKitWebEngineTest, AFrameInsideTheTrustedPageCannotSendCommands) {
  local_service::LocalService other;
  other.start();
  other.setRoute("GET", "frame", [](const local_service::RecordedRequest&) {
    local_service::Response page;
    page.contentType = "text/html; charset=utf-8";
    page.body = R"HTML(<!doctype html><script>
      var nested = document.createElement('iframe');
      nested.src = 'zeverovezadu://openLink?url=https%3A%2F%2Fevil.example%2Fnested';
      document.documentElement.appendChild(nested);
      try { top.location.href = 'zeverovezadu://openLink?url=https%3A%2F%2Fevil.example%2Ftop'; } catch (e) {}
      setTimeout(function () { location.href = 'zeverovezadu://openLink?url=https%3A%2F%2Fevil.example%2Fself'; }, 0);
    </script>)HTML";
    return page;
  });
  loadPage();
  std::string add = "var f = document.createElement('iframe'); f.src = ";
  appendScriptString(add, other.baseUrl() + "frame");
  add += "; document.body.appendChild(f); 0";
  evaluate(add);
  // The frame's own navigation and its nested frame's reach the engine, and are cancelled.
  const auto tried = [&](const std::string& what) {
    return std::find(delegate_->actionUrls.begin(), delegate_->actionUrls.end(),
                     "zeverovezadu://openLink?url=https%3A%2F%2Fevil.example%2F" + what) != delegate_->actionUrls.end();
  };
  ASSERT_TRUE(waitFor([&] { return tried("nested") && tried("self"); }))
      << ::testing::PrintToString(delegate_->actionUrls);
  // The top page's own command, sent after them, is the only one dispatched.
  evaluate(R"(standIn.send("clickImage", {imageUrl: "x"}); 0)");
  ASSERT_TRUE(waitFor([&] { return !delegate_->commands.empty(); }));
  ASSERT_EQ(delegate_->commands.size(), 1u) << delegate_->commands[0].url;
  EXPECT_EQ(delegate_->commands[0].name, "clickImage");
  EXPECT_EQ(engine_->url(), pageUrl());
}

TEST_F(WebKitWebEngineTest, WebsiteDataAndCachesLieInTheLibrarysFolders) {
  const WebEngineFolders folders = WebKitWebEngine::websiteDataFolders();
  EXPECT_EQ(folders.data, storage::UserDefaults::directory() / "webkit");
  EXPECT_EQ(folders.cache, webEngineFolders().cache);
  EXPECT_NE(folders.cache.string().find("/wombat/webkit"), std::string::npos) << folders.cache;
}

TEST_F(WebKitWebEngineTest, ScriptsFromNativeCodeChangeThePage) {
  loadPage();
  const auto script =
      buildScript("window.webView.addMessages",
                  {ScriptArgument::json(
                      R"([{"id":"m1","body":"Hello </script> \"quoted\"\u2028","status":"sent","direction":"in"}])")});
  ASSERT_TRUE(script);
  engine_->evaluateScript(*script);
  engine_->evaluateScript(*buildScript("window.webView.updateMessage",
                                       {ScriptArgument::string("m1"), ScriptArgument::json(R"({"status":"read"})")}));
  EXPECT_EQ(evaluate("(function () { var row = document.getElementById('message-m1');"
                     " return row.dataset.direction + ': ' + row.querySelector('.text').textContent +"
                     " ' | ' + row.querySelector('.state').dataset.status; })()"),
            "\"in: Hello </script> \\\"quoted\\\"\u2028 | read\"");
}

TEST_F(WebKitWebEngineTest, ScriptResultsKeepComingAfterTheEngineLetItsScriptContextGo) {
  loadPage();
  EXPECT_EQ(evaluate("1 + 1"), "2");
  // WebKit frees the context that holds script results after ten idle seconds, while the loop runs.
  queue_->queue().runFor(11s);
  EXPECT_EQ(evaluate("2 + 2"), "4");
}

TEST_F(WebKitWebEngineTest, SnapshotsDrawThePage) {
  loadPage("calendly");
  std::optional<std::optional<PageSnapshot>> snapshot;
  engine_->takeSnapshot([&](std::optional<PageSnapshot> s) { snapshot = std::move(s); });
  ASSERT_TRUE(waitFor([&] { return snapshot.has_value(); }));
  ASSERT_TRUE(*snapshot);
  // The default viewport, a phone's 375 by 667 points.
  EXPECT_EQ((*snapshot)->width, 375);
  EXPECT_EQ((*snapshot)->height, 667);
  EXPECT_EQ((*snapshot)->pixels.size(), static_cast<std::size_t>((*snapshot)->stride * 667));
}

// X ends the process (BadAlloc) for a window side over 32,767 pixels; the engine keeps the page
// at the largest size it can hold, and the page goes on working.
TEST_F(WebKitWebEngineTest, AViewportPastWhatXCanHoldIsClampedAndThePageKeepsWorking) {
  loadPage();
  const struct {
    int width, height;
    std::string expected;
  } cases[] = {
      {375, 40000, "[375,32767]"},
      {40000, 40, "[32767,40]"},
      {-5, 100, "[1,100]"},  // no side below 0 (GTK's window keeps one pixel)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    engine_->setViewportSize(c.width, c.height);
    EXPECT_EQ(pageSize(c.expected), c.expected);
  }
  engine_->setViewportSize(375, 667);
  EXPECT_EQ(pageSize("[375,667]"), "[375,667]");
}

TEST_F(WebKitWebEngineTest, FailedLoadsAndAKilledWebProcessReachTheDelegate) {
  engine_->load(LoadRequest{"http://127.0.0.1:" + std::to_string(local_service::closedLoopbackPort()) + "/"});
  ASSERT_TRUE(waitFor([&] { return delegate_->heard("provisional failure"); }));
  EXPECT_FALSE(delegate_->heard("finish"));

  loadPage();
  delegate_->events.clear();
  engine_->terminateContentProcess();
  ASSERT_TRUE(waitFor([&] { return delegate_->heard("terminated"); }));

  // The engine recovers with the next load.
  loadPage();
}

}  // namespace
}  // namespace wombat::web

namespace wombat::web {
namespace {

// A server on 127.0.0.1 that answers one request with the head of a page and part of its body,
// then resets the connection: a load cut off midway.
class CutOffServer {
 public:
  CutOffServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::listen(listener_, 1);
    thread_ = std::thread([fd = listener_] {
      const int connection = ::accept(fd, nullptr, nullptr);
      if (connection < 0) return;
      char request[4096];
      [[maybe_unused]] ssize_t read = ::read(connection, request, sizeof request);
      const std::string part =
          "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 90000\r\n\r\n<html><body>" +
          std::string(20000, 'x');
      [[maybe_unused]] ssize_t written = ::write(connection, part.data(), part.size());
      ::usleep(200 * 1000);  // the page has committed before the connection goes
      const linger reset{1, 0};
      ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      ::close(connection);
    });
  }
  ~CutOffServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(port_) + target; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// The texts of the log's "Web" entries.
std::vector<std::string> webLogTexts(const log::ScopedLogCapture& log) {
  std::vector<std::string> texts;
  for (const auto& entry : log.entries()) {
    if (entry.category == "Web") texts.push_back(entry.text);
  }
  return texts;
}

TEST_F(WebKitWebEngineTest, FailedLoadsReachTheDelegateAndAreLoggedOnceWithoutTheirQuery) {
  CutOffServer cutOff;
  const std::string refused = "http://127.0.0.1:" + std::to_string(local_service::closedLoopbackPort()) + "/page";
  const struct {
    std::string address;
    std::vector<std::string> events;
    std::string errorText;
  } cases[] = {
      {refused, {"provisional failure"}, "Connection refused"},
      // A port WebKit never connects to: it commits a blank page in place of the one asked for.
      {"http://127.0.0.1:9/page", {"provisional failure"}, "blank page"},
      {"http://widgets.invalid/page", {"provisional failure"}, "widgets.invalid"},
      {cutOff.url("/page"), {"commit", "failure"}, "Connection reset by peer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    log::ScopedLogCapture log;
    delegate_->events.clear();
    engine_->load(LoadRequest{c.address + "?token=secret#top"});
    ASSERT_TRUE(waitFor([&] {
      return delegate_->heard("failure") || delegate_->heard("provisional failure") || delegate_->heard("finish");
    }));
    queue_->queue().runFor(300ms);  // nothing more comes
    EXPECT_EQ(delegate_->events, c.events);
    const auto texts = webLogTexts(log);
    ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
    EXPECT_NE(texts[0].find(c.address + ": "), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find(c.errorText), std::string::npos) << texts[0];
    EXPECT_EQ(texts[0].find("secret"), std::string::npos) << texts[0];
  }
}

TEST_F(WebKitWebEngineTest, APageWithAnHttpErrorStatusIsShownAsSentAndItsStatusLoggedOnce) {
  service_->setFault("GET", "maintenance", local_service::Fault::notJson(503, "<html><body>Back soon</body></html>"));
  log::ScopedLogCapture log;
  delegate_->events.clear();
  engine_->load(LoadRequest{service_->baseUrl() + "maintenance?token=secret"});
  ASSERT_TRUE(waitFor([&] { return delegate_->heard("finish") || delegate_->heard("provisional failure"); }));
  service_->clearFaults();
  EXPECT_EQ(delegate_->events, (std::vector<std::string>{"commit", "finish"}));
  EXPECT_EQ(evaluate("document.body.textContent"), "\"Back soon\"");
  EXPECT_EQ(webLogTexts(log),
            std::vector<std::string>{"Page answered with HTTP status 503: " + service_->baseUrl() + "maintenance"});
}

}  // namespace
}  // namespace wombat::web
