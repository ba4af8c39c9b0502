/*
 * Drives the base web view and its message-list subclass through an engine whose loads,
 * navigations, failures and process deaths the tests trigger by hand. A test makes a view from the
 * fixture's environment, usually calls loadPage, lets engine() finish or fail, and then reads the
 * recorded loads and scripts, the didFinishLoad cell and the collected screen states. The
 * library's property list has to be written before the page URL is read, because the URL is built
 * from it. A reload after a process death is queued, so it shows up only once ui.advance has run
 * the main queue.
 */
#include "wombat/webscreens/pages/web_view.h"

#include <gtest/gtest.h>

#include "tools/local_service/local_service.h"
#include "wombat/api/api_base_url.h"
#include "wombat/webscreens/pages/message_list_web_view.h"
#include "wombat/webscreens/pages/page_test_support.h"

namespace wombat {
namespace {

using pagetest::kWidgetBase;
using web::NavigationPolicy;

struct WidgetWebViewTest : ::testing::Test, pagetest::PageFixture {};

TEST_F(WidgetWebViewTest, EachModeLoadsItsPageFromTheConfiguredWidgetCdn) {
  local_service::LocalService service;
  service.start();
  library.writeInfoPlist("<key>widgetUrl</key><string>" + service.widgetBaseUrl() + "</string>");
  // The base already ends in a slash, so the path is appended without one.
  const std::string pages = service.widgetBaseUrl() + "external-widget/test/0.4.4";
  const struct {
    WebView::Mode mode;
    std::string url;
  } cases[] = {
      {WebView::Mode::messages(), pages + "/ios/"},
      {WebView::Mode::dialogs(), pages + "/ios/list/"},
      {WebView::Mode::popup(), pages + "/ios/popup/"},
      // The scheduling link and signature are sent to the page later, never in its URL.
      {WebView::Mode::calendly("https://calendly.example/x?y=1", "sig"), pages + "/ios/calendly"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(c.mode.pageUrl(), c.url);
    auto view = WebView::make(c.mode, nullptr, environment);
    view->loadPage();
    // One load is expected in every round although the loop makes four views, so engine() has to
    // be the engine of the view just made. The assertion also guards the index reads that follow.
    ASSERT_EQ(engine().loads().size(), 1u);
    EXPECT_EQ(engine().loads()[0].url, c.url);
    EXPECT_EQ(engine().loads()[0].cachePolicy, web::CachePolicy::useProtocolCachePolicy);
    EXPECT_EQ(engine().loads()[0].timeout, std::chrono::seconds(60));
  }
}

TEST_F(WidgetWebViewTest, WidgetCdnBaseFallsBackToTheBuiltInOneAndGainsItsFinalSlash) {
  // With no widgetUrl key in the list, the built-in base is used.
  library.writeInfoPlist("");
  EXPECT_EQ(widgetBaseUrl(), kDefaultWidgetBaseUrl);
  EXPECT_EQ(WebView::Mode::messages().pageUrl(),
            std::string(kDefaultWidgetBaseUrl) + "external-widget/test/0.4.4/ios/");
  library.writeInfoPlist("<key>widgetUrl</key><string>https://cdn.example.org/w</string>");
  EXPECT_EQ(widgetBaseUrl(), "https://cdn.example.org/w/");
}

TEST_F(WidgetWebViewTest, AnInvalidPageUrlLoadsNothing) {
  library.writeInfoPlist("<key>widgetUrl</key><string>not a url</string>");
  auto view = WebView::make(WebView::Mode::messages(), nullptr, environment);
  view->loadPage();
  EXPECT_TRUE(engine().loads().empty());
  // A page that could not be requested is not a failed load, so no connect error appears either.
  EXPECT_TRUE(states.empty());
}

TEST_F(WidgetWebViewTest, IsConfiguredForTheWidgetPages) {
  auto view = WebView::make(WebView::Mode::dialogs(), nullptr, environment);
  EXPECT_TRUE(engine().configuration().allowsInlineMediaPlayback);
  EXPECT_EQ(engine().configuration().mediaTypesRequiringUserActionForPlayback, web::MediaTypes::audio);
  EXPECT_EQ(view->keyboardAccessoryBarHideCount(), 1);
  EXPECT_EQ(view->scrollView()->keyboardDismissMode(), ui::KeyboardDismissMode::interactive);
  EXPECT_FALSE(view->scrollView()->showsVerticalScrollIndicator());
  EXPECT_EQ(view->scrollView()->decelerationRate(), ui::ScrollView::decelerationRateNormal);
  EXPECT_EQ(view->scrollView()->contentInsetAdjustmentBehavior(), ui::ContentInsetAdjustmentBehavior::never);
  // `prepared` sets the delegate after construction, since a constructor has no shared pointer to
  // its own object to hand over.
  EXPECT_EQ(view->navigationDelegate(), view) << "the view decides its own navigations";
}

TEST_F(WidgetWebViewTest, CommandsAreCancelledAndEverythingElseIsAllowed) {
  auto view = WebView::make(WebView::Mode::messages(), nullptr, environment);
  // Puts a page of the widget CDN in the main frame, so the commands below come from a page that
  // is entitled to send them.
  engine().commit(kWidgetBase + "external-widget/test/0.4.4/ios/");
  const struct {
    std::optional<std::string> url;
    NavigationPolicy policy;
  } cases[] = {
      {"zeverovezadu://onScrollTop", NavigationPolicy::cancel},
      {"zeverovezadu://openLink?url=https%3A%2F%2Fexample.org", NavigationPolicy::cancel},
      {"https://example.org/elsewhere", NavigationPolicy::allow},
      {std::nullopt, NavigationPolicy::allow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.value_or("<no url>"));
    EXPECT_EQ(engine().navigate({c.url, true, pagetest::kWidgetOrigin})->value(), c.policy);
  }
  // The base view knows no commands: it neither answers nor runs anything.
  EXPECT_TRUE(engine().scripts().empty());
}

TEST_F(WidgetWebViewTest, OnlyTheWidgetCdnsPagesMayCommand) {
  // The message list's view is used because the base ignores commands. A refused and an accepted
  // command both end in a cancelled navigation, so only an entry in `images` or a script run in
  // the page tells them apart.
  auto view = MessageListWebView::make(nullptr, environment);
  std::vector<std::string> images;
  view->openImage().subscribe([&](const auto& url) { images.push_back(url.value_or("<none>")); }).disposed(bag);
  const std::string command = "zeverovezadu://clickImage?imageUrl=a";
  EXPECT_EQ(engine().navigate({command, false, "https://evil.example"})->value(), NavigationPolicy::cancel);
  EXPECT_EQ(engine().navigate({command, true, "http://widgets.test.example"})->value(), NavigationPolicy::cancel);
  engine().commit("https://example.org/");  // a page of another site took over the main frame
  EXPECT_EQ(engine().navigateFromPage(command)->value(), NavigationPolicy::cancel);
  EXPECT_TRUE(images.empty());
  EXPECT_TRUE(engine().scripts().empty()) << "an untrusted command is not even answered";

  // This navigation and the next differ only in their last field, which tells whether the top
  // document asked. False drops the command, true delivers the image "a".
  EXPECT_EQ(engine().navigate({command, false, pagetest::kWidgetOrigin, false})->value(), NavigationPolicy::cancel);
  EXPECT_TRUE(images.empty()) << "a frame inside the widget CDN's page may not: only its top document commands";
  EXPECT_EQ(engine().navigate({command, false, pagetest::kWidgetOrigin, true})->value(), NavigationPolicy::cancel);
  EXPECT_EQ(images, std::vector<std::string>{"a"}) << "the widget CDN's top document may, through a frame it points";
}

TEST_F(WidgetWebViewTest, AFinishedLoadCountsOnlyWhileTheNetworkIsUp) {
  auto view = WebView::make(WebView::Mode::messages(), nullptr, environment);
  std::vector<bool> finished;
  // The cell reports its current value on subscription, which accounts for the leading false in
  // the lists below.
  view->didFinishLoad().subscribe([&](bool value) { finished.push_back(value); }).disposed(bag);

  network->set(reachability::NetworkState::notReachable);
  view->loadPage();
  engine().completeLoad();
  // The offline finish leaves the flag false and announces nothing, but it does put the connect
  // error on the screen.
  EXPECT_EQ(finished, std::vector<bool>{false});
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0], NavigationViewState::connectError());

  network->set(reachability::NetworkState::reachableViaWiredOrWiFi);
  // The same view finishes again without a new loadPage: reachability is asked at each finish, not
  // remembered from the first.
  engine().completeLoad();
  EXPECT_EQ(finished, (std::vector<bool>{false, true}));
  EXPECT_EQ(states.size(), 1u);
}

TEST_F(WidgetWebViewTest, EveryLoadFailureIsAConnectErrorAndKeepsTheLoadedFlag) {
  auto view = WebView::make(WebView::Mode::popup(), nullptr, environment);
  view->loadPage();
  engine().completeLoad();
  ASSERT_TRUE(view->didFinishLoad().value());
  engine().failProvisional();
  engine().fail();
  // One error for each failure, the one before the page was committed and the one after. The
  // parentheses pick the vector's count constructor, giving two equal elements.
  EXPECT_EQ(states, std::vector<NavigationViewState>(2, NavigationViewState::connectError()));
  EXPECT_TRUE(view->didFinishLoad().value());
}

TEST_F(WidgetWebViewTest, APageWhoseProcessDiedIsReloadedOnceAMinute) {
  auto view = WebView::make(WebView::Mode::messages(), nullptr, environment);
  view->loadPage();
  engine().completeLoad();
  std::vector<bool> finished;
  // Subscribing after the first finish yields true at once, so the second true further down can
  // come only from the reload.
  view->didFinishLoad().subscribe([&](bool value) { finished.push_back(value); }).disposed(bag);
  ASSERT_EQ(engine().loads().size(), 1u);
  const std::string page = engine().loads()[0].url;

  // The first death: the page is loaded again (after the engine's report), and its finish is
  // announced as a new load's, so the screens fill the page anew.
  engine().terminateContentProcess();
  // Still one load: the reload waits on the main queue instead of starting inside the engine's own
  // report.
  EXPECT_EQ(engine().loads().size(), 1u);
  // Advancing by zero runs what is already due without moving the clock, so the reload happens at
  // second 0 of the minute measured below.
  ui.advance(0);
  ASSERT_EQ(engine().loads().size(), 2u);
  EXPECT_EQ(engine().loads()[1].url, page);
  engine().completeLoad();
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(finished, (std::vector<bool>{true, true}));

  // Another within the minute: the connection error, no reload.
  ui.advance(59);
  engine().terminateContentProcess();
  ui.advance(0);
  // 59 seconds have passed since the reload, less than the 60-second interval, so this death shows
  // the error.
  EXPECT_EQ(engine().loads().size(), 2u);
  EXPECT_EQ(states, std::vector<NavigationViewState>{NavigationViewState::connectError()});

  // A minute after the reload, a death is a first one again.
  ui.advance(1);
  // Now exactly 60 seconds after the reload, which already counts as a full interval. The death at
  // second 59 did not restart the measurement; otherwise only one second would have passed and
  // this would be another error.
  engine().terminateContentProcess();
  ui.advance(0);
  EXPECT_EQ(engine().loads().size(), 3u);
  // The earlier error is still the only state, as a reload by itself reports none.
  EXPECT_EQ(states.size(), 1u);
}

TEST_F(WidgetWebViewTest, AReloadAfterTheViewIsGoneLoadsNothing) {
  auto view = WebView::make(WebView::Mode::messages(), nullptr, environment);
  view->loadPage();
  engine().completeLoad();
  // The view and its engine go before the reload would run.
  engine().terminateContentProcess();
  engines.clear();
  view.reset();
  // The reload is still queued here and runs with its view destroyed, so it must not keep the view
  // alive or touch it. With the engine gone too, the absence of an error state is what remains to
  // check.
  ui.advance(0);
  EXPECT_TRUE(states.empty());
}

}  // namespace
}  // namespace wombat
