/*
 * Checks the hosting controller's frames and first bottom inset with and without a key window, and
 * the generic presenter's weak hold on its page. The safe area is set up before each controller's
 * view loads, since the inset is computed at that moment.
 */
#include "wombat/webscreens/screens/sdk_web_view_controller.h"

#include <gtest/gtest.h>

#include "wombat/platform/ui/application.h"
#include "wombat/webscreens/pages/page_test_support.h"

namespace wombat {
namespace {

// A page's load state is published by the page's own presenter; the generic one has none that
// anybody could write.
template <class P>
concept HasLoadFlag = requires(P& presenter) {
  // Naming the member is enough: if the presenter has no accessible one, the concept is false and
  // the assertion below holds at compile time.
  presenter.webViewIsLoaded;
};
static_assert(!HasLoadFlag<SdkWebViewControllerPresenter>);

struct SdkWebViewControllerTest : ::testing::Test, pagetest::PageFixture {};

TEST_F(SdkWebViewControllerTest, ViewStartsBelowTheHeaderAndThePageKeepsClearOfTheSafeArea) {
  const struct {
    ui::EdgeInsets safeArea;
    double viewTop;
    double bottomInset;
  } cases[] = {
      {{44, 0, 34, 0}, 88, 44 + 34 + 50},
      {{20, 0, 0, 0}, 60, 20 + 50},
  };
  // The screens are shown in the chat's window, which is already the key window.
  ui.window->makeKeyAndVisible();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.viewTop);
    ui.window->setSafeAreaInsets(c.safeArea);
    auto page = WebView::make(WebView::Mode::messages(), nullptr, environment);
    auto controller = std::make_shared<SdkWebViewController>(page);
    ui.show(controller);
    controller->view()->layoutIfNeeded();

    EXPECT_EQ(controller->view()->frame(), ui::Rect(0, c.viewTop, 375, 812 - c.viewTop));
    EXPECT_EQ(page->superview().get(), controller->view().get());
    EXPECT_EQ(page->frame(), ui::Rect(0, 0, 375, 812));
    EXPECT_EQ(page->scrollView()->contentInset(), (ui::EdgeInsets{0, 0, c.bottomInset, 0}));
    // The page loads once, when the view loads; layout passes do not reload it.
    controller->view()->setNeedsLayout();
    controller->view()->layoutIfNeeded();
    // The count is 1 in both rounds, so it covers this round's page and is not a running total.
    EXPECT_EQ(engine().loads().size(), 1u);
  }
}

TEST_F(SdkWebViewControllerTest, WithoutKeyWindowTheStatusBarIsTheTopAndTheViewStartsAt60) {
  // With no key window the status bar gives a top of 20 and the bottom is 0, hence the compact
  // offset of 60 and an inset of 20 + 50 = 70.
  ui::Application::shared().setStatusBarFrame(ui::Rect(0, 0, 375, 20));
  auto page = WebView::make(WebView::Mode::dialogs(), nullptr, environment);
  auto controller = std::make_shared<SdkWebViewController>(page);
  controller->view()->layoutIfNeeded();
  controller->viewDidLayoutSubviews();
  EXPECT_EQ(controller->view()->frame().y, 60);
  EXPECT_EQ(page->scrollView()->contentInset().bottom, 70);
  // The application object is shared, so the frame is cleared for later tests.
  ui::Application::shared().setStatusBarFrame(ui::Rect());
}

TEST_F(SdkWebViewControllerTest, PresenterKeepsItsPageWeaklyAndEmitsNothingOfItsOwn) {
  SdkWebViewControllerPresenter presenter;
  std::vector<std::string> seen;
  // Declared after the vector, so the subscription ends before the vector it writes to is
  // destroyed.
  auto bag = std::make_unique<rx::DisposeBag>();
  presenter.stepStream().subscribe([&](const flow::Step&) { seen.push_back("step"); }).disposed(*bag);
  {
    // The inner scope drops the test's reference, so the presenter's object becomes null only if
    // nothing else keeps the page alive.
    auto page = WebView::make(WebView::Mode::messages(), nullptr, environment);
    presenter.attach(page);
    EXPECT_EQ(presenter.object(), page);
  }
  EXPECT_EQ(presenter.object(), nullptr);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace wombat
