// The chat page's bridge over the real engine and the stand-in's chat page, under Xvfb
// (scripts/run-with-xvfb.sh).
#include <gtest/gtest.h>

#include "tools/local_service/local_service.h"
#include "wombat/api/reachability_service.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/reachability/reachability_source.h"
#include "wombat/platform/web/webkit_web_engine.h"
#include "wombat/sdk/sdk_repositories.h"
#include "wombat/state/messenger_repository.h"
#include "wombat/webscreens/pages/message_list_web_view.h"

namespace wombat {
namespace {

using namespace std::chrono_literals;

// Checks both directions of the bridge: a command sent by page script has to come out of
// openImage, and calls made on the view have to show up in what the page recorded.
TEST(WebKitChatPageTest, ThePagesCommandArrivesAsAnEventAndTheCallsReachThePage) {
  // Declared first so that it is destroyed last, after the view and the service that are made
  // below it.
  runloop::ScopedMainQueue queue(std::make_shared<runloop::SystemClock>());
  local_service::LocalService service;
  service.start();
  bundle::TemporaryBundle library;
  library.writeInfoPlist("<key>widgetUrl</key><string>" + service.widgetBaseUrl() + "</string>");
  bundle::setLibraryBundleDirectory(library.directory());
  bundle::setPreferredLanguages(std::vector<std::string>{"en"});
  ReachabilityService reachability(
      std::make_shared<reachability::ManualReachabilitySource>(reachability::NetworkState::reachableViaWiredOrWiFi));

  const SdkRepositories repositories =
      SdkRepositories::make(std::make_shared<storage::UserDefaults>(library.directory() / "state.plist"));
  WebViewEnvironment environment;
  environment.reachability = &reachability;
  environment.repositories = repositories;
  environment.makeEngine = [](const web::WebConfiguration& configuration) -> std::unique_ptr<web::WebEngine> {
    return web::WebKitWebEngine::create(configuration);
  };
  ASSERT_TRUE(web::WebKitWebEngine::isAvailable()) << "no display: run under scripts/run-with-xvfb.sh";
  auto view = MessageListWebView::make(nullptr, environment);
  rx::DisposeBag bag;
  std::vector<std::string> images;
  view->openImage().subscribe([&](const auto& url) { images.push_back(url.value_or("<none>")); }).disposed(bag);

  view->loadPage();
  // The real engine makes progress only while the main queue runs, so each wait runs it until the
  // condition holds or 20 seconds pass.
  ASSERT_TRUE(queue.queue().runUntil([&] { return view->didFinishLoad().value(); }, 20s));

  Messenger messenger;
  // Deliberately differs from the preferred language "en" set above; the page is expected to see
  // "en", so the device's language wins over the messenger's.
  messenger.connectData = JsonValue::object({{"locale", JsonValue::string("de")}});
  // Has to come before initDialogue, which sends the page its settings.
  repositories.messenger->update(messenger);
  view->initDialogue();
  // The quote in the id would end a script string early if it were not escaped.
  view->deleteMessage("1\"2");
  // The blank and the umlaut must survive being encoded into the command's query and decoded
  // again. The trailing 0 gives the script a plain number as its value.
  view->engine().evaluateScript(R"(standIn.send("clickImage", {imageUrl: "https://cdn.example/ü i.png"}); 0)");
  ASSERT_TRUE(queue.queue().runUntil([&] { return !images.empty(); }, 20s));
  EXPECT_EQ(images, std::vector<std::string>{"https://cdn.example/ü i.png"});

  std::optional<web::ScriptResult> seen;
  // Turns the asynchronous answer into a return value by running the queue until it arrives. It is
  // also called from inside a runUntil condition, so the queue then runs nested.
  auto ask = [&](const std::string& script) {
    seen.reset();
    view->engine().evaluateScript(script, [&](web::ScriptResult result) { seen = std::move(result); });
    EXPECT_TRUE(queue.queue().runUntil([&] { return seen.has_value(); }, 20s));
    return seen ? seen->json.value_or("") : std::string();
  };
  // The reply reached the page, and so did the calls, with their values intact.
  ASSERT_TRUE(queue.queue().runUntil([&] { return ask("standIn.completed.length") == "1"; }, 20s));
  EXPECT_EQ(ask("standIn.completed[0]"), "\"clickImage\"");
  EXPECT_EQ(ask("standIn.settings.locale"), "\"en\"");
  // Answers are JSON text, so the id 1"2 comes back in quotes with its inner quote escaped.
  EXPECT_EQ(ask("standIn.calls.filter(function (c) { return c.name === 'deleteMessage'; })[0].args[0]"), "\"1\\\"2\"");

  // Both settings are global, and the temporary folder goes away with this test, so later tests
  // must not find them still set.
  bundle::setLibraryBundleDirectory(std::nullopt);
  bundle::setPreferredLanguages(std::nullopt);
}

}  // namespace
}  // namespace wombat
