/*
 * Drives web views with a recording engine in place of a browser. A test plays the engine's part
 * by calling `navigate`, `commit` or `fail` on it, then checks both directions: what the view
 * passed down, from the engine's records, and what came back up, from the delegate's list of
 * events. The view owns the engine, so the fixture's raw pointer to it is good only while the view
 * lives. The last test gives the view no engine and checks that it stays blank and silent towards
 * its delegate.
 */
#include "wombat/platform/web/web_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/web_test_engine/recording_web_engine.h"
#include "wombat/platform/log/log_capture.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/web/page_pictures.h"

namespace wombat::web {
namespace {

// Records what the view tells it; cancels URLs of the "bridge" scheme and answers the rest later.
class RecordingDelegate final : public WebViewNavigationDelegate {
 public:
  void decidePolicy(WebView& view, const NavigationAction& action, PolicyDecision decision) override {
    events.push_back("decide " + action.url.value_or("(none)"));
    if (action.url && action.url->rfind("bridge:", 0) == 0) return decision(NavigationPolicy::cancel);
    pending.push_back(std::move(decision));
  }
  void didCommit(WebView&) override { events.push_back("commit"); }
  void didFinish(WebView&) override { events.push_back("finish"); }
  void didFailProvisionalNavigation(WebView&, const WebError& error) override {
    events.push_back("provisional " + error.message);
  }
  void didFail(WebView&, const WebError& error) override { events.push_back("fail " + error.message); }
  void webContentProcessDidTerminate(WebView&) override { events.push_back("terminated"); }

  std::vector<std::string> events;
  // Decisions not yet answered, in the order they were asked; a test answers one by calling it.
  std::vector<PolicyDecision> pending;
};

struct WebViewTest : ::testing::Test {
  // Declared first, so the queue is there before the view is made and goes only after the view has
  // gone.
  runloop::ScopedMainQueue scope;
  // Must stay above `view`, whose initializer fills it in; declared below, its own null
  // initializer would run later and wipe the pointer.
  RecordingWebEngine* engine = nullptr;
  std::shared_ptr<WebView> view = [this] {
    auto recording = std::make_unique<RecordingWebEngine>();
    engine = recording.get();
    return WebView::make(std::move(recording), WebConfiguration{true, MediaTypes::audio}, ui::Rect{0, 0, 375, 600});
  }();
  // The view holds its delegate weakly, so this reference is what keeps it alive.
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(WebViewTest, NavigationsAndPageEventsReachTheDelegateWhichMayAnswerLater) {
  view->setNavigationDelegate(delegate);
  view->load(LoadRequest{"https://cdn.example/ios/", CachePolicy::reloadIgnoringLocalCacheData});
  ASSERT_EQ(engine->loads().size(), 1u);
  EXPECT_EQ(engine->loads()[0].cachePolicy, CachePolicy::reloadIgnoringLocalCacheData);
  // The request above names no timeout, so the 60 seconds are the default of `LoadRequest`.
  EXPECT_EQ(engine->loads()[0].timeout, std::chrono::seconds(60));

  // The result is read through a pointer: empty at first, it holds the policy once the stored
  // decision is called.
  auto later = engine->navigate({"https://cdn.example/ios/", true, std::nullopt});
  EXPECT_FALSE(*later) << "undecided until the delegate answers";
  delegate->pending.at(0)(NavigationPolicy::allow);
  EXPECT_EQ(*later, NavigationPolicy::allow);
  EXPECT_EQ(*engine->navigate({"bridge://sendMessage?text=hi", true, std::nullopt}), NavigationPolicy::cancel);

  engine->commit("https://cdn.example/ios/");
  engine->finish();
  engine->failProvisional({"net", 1, "offline"});
  engine->fail({"net", 2, "reset"});
  engine->terminateContentProcess();
  EXPECT_EQ(view->url(), "https://cdn.example/ios/");
  // The whole list is compared, so a missing, repeated or reordered event fails the test too.
  EXPECT_EQ(delegate->events,
            (std::vector<std::string>{"decide https://cdn.example/ios/", "decide bridge://sendMessage?text=hi",
                                      "commit", "finish", "provisional offline", "fail reset", "terminated"}));
}

TEST_F(WebViewTest, WithoutADelegateNavigationsGoAheadAndAGoneDelegateIsNotCalled) {
  EXPECT_EQ(*engine->navigate({"https://cdn.example/", true, std::nullopt}), NavigationPolicy::allow);
  view->setNavigationDelegate(delegate);
  // Destroys the delegate, and the view's weak reference expires; the next navigation must then be
  // allowed just as if none had been set.
  delegate.reset();
  EXPECT_EQ(*engine->navigate({"https://cdn.example/", true, std::nullopt}), NavigationPolicy::allow);
}

TEST_F(WebViewTest, ScriptsGoToTheEngineAndThePageIsLaidOutAtTheViewsSize) {
  view->evaluateJavaScript("window.webView.addMessages([])");
  ASSERT_EQ(engine->scripts().size(), 1u);
  EXPECT_EQ(engine->calls("addMessages").size(), 1u);

  view->layoutIfNeeded();
  EXPECT_EQ(engine->viewportWidth(), 375);
  EXPECT_EQ(engine->viewportHeight(), 600);
  EXPECT_EQ(view->scrollView()->frame(), (ui::Rect{0, 0, 375, 600}));
  // The new size differs from the 375 by 600 already sent, so the next layout sends 320 by 480,
  // and the autoresizing mask brings the scroll view along.
  view->setFrame({0, 0, 320, 480});
  view->layoutIfNeeded();
  EXPECT_EQ(engine->viewportWidth(), 320);
  EXPECT_EQ(view->scrollView()->frame(), (ui::Rect{0, 0, 320, 480})) << "the scroll view fills the view";

  EXPECT_TRUE(view->configuration().allowsInlineMediaPlayback);
  view->hideKeyboardAccessoryBar();
  EXPECT_EQ(view->keyboardAccessoryBarHideCount(), 1);
}

TEST(WebViewWithoutEngineTest, StaysBlankDroppingLoadsAndScriptsWithALogLine) {
  runloop::ScopedMainQueue scope;
  // Has to exist before the view, which logs its lack of an engine while it is being constructed.
  log::ScopedLogCapture capture;
  auto blank = WebView::make(nullptr, WebConfiguration{}, ui::Rect{0, 0, 100, 80});
  auto delegate = std::make_shared<RecordingDelegate>();
  blank->setNavigationDelegate(delegate);
  EXPECT_FALSE(blank->hasEngine());
  blank->load(LoadRequest{"https://widget.example/chat"});
  blank->evaluateJavaScript("window.webView.addMessages([])");
  blank->layoutIfNeeded();
  // Runs whatever was queued, so that an event delivered late would also show up in the checks
  // below.
  scope.queue().runPending();
  EXPECT_EQ(blank->url(), std::nullopt);
  EXPECT_TRUE(delegate->events.empty()) << "a page that never loads neither finishes nor fails";
  EXPECT_EQ(blank->scrollView()->frame(), (ui::Rect{0, 0, 100, 80}));
  EXPECT_FALSE(capture.entries().empty());

  // A picture of a tree with such a view draws it as a plain view, at once.
  std::vector<ui::Image> pictures;
  // The queue is not run between this call and the check, so the one picture has to arrive before
  // the call returns.
  renderWithPages(blank, {}, [&](ui::Image image) { pictures.push_back(std::move(image)); });
  EXPECT_EQ(pictures.size(), 1u);
}

}  // namespace
}  // namespace wombat::web
