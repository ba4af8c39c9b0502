/*
 * Checks the chat screen's geometry and its reactions to the keyboard, to dialogs and to
 * navigation. The fixture shows one screen in a 375 by 812 window; tests then drive it through the
 * shared keyboard tracker, applyDialog or the presenter and read back frames, insets, scroll
 * offset and the scripts the engine recorded. Expected values are built from the composer's
 * measured height, so they hold whatever that height is. Screen bounds and keyboard state are
 * shared between tests and have to be put back after a change.
 */
#include "wombat/webscreens/screens/message_list_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "wombat/navigation/navigation_bar.h"
#include "wombat/navigation/navigation_view.h"
#include "wombat/navigation/wb_navigation_controller.h"
#include "wombat/platform/ui/keyboard_tracker.h"
#include "wombat/platform/ui/navigation_controller.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/webscreens/pages/page_test_support.h"

namespace wombat {
namespace {

/// A chat screen shown in a window with a top safe area of 44 and a bottom one of 34, over a
/// recording page engine.
class MessageListScreenTest : public ::testing::Test, public pagetest::PageFixture {
 protected:
  MessageListScreenTest() {
    // The insets and the key window have to be in place before the screen is shown, because the
    // safe area is read for the page's first bottom inset when the view loads.
    ui.window->setSafeAreaInsets({44, 0, 34, 0});
    ui.window->makeKeyAndVisible();
    screen = MessageListScreen::make(std::make_shared<NavigationViewPresenter>(&reachability), nullptr, environment);
    ui.show(screen);
    screen->view()->layoutIfNeeded();
  }
  // The tracker is a shared object that outlives the fixture, so a keyboard left showing would
  // carry over into the next test.
  ~MessageListScreenTest() override { ui::KeyboardTracker::shared().hideKeyboard(0); }

  // Shows a keyboard that ends at the bottom of an 812-high screen, so a height of 300 puts its
  // top at 512; zero hides it. The clock is then advanced by nothing, so callers can check the
  // result at once.
  void keyboard(double height) {
    if (height > 0) {
      ui::KeyboardTracker::shared().setKeyboardFrame({0, 812 - height, 375, height}, 0);
    } else {
      ui::KeyboardTracker::shared().hideKeyboard(0);
    }
    ui.advance(0);
  }
  double composerHeight() const { return screen->inputBar()->frame().height; }
  double offsetY() const { return screen->messageListWebView()->scrollView()->contentOffset().y; }
  // This is a running total since the engine started recording, so expected values have to
  // accumulate from step to step.
  std::size_t nudges() const {
    const auto& scripts = engine().scripts();
    return std::count(scripts.begin(), scripts.end(), MessageListScreen::kScrollNudgeScript);
  }

  std::shared_ptr<MessageListScreen> screen;
};

TEST_F(MessageListScreenTest, ComposerRidesOnTheKeyboardAndThePageMovesByTheChangeInCoveredHeight) {
  ASSERT_EQ(screen->kind(), ChatScreenKind::messageList);
  // 88 is the header offset used when there is a bottom safe area, which leaves a view 724 high.
  const double viewHeight = 812 - 88;
  const double h = composerHeight();
  const auto& scroll = screen->messageListWebView()->scrollView();
  EXPECT_EQ(screen->inputBar()->frame().y, viewHeight - h - 34);
  EXPECT_EQ(scroll->contentInset().bottom, h + 34 + 20);

  // Offsets are compared with this starting point, where the composer already stands on the safe
  // area of 34. A keyboard of 300 therefore moves the page by 266, not 300.
  const double start = offsetY();
  const struct {
    double keyboard;
    double cover;  // what the composer stands on: the keyboard or the bottom safe area
    double offsetFromStart;
    // Total so far, rising only when the covered height shrinks: 300 to 250 and 250 to 34 each add
    // one, while growing or staying at 34 adds none.
    std::size_t nudges;
  } steps[] = {
      {300, 300, 300 - 34, 0},
      {300, 300, 300 - 34, 0},  // both keyboard streams report a showing keyboard: applied once
      {250, 250, 250 - 34, 1},  // shrinking moves back by the change only
      {0, 34, 0, 2},
      {20, 34, 0, 2},  // a keyboard lower than the safe area covers nothing more
      {300, 300, 300 - 34, 2},
      {0, 34, 0, 3},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.keyboard);
    keyboard(step.keyboard);
    // The reported height is the raw keyboard height, even when the safe area wins: a keyboard of
    // 20 is reported as 20 while the composer still stands on 34.
    EXPECT_EQ(screen->keyboardHeight(), step.keyboard);
    EXPECT_EQ(screen->inputBar()->frame().y, viewHeight - h - step.cover);
    EXPECT_EQ(scroll->contentInset().bottom, h + step.cover + 20);
    EXPECT_EQ(offsetY() - start, step.offsetFromStart);
    EXPECT_EQ(nudges(), step.nudges);
  }
  // Many open/close cycles leave the page where it was.
  for (int i = 0; i < 5; ++i) {
    // Each round moves the page up by 280 - 34 = 246 and must take back the same amount; an error
    // in one round would add up over five.
    keyboard(280);
    keyboard(0);
  }
  EXPECT_EQ(offsetY(), start);
}

TEST_F(MessageListScreenTest, ComposerShowsOnlyForNewConversationsAndPopUpChats) {
  const struct {
    const char* id;
    const char* type;
    bool hidden;
  } cases[] = {
      {"0", "whatever", false},         {"12", "popup_chat", false},       {"12", "dialog", true},
      {"0", "block_popup_small", true}, {"12", "block_popup_small", true}, {"0", "lead_bot", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.type);
    Dialog dialog;
    dialog.id = c.id;
    dialog.type = c.type;
    // Starting from the opposite state makes applyDialog change the flag in every case, so a call
    // that did nothing could not pass.
    screen->inputBar()->setHidden(!c.hidden);
    screen->applyDialog(dialog);
    EXPECT_EQ(screen->inputBar()->isHidden(), c.hidden);
  }
}

// The live page takes no scroll inset: it must end where the composer begins, and never reach past
// the window's bottom, whatever the window's size, the keyboard or the composer's visibility.
TEST_F(MessageListScreenTest, ThePageEndsAtTheComposerAndInsideTheWindow) {
  const struct {
    const char* why;
    ui::Size window;
    double keyboard;
    const char* dialogType;  // "dialog" hides the composer
  } cases[] = {
      {"a phone-sized window", {375, 812}, 0, "popup_chat"}, {"a desktop window", {480, 800}, 0, "popup_chat"},
      {"a short, wide window", {900, 400}, 0, "popup_chat"}, {"over a keyboard", {375, 812}, 300, "popup_chat"},
      {"without a composer", {480, 800}, 0, "dialog"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const ui::Rect bounds{0, 0, c.window.width, c.window.height};
    // Both sizes have to change together: the controller places its view from the screen's bounds,
    // while the page's end is compared with the window's height.
    ui::Screen::main().setBounds(bounds);
    ui.window->setFrame(bounds);
    keyboard(c.keyboard);
    Dialog dialog;
    dialog.id = "12";
    dialog.type = c.dialogType;
    screen->applyDialog(dialog);
    // Requests a fresh pass so that the frames read below come from the new bounds and the new
    // composer visibility.
    screen->view()->setNeedsLayout();
    screen->view()->layoutIfNeeded();

    const auto& page = screen->messageListWebView();
    const auto& composer = screen->inputBar();
    const double viewHeight = screen->view()->bounds().height;
    // Without a composer the page fills the view: in the 480 by 800 window that is 800 - 88 = 712.
    const double expectedBottom = composer->isHidden() ? viewHeight : composer->frame().y;
    EXPECT_EQ(page->frame(), (ui::Rect{0, 0, c.window.width, expectedBottom}));
    // Converting to a null view gives window coordinates, which add the view's offset below the
    // header: a page 712 high starting at 88 ends at 800, exactly the limit.
    const ui::Point pageBottom = page->convert(ui::Point{0, page->bounds().height}, nullptr);
    EXPECT_LE(pageBottom.y, c.window.height);
    if (!composer->isHidden()) {
      EXPECT_EQ(composer->convert(ui::Point{0, 0}, nullptr).y, pageBottom.y)
          << "the composer starts where the page ends";
    }
  }
  // The screen object is shared, and other tests count on a height of 812.
  ui::Screen::main().setBounds({0, 0, 375, 812});
}

TEST_F(MessageListScreenTest, LeadBotDialogsSetTheComposerHintFromTheirLastAction) {
  Dialog dialog;
  dialog.id = "5";
  dialog.type = "lead_bot";
  dialog.replyType = "button";
  dialog.partLast = std::make_shared<Message>();
  dialog.partLast->actions = std::vector<std::shared_ptr<ActionMessage>>{std::make_shared<ActionMessage>(
      std::nullopt, std::string("Your e-mail"), std::string("property_field"), std::nullopt)};
  screen->applyDialog(dialog);
  EXPECT_EQ(screen->inputBar()->textView()->placeholder(), "Your e-mail");
  // The composer stays hidden for this dialog type, so the hint is set independently of whether
  // the composer shows.
  EXPECT_TRUE(screen->inputBar()->isHidden());
}

TEST_F(MessageListScreenTest, AnsweredSendScrollsThePageToItsEndAndAppearingIsAnnounced) {
  const auto& scroll = screen->messageListWebView()->scrollView();
  // The content has to be taller than the page, or there would be no distance to scroll.
  scroll->setContentSize({375, 3000});
  screen->inputBarPresenter()->sendAnswered();
  ui.advance(0.5);
  // The furthest offset shows the content's last line above the bottom inset: with a page 600 high
  // and an inset of 100 it would be 2500.
  EXPECT_EQ(offsetY(), 3000 - scroll->bounds().height + scroll->contentInset().bottom);

  int appeared = 0;
  auto subscription = screen->appearAction().subscribe([&](const rx::Unit&) { ++appeared; });
  screen->viewWillAppear(false);
  EXPECT_EQ(appeared, 1);
  // The callback holds a reference to a local counter while the screen lives on in the fixture, so
  // the subscription must end before the test returns.
  subscription.dispose();
}

TEST_F(MessageListScreenTest, TheComposerTakesTheColourOfTheScreensChat) {
  Messenger messenger;
  messenger.color = "#1E90FF";
  // The colour has to be stored before the second screen is made; the fixture's own screen, made
  // earlier, keeps black and shows that the update does not recolour it.
  repositories.messenger->update(messenger);
  auto chat = MessageListScreen::make(std::make_shared<NavigationViewPresenter>(&reachability), nullptr, environment);
  EXPECT_EQ(chat->inputBar()->tintColor(), ui::Color::rgb255(0x1E, 0x90, 0xFF));
  EXPECT_EQ(screen->inputBar()->tintColor(), ui::Color::black()) << "made before the chat had a colour";
}

TEST_F(MessageListScreenTest, AnswersAsAFirstResponder) { EXPECT_TRUE(screen->canBecomeFirstResponder()); }

// The page's bottom inset counts the chat header that lies over the page: the one of the chat
// navigation controller's navigation view, never the platform bar kept off screen.
TEST_F(MessageListScreenTest, BottomInsetCountsOnlyTheChatHeaderOverThePage) {
  enum class Holder { none, plainNavigation, chatNavigationWithHeader, chatNavigationWithoutHeader, headerGone };
  const struct {
    const char* why;
    Holder holder;
    double header;
  } cases[] = {
      {"no navigation controller", Holder::none, 0},
      {"a plain navigation controller's bar is not the chat header", Holder::plainNavigation, 0},
      {"the chat header", Holder::chatNavigationWithHeader, 52},
      {"a chat navigation controller without a header", Holder::chatNavigationWithoutHeader, 0},
      {"a header that is gone", Holder::headerGone, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A new screen for each case keeps a header from an earlier case out of the next one's inset.
    auto chat = MessageListScreen::make(std::make_shared<NavigationViewPresenter>(&reachability), nullptr, environment);
    std::shared_ptr<ui::ViewController> root = chat;
    std::shared_ptr<NavigationBar> header;
    switch (c.holder) {
      case Holder::none:
        break;
      case Holder::plainNavigation: {
        auto navigation = std::make_shared<ui::NavigationController>();
        navigation->pushViewController(chat, false);
        root = navigation;
        break;
      }
      case Holder::chatNavigationWithHeader:
      case Holder::chatNavigationWithoutHeader:
      case Holder::headerGone: {
        auto navigation = WBNavigationController::make(chat, &reachability);
        if (c.holder != Holder::chatNavigationWithoutHeader) {
          header = NavigationBar::make(*repositories.dialogs, ui::Color::black());
          navigation->navigationView->setNavigationBar(header);
        }
        // Installs a header and then takes it away, dropping the test's own reference too, so the
        // inset must fall back to counting none. This differs from a view that never had one.
        if (c.holder == Holder::headerGone) {
          navigation->navigationView->setNavigationBar(nullptr);
          header.reset();
        }
        root = navigation;
        break;
      }
    }
    ui.show(root);
    root->view()->layoutIfNeeded();
    chat->view()->layoutIfNeeded();
    if (header) {
      ASSERT_EQ(header->frame().height, 52);
    }
    const double covered = chat->inputBar()->frame().height + 34;
    // With the chat header the sum is 52 + composer + 34 + 20; with the keyboard up, 300 replaces
    // the 34 and the header's 52 stays.
    EXPECT_EQ(chat->messageListWebView()->scrollView()->contentInset().bottom, c.header + covered + 20);
    keyboard(300);
    EXPECT_EQ(chat->messageListWebView()->scrollView()->contentInset().bottom,
              c.header + chat->inputBar()->frame().height + 300 + 20);
    keyboard(0);
  }
}

}  // namespace
}  // namespace wombat
