/*
 * Runs the scheduling screen on a test engine that records the script calls it receives. The
 * fixture prepares a window with safe-area insets, and `finishLoad` plays a page load, which makes
 * the presenter send its call. The tests then check the call's payload and log entry, the height
 * and repeated call after re-entering the window, and what the close button does in two kinds of
 * navigation controller.
 */
#include "wombat/webscreens/screens/calendly.h"

#include <gtest/gtest.h>

#include "wombat/navigation/wb_navigation_controller.h"
#include "wombat/platform/log/log_capture.h"
#include "wombat/platform/ui/navigation_controller.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/webscreens/pages/page_test_support.h"

namespace wombat {
namespace {

class CalendlyTest : public ::testing::Test, public pagetest::PageFixture {
 protected:
  CalendlyTest() {
    // The bottom inset of 34 enters the view's height, so it is set before a screen is shown.
    ui.window->setSafeAreaInsets({44, 0, 34, 0});
    ui.window->makeKeyAndVisible();
  }
  /// Loads the page (online) so that the view reports it finished.
  void finishLoad() {
    engine().commit(pagetest::kWidgetBase + "external-widget/test/0.4.4/ios/calendly");
    engine().finish();
    ui.advance(0);
  }
};

TEST_F(CalendlyTest, PageGetsLinkAndSignatureAsStringLiteralsAndTheLogHidesTheSignature) {
  // Quotes, a backslash and a call-closing sequence would change the script if they were pasted in
  // unescaped.
  const std::string url = R"(https://calendly.example/a"b?c=\d)";
  const std::string signature = R"(s"ig");alert(1);//)";
  auto screen = Calendly::make(url, signature, environment);
  ::testing::internal::CaptureStdout();
  // Capturing starts before the screen is shown, so entries from showing and loading are both
  // included.
  log::ScopedLogCapture log;
  ui.show(screen);
  finishLoad();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  std::string out;
  for (const auto& entry : log.entries()) out += entry.text + "\n";

  const auto calls = engine().calls("initCalendlyWidget");
  ASSERT_EQ(calls.size(), 1u);
  // Parsing the recorded argument and comparing it with the inputs proves that the escaping loses
  // nothing.
  auto payload = JsonValue::parse(calls[0].arguments.at(0));
  ASSERT_TRUE(payload.ok()) << calls[0].arguments.at(0);
  EXPECT_EQ(payload.value().getString("url"), url);
  EXPECT_EQ(payload.value().getString("signature"), signature);
  EXPECT_EQ(CalendlyWebViewPresenter::widgetScript("u", "s"),
            R"(window.webView.initCalendlyWidget(JSON.parse("{\"url\":\"u\",\"signature\":\"s\"}")))");

  EXPECT_NE(out.find("CALENDLY: " + CalendlyWebViewPresenter::loggedWidgetScript(url)), std::string::npos) << out;
  // This fragment occurs in the signature but not in the link, so finding it would mean the
  // signature was logged.
  EXPECT_EQ(out.find("alert(1)"), std::string::npos) << out;
}

TEST_F(CalendlyTest, EnteringTheWindowAgainKeepsTheHeightAndSendsTheLinkAgain) {
  auto screen = Calendly::make("https://calendly.example/x", "sig", environment);
  ui.show(screen);
  finishLoad();
  const auto& page = screen->webView();
  // The 90 is the bottom inset of 34 plus the header room of 56.
  EXPECT_EQ(page->frame().height, 812 - 90);

  // Removal takes the view out of its window, which drops the presenter; adding it back creates a
  // new one. `finishLoad` is not called again, yet the call count must reach two.
  page->removeFromSuperview();
  EXPECT_EQ(page->presenter(), nullptr);
  screen->view()->addSubview(page);
  ui.advance(0);
  EXPECT_EQ(page->frame().height, 812 - 90);
  EXPECT_EQ(engine().calls("initCalendlyWidget").size(), 2u);
}

// The close item goes back to the chat only in the chat's own navigation controller; in any other
// it leaves the stack alone.
TEST_F(CalendlyTest, CloseButtonPopsTheScreenOnlyInTheChatNavigationAndTheHeaderViewsAreNewEachTime) {
  const struct {
    const char* why;
    bool chatNavigation;
    bool pops;
  } cases[] = {
      {"the chat's navigation controller", true, true},
      {"a plain navigation controller", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    auto chat = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::NavigationController> navigation;
    if (c.chatNavigation) {
      navigation = WBNavigationController::make(chat, &reachability);
    } else {
      navigation = std::make_shared<ui::NavigationController>();
      navigation->pushViewController(chat, false);
    }
    ui.show(navigation);
    auto screen = Calendly::make("https://calendly.example/x", "sig", environment);
    navigation->pushViewController(screen, false);
    ui.advance(0);

    auto title = screen->makeCenterView();
    EXPECT_EQ(std::static_pointer_cast<ui::Label>(title)->text(), "Calendly");
    EXPECT_NE(screen->makeLeftView(), screen->makeLeftView());
    auto close = screen->makeCloseItem();
    EXPECT_EQ(close->frame(), ui::Rect(0, 0, 56, 54));
    // The button goes straight into the window at a known place, so the tap needs no header. Its
    // centre is 300 + 28 = 328 across and 400 + 27 = 427 down.
    ui.window->addSubview(close);
    close->setFrame({300, 400, 56, 54});
    ui::tap(ui.window, ui::Point{328, 427});
    // The pop is animated, so time must pass before the top controller is checked.
    ui.advance(1);
    EXPECT_EQ(navigation->topViewController(), c.pops ? chat : std::shared_ptr<ui::ViewController>(screen));
    // The window is shared by both cases; a button left behind would sit where the next case taps.
    close->removeFromSuperview();
  }
}

}  // namespace
}  // namespace wombat
