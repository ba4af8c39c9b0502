// The chat as a host's user meets it, in the real engine against the stand-in service, under Xvfb
// (scripts/run-with-xvfb.sh): the host sets the library up and opens the chat, the user writes,
// the operator answers over the socket, and the user rates the operator from the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "tools/local_service/local_service.h"
#include "wombat/navigation/navigation_view.h"
#include "wombat/navigation/wb_navigation_controller.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/reachability/reachability_source.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/web/webkit_web_engine.h"
#include "wombat/public/road_graph_test_support.h"
#include "wombat/sdk/sdk_app.h"
#include "wombat/sdk/sdk_test_support.h"
#include "wombat/sdk/wombat.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/webscreens/screens/message_list_screen.h"

namespace wombat {
namespace {

using namespace std::chrono_literals;

class WebKitChatRoadTest : public ::testing::Test {
 protected:
  runloop::ScopedMainQueue queue{std::make_shared<runloop::SystemClock>()};
  sdk_test::ScopedDefaultsFolder folder;
  local_service::LocalService service;
  bundle::TemporaryBundle library;
  ReachabilityService reachability{
      std::make_shared<reachability::ManualReachabilitySource>(reachability::NetworkState::reachableViaWiredOrWiFi)};
  std::unique_ptr<road_test::RoadGraph> graph;

  void SetUp() override {
    ASSERT_TRUE(web::WebKitWebEngine::isAvailable()) << "no display: run under scripts/run-with-xvfb.sh";
    service.start();
    library.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string><key>wssUrl</key><string>" +
                           service.socketUrl() + "</string><key>widgetUrl</key><string>" + service.widgetBaseUrl() +
                           "</string>");
    bundle::setLibraryBundleDirectory(library.directory());
    bundle::setPreferredLanguages(std::vector<std::string>{"en"});
    graph = std::make_unique<road_test::RoadGraph>(service.baseUrl(), reachability);
  }

  void TearDown() override {
    graph.reset();
    ui::WindowList::shared().reset();
    bundle::setPreferredLanguages(std::nullopt);
    bundle::setLibraryBundleDirectory(std::nullopt);
  }

  SdkApp& app() const { return *graph->app; }

  bool waitFor(const std::function<bool()>& done) { return queue.queue().runUntil(done, 20s); }

  /// The chat screen on top of the chat window; none while another screen (or none) is up.
  std::shared_ptr<MessageListScreen> chatScreen() const {
    return std::dynamic_pointer_cast<MessageListScreen>(app().getTopViewController());
  }

  /// The JSON value of `script` in the chat page, "undefined" for none, or what went wrong.
  std::string page(const std::string& script) {
    auto screen = chatScreen();
    if (!screen) return "<no chat screen>";
    auto answer = std::make_shared<std::optional<web::ScriptResult>>();
    screen->messageListWebView()->engine().evaluateScript(
        script, [answer](web::ScriptResult result) { *answer = std::move(result); });
    if (!waitFor([&] { return answer->has_value(); })) return "<no answer>";
    if (!(*answer)->error.empty()) return "<error: " + (*answer)->error + ">";
    return (*answer)->json.value_or("undefined");
  }

  /// Waits until `script` reads `expected` (JSON) in the chat page; the page may still be loading.
  bool waitForPage(const std::string& script, const std::string& expected) {
    std::string last;
    if (waitFor([&] { return (last = page(script)) == expected; })) return true;
    ADD_FAILURE() << script << "\n  reads " << last << "\n  not " << expected;
    return false;
  }

  /// The text of the page's row of the message with `body`, as JSON; "null" when there is none.
  static std::string rowWith(const std::string& body) {
    return std::string("(function () { var rows = document.querySelectorAll('#messages .item');") +
           " for (var i = 0; i < rows.length; ++i) { var text = rows[i].querySelector('.text').textContent;" +
           " if (text.indexOf('" + body + "') >= 0) return rows[i].dataset.direction + ': ' + text; }" +
           " return null; })()";
  }

  /// How many rows of the page show a message with `body`.
  static std::string rowsWith(const std::string& body) {
    return std::string("Array.prototype.filter.call(document.querySelectorAll('#messages .item'), function (row) {") +
           " return row.querySelector('.text').textContent.indexOf('" + body + "') >= 0; }).length";
  }

  /// Taps the middle of `view` in the chat window.
  void tapInChat(const ui::View& view) const {
    auto window = std::dynamic_pointer_cast<ui::Window>(app().windowChat());
    ASSERT_NE(window, nullptr);
    const auto bounds = view.bounds();
    ui::tap(window, view.convert(ui::Point{bounds.x + bounds.width / 2, bounds.y + bounds.height / 2}, window.get()));
  }
};

TEST_F(WebKitChatRoadTest, TheUserWritesTheOperatorAnswersOverTheSocketAndTheUsersRatingReachesTheService) {
  Wombat& sdk = *graph->sdk;
  sdk_test::HandlerOutcome setup;
  sdk.setup(service.config().apiKey, setup.success(), setup.failure());
  ASSERT_TRUE(waitFor([&] { return setup.done; }));
  ASSERT_EQ(setup.error, "");
  const auto settings = app().networkSetting().value();
  ASSERT_NE(settings, nullptr);

  // The chat opens on the chat screen; its page loads from the widget host and is initialised
  // with the stand-in's settings and its welcome message.
  sdk.openChat();
  ASSERT_TRUE(waitFor([&] { return chatScreen() != nullptr; }));
  ASSERT_TRUE(waitForPage("standIn.calls.some(function (c) { return c.name === 'initDialogue'; })", "true"));
  EXPECT_EQ(page("standIn.settings.app.name"), "\"Stand-in Support\"");
  ASSERT_TRUE(waitForPage(rowWith("Hello! How can we help?"), "\"a2u: Hello! How can we help?\""));
  auto navigation = std::dynamic_pointer_cast<WBNavigationController>(app().windowChat()->rootViewController());
  ASSERT_NE(navigation, nullptr);
  ASSERT_TRUE(navigation->navigationView->state());
  EXPECT_EQ(navigation->navigationView->state()->kind(), NavigationViewState::Kind::hide)
      << "the loading state is gone once the page shows the chat";
  // Its white overlay fades out before the screen under it takes touches.
  ASSERT_TRUE(waitFor([&] { return navigation->navigationView->overlay() == nullptr; }));

  // The user types a message into the composer and sends it: it starts the conversation, which
  // becomes the open one, and the page shows the message.
  auto screen = chatScreen();
  auto bar = screen->inputBar();
  ASSERT_FALSE(bar->isHidden());
  bar->textView()->insertText("Hello from the road");
  queue.queue().runPending();
  tapInChat(*bar->sendButton());
  ASSERT_TRUE(waitFor([&] { return !service.requests("POST", "users/*/startconversation").empty(); }));
  EXPECT_EQ(service.requests("POST", "users/*/startconversation").front().formValue("body"), "Hello from the road");
  EXPECT_EQ(bar->textView()->text(), "") << "the composer is emptied once the message is on its way";
  ASSERT_TRUE(waitFor([&] { return app().repositories().currentState->dialogId().value().has_value(); }));
  const std::string dialogId = *app().repositories().currentState->dialogId().value();
  EXPECT_EQ(service.world().dialogsOf(settings->userId).size(), 1u);
  ASSERT_TRUE(waitForPage(rowWith("Hello from the road"), "\"u2a: Hello from the road\""));
  EXPECT_EQ(page(rowWith("Hello! How can we help?")), "null") << "the welcome message leaves with the empty chat";

  // The composer stays for the chat's conversation: a second message is a reply in it.
  ASSERT_FALSE(bar->isHidden());
  bar->textView()->insertText("Are you there?");
  queue.queue().runPending();
  tapInChat(*bar->sendButton());
  ASSERT_TRUE(waitFor([&] { return !service.requests("POST", "conversations/*/reply").empty(); }));
  const auto reply = service.requests("POST", "conversations/*/reply").front();
  EXPECT_EQ(reply.routePath, "conversations/" + dialogId + "/reply");
  EXPECT_EQ(reply.formValue("body"), "Are you there?");
  ASSERT_TRUE(waitForPage(rowWith("Are you there?"), "\"u2a: Are you there?\""));
  // The service's echo over the socket takes the place of the local copy: one row, the service's id.
  const auto sent = service.world().dialog(dialogId)->messages.back();
  ASSERT_EQ(sent.body, "Are you there?");
  ASSERT_TRUE(waitForPage("!!document.getElementById('message-" + sent.id + "')", "true"));
  EXPECT_EQ(page(rowsWith("Are you there?")), "1");
  EXPECT_TRUE(waitForPage("document.querySelector('#message-" + sent.id + " .state').dataset.status", "\"\""))
      << "the echoed message no longer shows as loading";

  // The operator answers; the answer comes over the socket (the page's messages are not asked
  // for again) and shows on the page.
  ASSERT_TRUE(waitFor([&] { return service.openSocketCount() > 0; }));
  service.clearRequests();
  service.world().addOperatorMessage(dialogId, "How can I help?");
  ASSERT_TRUE(waitForPage(rowWith("How can I help?"), "\"a2u: How can I help?\""));
  EXPECT_TRUE(service.requests("GET", "conversations/*/parts").empty());

  // The operator asks for a rating; the user gives five from the page, and the vote reaches the
  // service as the request's meta data.
  const auto request = service.world().addOperatorMessage(dialogId, "Please rate us", "vote");
  ASSERT_TRUE(request);
  const std::string buttons = "document.querySelectorAll('#message-" + request->id + " .rate').length";
  ASSERT_TRUE(waitForPage(buttons, "5"));
  EXPECT_EQ(page("document.querySelectorAll('#message-" + request->id + " .rate')[4].click(); 0"), "0");
  ASSERT_TRUE(waitFor([&] { return !service.requests("POST", "conversationparts/*/meta_data").empty(); }));
  const auto vote = service.requests("POST", "conversationparts/*/meta_data").front();
  EXPECT_EQ(vote.routePath, "conversationparts/" + request->id + "/meta_data");
  EXPECT_EQ(vote.formValue("meta_data"), R"({"vote":5})");
  EXPECT_EQ(vote.queryValue("auth_token"), settings->token);
  const auto rated = service.world().dialog(dialogId);
  ASSERT_TRUE(rated);
  const auto stored = std::find_if(rated->messages.begin(), rated->messages.end(),
                                   [&](const local_service::WorldMessage& m) { return m.id == request->id; });
  ASSERT_NE(stored, rated->messages.end());
  EXPECT_EQ(stored->metaDataText, std::optional<std::string>(R"({"vote":5})"));
  EXPECT_TRUE(waitForPage("standIn.completed.indexOf('sendEvaluation') >= 0", "true")) << "the command is confirmed";

  // Closed and opened again, the chat shows the same conversation from the service.
  sdk.closeChat();
  ASSERT_TRUE(waitFor([&] { return app().windowChat() == nullptr; }));
  sdk.openChat();
  ASSERT_TRUE(waitFor([&] { return chatScreen() != nullptr; }));
  ASSERT_TRUE(waitForPage(rowWith("How can I help?"), "\"a2u: How can I help?\""));
  EXPECT_EQ(page(rowWith("Hello from the road")), "\"u2a: Hello from the road\"");
  EXPECT_EQ(page(rowWith("Hello! How can we help?")), "null");
  EXPECT_EQ(app().repositories().currentState->dialogId().value(), dialogId);

  sdk.closeChat();
  ASSERT_TRUE(waitFor([&] { return app().windowChat() == nullptr; }));
}

}  // namespace
}  // namespace wombat
