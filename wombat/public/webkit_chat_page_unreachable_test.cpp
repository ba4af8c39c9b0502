// The chat opened while its widget pages cannot be loaded, in the real engine under Xvfb
// (scripts/run-with-xvfb.sh): the host's "widgetUrl" names a port of 127.0.0.1 where nothing
// listens until the test starts a stand-in there.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tools/local_service/closed_port.h"
#include "tools/local_service/local_service.h"
#include "wombat/navigation/navigation_view.h"
#include "wombat/navigation/network_error_view.h"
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
#include "wombat/webscreens/screens/message_list_screen.h"

namespace wombat {
namespace {

using namespace std::chrono_literals;

// Checks what the chat shows when the address its pages come from cannot be loaded, and how it
// recovers. The API and socket of `service` run throughout, so setup succeeds and only the page
// load fails. A test calls `openChatWith` first, which builds `graph`; `chatScreen`,
// `navigationView` and `shownNetworkError` read through that graph and need it set. Things move on
// while `waitFor` runs the main queue, so the tests poll for a state instead of expecting it at
// once.
class WebKitChatPageUnreachableTest : public ::testing::Test {
 protected:
  runloop::ScopedMainQueue queue{std::make_shared<runloop::SystemClock>()};
  sdk_test::ScopedDefaultsFolder folder;
  local_service::LocalService service;
  bundle::TemporaryBundle library;
  // The source reports a working network and nothing here changes it, so the panel has to come
  // from the failed load and not from an offline state.
  ReachabilityService reachability{
      std::make_shared<reachability::ManualReachabilitySource>(reachability::NetworkState::reachableViaWiredOrWiFi)};
  std::unique_ptr<road_test::RoadGraph> graph;

  void SetUp() override {
    ASSERT_TRUE(web::WebKitWebEngine::isAvailable()) << "no display: run under scripts/run-with-xvfb.sh";
    service.start();
    bundle::setLibraryBundleDirectory(library.directory());
    bundle::setPreferredLanguages(std::vector<std::string>{"en"});
  }

  void TearDown() override {
    closeLibrary();
    bundle::setPreferredLanguages(std::nullopt);
    bundle::setLibraryBundleDirectory(std::nullopt);
  }

  /// A library whose widget pages load from `widgetBase`, set up against the stand-in, with the
  /// chat open on its chat screen.
  void openChatWith(const std::string& widgetBase) {
    // Written on each call, before the graph is built, because the widget address differs from
    // round to round while the library directory stays the same.
    library.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string><key>wssUrl</key><string>" +
                           service.socketUrl() + "</string><key>widgetUrl</key><string>" + widgetBase + "</string>");
    graph = std::make_unique<road_test::RoadGraph>(service.baseUrl(), reachability);
    sdk_test::HandlerOutcome setup;
    graph->sdk->setup(service.config().apiKey, setup.success(), setup.failure());
    ASSERT_TRUE(waitFor([&] { return setup.done; }));
    ASSERT_EQ(setup.error, "");
    graph->sdk->openChat();
    ASSERT_TRUE(waitFor([&] { return chatScreen() != nullptr; }));
  }

  void closeLibrary() {
    // Runs between rounds and again from TearDown, when `graph` may already be empty; resetting an
    // empty pointer does nothing.
    graph.reset();
    ui::WindowList::shared().reset();
  }

  bool waitFor(const std::function<bool()>& done) { return queue.queue().runUntil(done, 20s); }

  std::shared_ptr<MessageListScreen> chatScreen() const {
    return std::dynamic_pointer_cast<MessageListScreen>(graph->app->getTopViewController());
  }

  std::shared_ptr<NavigationView> navigationView() const {
    auto window = graph->app->windowChat();
    // Null while there is no chat window or when its root is another kind of controller;
    // `shownNetworkError` takes that as "not yet".
    auto navigation =
        window ? std::dynamic_pointer_cast<WBNavigationController>(window->rootViewController()) : nullptr;
    return navigation ? navigation->navigationView : nullptr;
  }

  /// The network-error panel once it is fully shown; none when it did not come within 20 seconds.
  std::shared_ptr<NetworkErrorView> shownNetworkError() {
    std::shared_ptr<NetworkErrorView> panel;
    // View, state and panel are looked up again on each pass, since they can change while the
    // queue runs. At an alpha of 0.5 the wait goes on; at 1 it ends.
    waitFor([&] {
      auto view = navigationView();
      const bool connectError =
          view && view->state() && view->state()->kind() == NavigationViewState::Kind::connectError;
      panel = connectError && view->errorView()
                  ? std::dynamic_pointer_cast<NetworkErrorView>(view->errorView()->asView())
                  : nullptr;
      return panel && panel->alpha() >= 1;
    });
    return panel;
  }
};

TEST_F(WebKitChatPageUnreachableTest, APageThatCannotLoadShowsTheNetworkError) {
  // The three addresses differ in kind: a loopback port found closed, a fixed low port, and a name
  // under .invalid, a domain reserved so that it does not resolve.
  const std::string refused = "http://127.0.0.1:" + std::to_string(local_service::closedLoopbackPort()) + "/";
  for (const std::string& widgetBase :
       {refused, std::string("http://127.0.0.1:9/"), std::string("http://widgets.invalid/")}) {
    SCOPED_TRACE(widgetBase);
    openChatWith(widgetBase);
    auto panel = shownNetworkError();
    ASSERT_NE(panel, nullptr) << "the page stays blank";
    EXPECT_FALSE(chatScreen()->messageListWebView()->didFinishLoad().value());
    // The next round needs a fresh graph and an empty window list, or it would find this round's
    // chat screen and panel.
    closeLibrary();
  }
}

TEST_F(WebKitChatPageUnreachableTest, TryAgainLoadsThePageOnceItsHostAnswers) {
  local_service::ServiceConfig widgetHost;
  // The port is picked before anything listens on it: the same number goes into the page address
  // now and to the `widgets` server later, so the retry asks the address that failed.
  widgetHost.port = local_service::closedLoopbackPort();
  openChatWith("http://127.0.0.1:" + std::to_string(widgetHost.port) + "/");
  auto panel = shownNetworkError();
  ASSERT_NE(panel, nullptr);

  local_service::LocalService widgets(widgetHost);
  widgets.start();
  auto window = std::dynamic_pointer_cast<ui::Window>(graph->app->windowChat());
  window->layoutIfNeeded();  // the panel's button takes its place in the layout pass
  // Half the size is the button's middle in its own coordinates, (50, 20) for one of 100 by 40;
  // `convert` turns that into the window's coordinates, which the tap needs.
  const auto button = panel->retryButton->bounds();
  const auto point = panel->retryButton->convert(ui::Point{button.width / 2, button.height / 2}, window.get());
  // Makes sure that nothing lies over the button, so a failure further down is about the retry and
  // not about a tap that missed.
  ASSERT_EQ(window->hitTest(point, nullptr), panel->retryButton);
  ui::tap(window, point);
  auto page = chatScreen()->messageListWebView();
  ASSERT_TRUE(waitFor([&] { return page->didFinishLoad().value(); }));
  // Polled separately, because the end of the load and the removal of the panel need not fall in
  // the same turn of the queue.
  ASSERT_TRUE(waitFor([&] {
    auto view = navigationView();
    return view->state() && view->state()->kind() == NavigationViewState::Kind::hide && view->errorView() == nullptr;
  }));
}

}  // namespace
}  // namespace wombat
