/*
 * Checks what the interface asks of the host and how the host's answers come back. Most tests use
 * a UiFixture, whose recording services stand in for a real host: the test presents or opens
 * something, reads the recorded request, then plays the user by choosing or closing. The fixture
 * also collects appearance events, and take hands over those gathered so far, which is why tests
 * call it once before the step they examine.
 */
#include "wombat/platform/ui/host_services.h"

#include <gtest/gtest.h>

#include "wombat/platform/log/log_capture.h"
#include "wombat/platform/ui/absent_host_services.h"
#include "wombat/platform/ui/activity_view_controller.h"
#include "wombat/platform/ui/alert_controller.h"
#include "wombat/platform/ui/application.h"
#include "wombat/platform/ui/image_viewer_controller.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/ui_test_support.h"

using namespace wombat;
using namespace wombat::ui;
using namespace wombat::ui::uitest;
using Events = std::vector<std::string>;

TEST(HostServicesTest, PresentedAlertGoesToTheHostAndAChosenActionDismissesThenRuns) {
  UiFixture ui;
  auto root = ui.make("R");
  ui.show(root);
  ui.take();
  std::vector<std::string> chosen;
  auto alert = std::make_shared<AlertController>(std::nullopt, std::nullopt, AlertStyle::actionSheet);
  for (auto title : {"Retry", "Delete", "Cancel"}) {
    // The alert holds its actions, so a handler that held the alert strongly would form a cycle
    // and neither would be freed.
    std::weak_ptr<AlertController> weak = alert;
    alert->addAction(std::make_shared<AlertAction>(title, AlertActionStyle::default_, [&, weak](const AlertAction& a) {
      chosen.push_back(a.title());
      EXPECT_EQ(weak.lock()->presentingViewController(), nullptr);  // already gone when the handler runs
    }));
  }
  root->present(alert, true);
  ASSERT_EQ(ui.services->requests().size(), 1u);
  EXPECT_EQ(ui.services->requests()[0].kind, HostRequestKind::showAlert);
  // The alert has neither title nor message, so only the buttons are described, in the order they
  // were added.
  EXPECT_EQ(ui.services->requests()[0].description, " [Retry] [Delete] [Cancel]");
  EXPECT_EQ(ui.services->visibleAlert(), alert);
  EXPECT_EQ(alert->view()->window(), nullptr);  // the host draws it, not the window
  ui.advance(ViewController::presentationDuration);
  EXPECT_TRUE(ui.take().empty());  // the presenter stays on the screen under an alert

  // There are three actions, so index 7 is refused and the alert stays up for the real choice.
  // Indexes start at zero, which makes 1 "Delete".
  EXPECT_FALSE(ui.services->chooseAlertAction(7));
  EXPECT_TRUE(ui.services->chooseAlertAction(1));
  EXPECT_EQ(chosen, (std::vector<std::string>{"Delete"}));
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(ui.services->visibleAlert(), nullptr);
  // Choosing an action also sends the host a request to take the alert away.
  EXPECT_EQ(ui.services->requests().back().kind, HostRequestKind::hideAlert);
}

TEST(HostServicesTest, AttributedAlertKeepsItsFormattedTexts) {
  UiFixture ui;
  AttributedString title("Bold title");
  auto alert = AlertController::makeAttributed(title, std::nullopt, AlertStyle::alert);
  EXPECT_EQ(alert->attributedTitle(), title);
  // The plain title is not derived from the attributed one; a caller who wants the text must read
  // attributedTitle.
  EXPECT_EQ(alert->alertTitle(), std::string());
  EXPECT_FALSE(alert->attributedMessage().has_value());
}

TEST(HostServicesTest, ImageViewerCoversThePresenterAndShareSheetIsAPopoverOnAPad) {
  UiFixture ui;
  auto root = ui.make("R");
  ui.show(root);
  ui.take();
  auto viewer = std::make_shared<ImageViewerController>(
      std::vector<ImageViewerItem>{{"https://example.com/a.png", "", std::nullopt}}, 0);
  root->present(viewer, false);
  // Unlike an alert, the viewer covers the presenter, which therefore gets its disappearance
  // events. The presentation is not animated, so they arrive without advancing the clock.
  EXPECT_EQ(ui.take(), (Events{"R.willDisappear", "R.didDisappear"}));
  EXPECT_EQ(ui.services->requests().back().kind, HostRequestKind::showImageViewer);
  EXPECT_EQ(ui.services->requests().back().description, "https://example.com/a.png");
  viewer->close();
  // The presenter's return is checked only after the presentation time has passed.
  ui.advance(ViewController::presentationDuration);
  EXPECT_EQ(ui.take(), (Events{"R.willAppear", "R.didAppear"}));
  EXPECT_EQ(ui.services->requests().back().kind, HostRequestKind::hideImageViewer);

  EXPECT_EQ(std::make_shared<ActivityViewController>(std::vector<std::string>{"file:///tmp/a.pdf"})
                ->popoverPresentationController(),
            nullptr);
  // The idiom matters when the sheet is made: it still has its popover controller after the device
  // is a phone again. The device is shared, so the idiom is put back at once.
  Device::current().setUserInterfaceIdiom(UserInterfaceIdiom::pad);
  auto sheet = std::make_shared<ActivityViewController>(std::vector<std::string>{"file:///tmp/a.pdf"});
  Device::current().setUserInterfaceIdiom(UserInterfaceIdiom::phone);
  ASSERT_NE(sheet->popoverPresentationController(), nullptr);
  root->present(sheet, false);
  EXPECT_EQ(ui.services->requests().back().kind, HostRequestKind::showShareSheet);
  EXPECT_EQ(ui.services->requests().back().description, "file:///tmp/a.pdf");
  // A popover leaves the presenter visible, so it gets no appearance events.
  EXPECT_TRUE(ui.take().empty());
}

TEST(HostServicesTest, ToastActivityIsRecordedPerView) {
  UiFixture ui;
  auto view = std::make_shared<View>(Rect{0, 0, 100, 100});
  // Goes through the installed services, and so also shows that the fixture's recorder is the one
  // installed.
  HostServices::current().showToastActivity(view, {50, 50});
  EXPECT_TRUE(ui.services->isToastActivityShown(*view));
  EXPECT_EQ(ui.services->requests().back().center, (Point{50, 50}));
  HostServices::current().hideToastActivity(view);
  EXPECT_FALSE(ui.services->isToastActivityShown(*view));
}

TEST(ApplicationTest, OpensOnlyWebAndMessengerUrls) {
  UiFixture ui;
  struct Case {
    const char* url;
    bool opens;
  };
  // The scheme decides, whatever its letter case. Well-formed schemes outside the accepted ones,
  // such as tel and file, are refused, and so are a bare "https:" with nothing after it and a
  // scheme that starts with a digit.
  const Case cases[] = {
      {"https://t.me/owner", true},
      {"HTTP://example.com", true},
      {"viber://pa?chatURI=owner", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"tel:+123", false},
      {"https:", false},
      {"no scheme at all", false},
      {"", false},
      {"1http://x", false},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    EXPECT_EQ(Application::shared().open(c.url), c.opens) << c.url;
    // Collects the accepted addresses exactly as written, so the final comparison also shows that
    // "HTTP" reaches the host unchanged and that refused ones never do.
    if (c.opens) expected.push_back(c.url);
  }
  EXPECT_EQ(ui.services->openedURLs(), expected);
}

TEST(HostServicesTest, WithoutAHostTheServicesAreAbsentAndReportFailure) {
  runloop::ScopedMainQueue scope;
  log::ScopedLogCapture capture;
  // Null installs the absent services. The previous ones are kept so that the last line can put
  // them back for later tests.
  auto previous = HostServices::install(nullptr);
  EXPECT_NE(dynamic_cast<AbsentHostServices*>(&HostServices::current()), nullptr);
  EXPECT_FALSE(Application::shared().open("https://t.me/owner")) << "nothing opened it";
  EXPECT_FALSE(HostServices::current().setPasteboardString("copied"));
  EXPECT_EQ(HostServices::current().pasteboardString(), std::nullopt);
  auto alert = std::make_shared<AlertController>(std::string("Title"), std::nullopt, AlertStyle::alert);
  HostServices::current().showAlert(alert);
  // One line each for the link, the pasteboard and the alert; the link's address is not logged.
  const auto entries = capture.entries();
  // Four requests were made, but writing and reading the pasteboard account for a single line
  // between them.
  EXPECT_EQ(entries.size(), 3u);
  for (const auto& entry : entries) EXPECT_EQ(entry.text.find("t.me"), std::string::npos) << entry.text;
  HostServices::install(previous);
}

TEST(ApplicationTest, SafeAreaAndKeyWindowFollowTheWindows) {
  UiFixture ui;
  Application::shared().setStatusBarFrame({0, 0, 375, 20});
  // Without a key window the top inset comes from the status bar's height of 20.
  EXPECT_EQ(Application::shared().safeArea(), (EdgeInsets{20, 0, 0, 0}));  // no key window
  ui.window->setSafeAreaInsets({47, 0, 34, 0});
  ui.window->makeKeyAndVisible();
  EXPECT_EQ(Application::shared().keyWindow(), ui.window);
  // The key window's own insets now replace the status bar's: 47 at the top, not 20 and not their
  // sum.
  EXPECT_EQ(Application::shared().safeArea(), (EdgeInsets{47, 0, 34, 0}));

  // A second key window that goes away hands key status back.
  auto popup = std::make_shared<Window>(Rect{0, 0, 375, 812});
  popup->makeKeyAndVisible();
  EXPECT_EQ(Application::shared().keyWindow(), popup);
  EXPECT_EQ(Application::shared().windows().size(), 2u);
  // The test holds the only owning reference, so this destroys the popup.
  popup.reset();
  EXPECT_EQ(Application::shared().keyWindow(), ui.window);
  // The application object is shared, so the frame set above must not leak into other tests.
  Application::shared().setStatusBarFrame({});
}
