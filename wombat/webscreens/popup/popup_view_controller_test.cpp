#include "wombat/webscreens/popup/popup_view_controller.h"

#include <gtest/gtest.h>

#include <limits>

#include "tools/web_test_engine/recording_web_engine.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/state/popup_repository.h"
#include "wombat/webscreens/pages/page_test_support.h"

namespace wombat {
namespace {

// The main screen's size for one test.
class ScopedScreen {
 public:
  ScopedScreen(double width, double height) : saved_(ui::Screen::main().bounds()) {
    ui::Screen::main().setBounds({0, 0, width, height});
  }
  ~ScopedScreen() { ui::Screen::main().setBounds(saved_); }

 private:
  ui::Rect saved_;
};

struct PopupCardTest : ::testing::Test, pagetest::PageFixture {
  PopupCardTest() {
    Messenger messenger;
    messenger.isPoweredByVisible = true;
    repositories.messenger->update(messenger);
    ui.show(root);
    ui.advance(0);
  }

  std::string addPopup(const std::string& id) {
    repositories.popups->add(std::make_shared<Popup>(Popup{id, R"({"title":"Sale"})", {}}));
    return id;
  }
  std::shared_ptr<PopupViewController> present(const std::string& id) {
    auto controller = PopupViewController::make(id, environment);
    root->present(controller, false);
    ui.advance(1);
    return controller;
  }
  bool shown(const std::shared_ptr<PopupViewController>& controller) const {
    return root->presentedViewController() == controller && !controller->isBeingDismissed();
  }

  const std::string popupId = addPopup(::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
};

TEST_F(PopupCardTest, TheCardTakesThePagesHeightAndCentresOrScrolls) {
  const struct {
    double screenWidth, screenHeight;
    ui::Rect card;
    double closeButtonX;
    ui::Rect page;
    double pillY;
  } cases[] = {
      // Portrait: close button above the page's right end, the pill 10 below the page.
      {375, 812, {15, 211, 345, 390}, 289, {0, 56, 345, 300}, 366},
      // Landscape: too high to centre with 30 above and below, the close button right of the page.
      {812, 375, {231, 30, 350, 334}, 350, {0, 0, 350, 300}, 310},
      // 380 wide is just wide enough for the widest card.
      {380, 812, {15, 211, 350, 390}, 294, {0, 56, 350, 300}, 366},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screenWidth);
    ScopedScreen screen(c.screenWidth, c.screenHeight);
    auto controller = present(popupId);
    repositories.popups->updateHeight(popupId, 300);
    ui.advance(0);
    auto card = controller->popupView();
    EXPECT_EQ(card->frame(), c.card);
    EXPECT_EQ(controller->scrollView()->contentSize(), c.card.size());
    EXPECT_EQ(card->closeButton()->frame().x, c.closeButtonX);
    EXPECT_EQ(card->closeButton()->frame().y, 0);
    EXPECT_EQ(card->webView()->frame(), c.page);
    ASSERT_TRUE(card->poweredByView());
    EXPECT_EQ(card->poweredByView()->frame().y, c.pillY);
    controller->dismiss(false);
    ui.advance(1);
  }
}

// The pill fits its width to its text and logo in its own layout, after the card placed it: the
// card centres it again at each new width.
TEST_F(PopupCardTest, ThePillIsCentredAgainWhenItsWidthChanges) {
  auto controller = present(popupId);
  repositories.popups->updateHeight(popupId, 300);
  ui.advance(0);
  auto card = controller->popupView();
  ASSERT_TRUE(card->poweredByView());
  const auto& pill = card->poweredByView();
  const auto centred = [&] { return (card->bounds().width - pill->frame().width) / 2; };
  EXPECT_NE(pill->frame().width, 169);  // the width it was made with
  EXPECT_EQ(pill->frame().x, centred());

  for (const char* text : {"Powered by a much longer name", "By"}) {
    SCOPED_TRACE(text);
    const double before = pill->frame().width;
    pill->leftLabel->setText(text);
    pill->setNeedsLayout();
    ui.advance(0);  // the pill's own pass, which asks the card for the next one
    ui.advance(0);
    EXPECT_NE(pill->frame().width, before);
    EXPECT_EQ(pill->frame().x, centred());
  }
}

TEST_F(PopupCardTest, ATallPageIsClampedToTheScreenAndScrollsInsideTheCard) {
  const struct {
    double screenWidth, screenHeight;
    double reported;
    double page;  // the screen less the close button (portrait, 56) and the pill with its gap (34)
  } cases[] = {
      {375, 812, 40000, 812 - 90},
      {375, 812, 1e10, 812 - 90},
      {375, 812, 3.4e38, 812 - 90},
      {812, 375, 40000, 375 - 34},  // landscape: the close button sits beside the card
      {375, 812, 700, 700},         // a page that fits keeps its height
      {375, 812, -5, 50},           // what a page cannot measure counts as no height
      {375, 812, std::numeric_limits<double>::infinity(), 50},
      {375, 812, std::numeric_limits<double>::quiet_NaN(), 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reported);
    ScopedScreen screen(c.screenWidth, c.screenHeight);
    auto controller = present(popupId);
    repositories.popups->updateHeight(popupId, c.reported);
    ui.advance(0);
    auto card = controller->popupView();
    EXPECT_EQ(card->webView()->frame().height, c.page);
    EXPECT_LE(card->frame().height, c.screenHeight);
    auto* engine = dynamic_cast<web::RecordingWebEngine*>(&card->webView()->engine());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->viewportHeight(), static_cast<int>(c.page)) << "the engine lays the page out in the card";
    controller->dismiss(false);
    ui.advance(1);
  }
}

TEST_F(PopupCardTest, APageWithoutAHeightIs50High) {
  auto controller = present(popupId);
  repositories.popups->updateHeight(popupId, 0);
  ui.advance(0);
  EXPECT_EQ(controller->popupView()->webView()->frame().height, 50);
  EXPECT_EQ(controller->popupView()->getContentHeight(), 34 + 50 + 56);

  auto unknown = present("not-in-the-repository");
  EXPECT_EQ(unknown->popupView()->webView()->frame().height, 50);
}

TEST_F(PopupCardTest, ThePillGoesWhenTheSettingsHideIt) {
  auto controller = present(popupId);
  repositories.popups->updateHeight(popupId, 300);
  ui.advance(0);
  Messenger hidden;
  hidden.isPoweredByVisible = false;
  repositories.messenger->update(hidden);
  ui.advance(0);
  auto card = controller->popupView();
  EXPECT_FALSE(card->poweredByView());
  controller->view()->setNeedsLayout();
  ui.advance(0);
  EXPECT_EQ(card->frame().height, 300 + 56);
  EXPECT_EQ(card->frame().y, std::ceil((812 - 356) / 2.0));
}

TEST_F(PopupCardTest, ClosesByItsIdByItsButtonAndByThePage) {
  auto controller = present(popupId);
  addPopup("other");
  repositories.popups->dismissAll();  // dismisses every stored pop-up, this one among them
  ui.advance(1);
  EXPECT_FALSE(shown(controller));

  const std::string second = addPopup(popupId + "-2");
  controller = present(second);
  ui.advance(1);
  auto button = controller->popupView()->closeButton();
  ui::tap(ui.window, button->convert(button->bounds().center(), nullptr));
  ui.advance(1);
  EXPECT_FALSE(shown(controller));

  controller = present(second);
  controller->popupView()->webView()->loadPage();
  command("zeverovezadu://closePopUp");
  ui.advance(1);
  EXPECT_FALSE(shown(controller));
}

TEST_F(PopupCardTest, TouchesBesideTheCardsPartsReachTheScrollView) {
  auto controller = present(popupId);
  repositories.popups->updateHeight(popupId, 300);
  ui.advance(0);
  auto card = controller->popupView();
  // Left of the close button, above the page: no part of the card is there.
  const ui::Point beside = card->convert(ui::Point{10, 20}, nullptr);
  EXPECT_EQ(ui.window->hitTest(beside, nullptr), controller->scrollView());
  const ui::Point onButton = card->closeButton()->convert(ui::Point{28, 28}, nullptr);
  EXPECT_EQ(ui.window->hitTest(onButton, nullptr), card->closeButton());
}

TEST_F(PopupCardTest, IsPresentedOverTheKeyWindowWhenThereIsOne) {
  EXPECT_TRUE(presentPopupOverKeyWindow(popupId, environment));
  ui.advance(1);
  auto presented = std::dynamic_pointer_cast<PopupViewController>(root->presentedViewController());
  ASSERT_TRUE(presented);
  EXPECT_EQ(presented->popupId(), popupId);
  EXPECT_EQ(presented->modalPresentationStyle(), ui::ModalPresentationStyle::overFullScreen);

  repositories.popups->dismissAll();
  ui.advance(1);
  EXPECT_FALSE(root->presentedViewController());
  ui::WindowList::shared().resignKey(*ui.window);
  EXPECT_FALSE(presentPopupOverKeyWindow(popupId, environment));
}

}  // namespace
}  // namespace wombat
