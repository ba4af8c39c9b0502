/*
 * Tests the error panel alone for layout, texts and tint, then together with its presenter for the
 * timing of retries. Panels are built directly, without a navigation view, so a test that needs
 * taps must itself size the panel, make it visible, add it to the window and lay it out.
 */
#include "wombat/navigation/network_error_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "wombat/navigation/error_view_presenter.h"
#include "wombat/navigation/navigation_test_support.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/screens_core/localized_texts.h"

namespace wombat {
namespace {

TEST(NetworkErrorViewTest, StacksItsRowsInACentredContainer) {
  navtest::ChromeFixture fx;
  // A one-line description of height 18 (15-pt lines are 18 high in the fixture).
  auto panel = NetworkErrorView::make(NavigationViewState::zeroData("Nothing here", "Short text"));
  panel->update(NavigationViewState::connectError());
  panel->setFrame({0, 0, 375, 500});
  panel->layoutIfNeeded();

  EXPECT_EQ(panel->descView->frame().height, 18);
  // Centring gives x = (375 - 305) / 2 = 35 and y = (500 - 88) / 2 = 206.
  EXPECT_EQ(panel->containerView->frame(), (ui::Rect{35, 206, 305, 88}));  // 30 + 20 + 18 + 20 high
  EXPECT_EQ(panel->titleView->center(), (ui::Point{152.5, 10}));
  // 20 for the title, a gap of 10, then half of 18 makes 39.
  EXPECT_EQ(panel->descView->center(), (ui::Point{152.5, 39}));
  // 20 + 10 + 18 + 20 reaches the button's top at 68, and half its height makes 78.
  EXPECT_EQ(panel->retryButton->center(), (ui::Point{152.5, 78}));
}

TEST(NetworkErrorViewTest, ShowsTheTextsAndRetryButtonOfEachState) {
  navtest::ChromeFixture fx;
  auto panel = NetworkErrorView::make(NavigationViewState::zeroData("", ""));
  EXPECT_EQ(panel->alpha(), 0) << "its owner fades it in";
  EXPECT_TRUE(panel->clipsToBounds());
  EXPECT_EQ(panel->titleView->text(), "");
  EXPECT_EQ(panel->descView->text(), "");
  EXPECT_TRUE(panel->retryButton->isHidden());

  panel->update(NavigationViewState::connectError());
  EXPECT_EQ(panel->titleView->text(), "wb_lib.no_internet");
  EXPECT_EQ(panel->descView->text(), "wb_lib.no_internet_details");
  EXPECT_FALSE(panel->retryButton->isHidden());

  panel->update(NavigationViewState::serverError());
  EXPECT_EQ(panel->titleView->text(), "wb_lib.server_error");
  EXPECT_EQ(panel->descView->text(), "wb_lib.server_error_details");
  EXPECT_EQ(panel->titleView->font(), ui::Font::systemFont(20, ui::FontWeight::medium)) << "fonts stay";
  EXPECT_EQ(panel->retryButton->title(), localizedRetryText());
}

TEST(NetworkErrorViewTest, OnlyTheRetryTitleTakesTheTint) {
  navtest::ChromeFixture fx;
  auto panel = NetworkErrorView::make(NavigationViewState::serverError());
  EXPECT_EQ(panel->retryButton->titleColor(), ui::Color::white()) << "an untinted panel keeps the button's default";
  panel->setTintColor(ui::Color::red());
  EXPECT_EQ(panel->retryButton->titleColor(), ui::Color::red());
  EXPECT_EQ(panel->titleView->textColor(), ui::Color::rgb255(153, 153, 153));
}

TEST(ErrorViewPresenterTest, ABurstOfRetryTapsGivesOneRetry200MsAfterTheLastTap) {
  navtest::ChromeFixture fx;
  auto panel = NetworkErrorView::make(NavigationViewState::connectError());
  panel->setFrame({0, 0, 375, 500});
  // Does the owner's part, since a new panel has alpha 0.
  panel->setAlpha(1);
  fx.window->addSubview(panel);
  panel->layoutIfNeeded();
  ErrorViewPresenter presenter;
  presenter.attach(panel);
  int retries = 0;
  auto subscription = presenter.errorRetryAction().subscribe([&](const rx::Unit&) { ++retries; });

  const ui::Point button = panel->retryButton->convert(panel->retryButton->bounds().center(), nullptr);
  // The taps fall at 0, 50 and 100 ms, and the loop ends 50 ms after the last one. Adding 140 ms
  // gives 190, and 20 more gives 210, so the two checks enclose the 200 ms limit.
  for (int i = 0; i < 3; ++i) {
    ui::tap(fx.window, button);
    fx.advance(0.05);
  }
  EXPECT_EQ(retries, 0);
  fx.advance(0.14);  // 190 ms after the last tap
  EXPECT_EQ(retries, 0);
  fx.advance(0.02);
  EXPECT_EQ(retries, 1);
  fx.advance(1);
  // A further second brings nothing: the burst is used up by its single retry.
  EXPECT_EQ(retries, 1);

  // Detaching forgets the panel but keeps listening to it.
  presenter.dettach();
  EXPECT_EQ(presenter.object(), nullptr);
  ui::tap(fx.window, button);
  // 250 ms is past the debounce, so the tap made after detaching has become the second retry.
  fx.advance(0.25);
  EXPECT_EQ(retries, 2);
  subscription.dispose();
}

}  // namespace
}  // namespace wombat
