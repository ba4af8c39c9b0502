/*
 * Checks the header bar's geometry, the touch routing of its slots and the attached state of the
 * empty presenter. The layout numbers assume the fixture's 375-wide screen. The touch tests share
 * a fixture that puts an oversized button in the left slot, then either tap it or ask the window
 * which view a point hits.
 */
#include "wombat/navigation/wb_navigation_bar.h"

#include <gtest/gtest.h>

#include "wombat/navigation/wb_navigation_bar_presenter.h"
#include "wombat/platform/ui/button.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/platform/ui/ui_test_support.h"

namespace wombat {
namespace {

TEST(WBNavigationBarTest, SpansTheScreenWithThreeSlotsOverAFrostedBackground) {
  ui::uitest::UiFixture fx;
  ASSERT_EQ(ui::Screen::main().bounds().width, 375);
  auto bar = WBNavigationBar::make();
  EXPECT_EQ(bar->frame(), (ui::Rect{0, 0, 375, 52}));
  EXPECT_EQ(bar->leftView()->frame(), (ui::Rect{0, 0, 52, 52}));
  EXPECT_EQ(bar->centerView()->frame(), (ui::Rect{52, 0, 271, 52}));
  EXPECT_EQ(bar->rightView()->frame(), (ui::Rect{323, 0, 52, 52}));
  ASSERT_EQ(bar->subviews().size(), 4u);
  EXPECT_EQ(bar->subviews()[0], bar->blurView());
  EXPECT_EQ(bar->blurView()->fillColor(), ui::Color::white(1, 0.9));

  auto tall = WBNavigationBar::make(64);
  // The slots scale with the height: 375 - 2 * 64 = 247.
  EXPECT_EQ(tall->centerView()->frame(), (ui::Rect{64, 0, 247, 64}));
}

/// A bar in the fixture's window with a button in its left slot that sticks out of the slot.
struct SlotFixture : ui::uitest::UiFixture {
  // The bar and the button are built by their member initialisers before this body runs, so both
  // can be used here.
  SlotFixture() {
    window->makeKeyAndVisible();
    window->addSubview(bar);
    button->addTarget(ui::ControlEvents::touchUpInside, [this](ui::Control&, const ui::Event*) { ++taps; });
    bar->leftView()->addSubview(button);
  }
  std::shared_ptr<WBNavigationBar> bar = WBNavigationBar::make();
  std::shared_ptr<ui::Button> button = std::make_shared<ui::Button>(ui::Rect{0, 0, 56, 52});
  int taps = 0;
};

TEST(WBNavigationBarItemTest, SubviewsTakeTouchesAlsoWhereTheyStickOutOfTheSlot) {
  SlotFixture fx;
  // The left slot ends at x 52 and the button at 56. The centre slot is asked first, being added
  // later, but has no subview to offer, so the search goes on to the left slot and finds the
  // button.
  ui::tap(fx.window, {54, 26});  // inside the centre slot's frame, on the button's overflow
  EXPECT_EQ(fx.taps, 1);
  // An empty area of a slot falls to the bar's background.
  EXPECT_EQ(fx.window->hitTest({100, 26}, nullptr), fx.bar->blurView());
}

TEST(WBNavigationBarItemTest, AHiddenTransparentOrClippingSlotPassesEveryTouch) {
  struct Case {
    const char* name;
    void (*apply)(ui::View&);
  };
  const Case cases[] = {
      {"hidden", [](ui::View& v) { v.setHidden(true); }},
      {"alpha 0", [](ui::View& v) { v.setAlpha(0); }},
      {"clips", [](ui::View& v) { v.setClipsToBounds(true); }},
  };
  for (const auto& c : cases) {
    SlotFixture fx;
    c.apply(*fx.bar->leftView());
    // This point is well inside the button, so only the changed slot can keep the tap from
    // counting.
    ui::tap(fx.window, {20, 26});
    EXPECT_EQ(fx.taps, 0) << c.name;
    EXPECT_EQ(fx.window->hitTest({20, 26}, nullptr), fx.bar->blurView()) << c.name;
  }
}

TEST(WBNavigationBarPresenterTest, TellsAttachedToNoBarFromNeverAttached) {
  ui::uitest::UiFixture fx;
  WBNavigationBarPresenter presenter;
  EXPECT_FALSE(presenter.isAttached());
  presenter.attach(nullptr);
  EXPECT_TRUE(presenter.isAttached());
  // The object is null here and also after dettach; isAttached is what tells the two apart.
  EXPECT_EQ(presenter.object(), nullptr);
  auto bar = WBNavigationBar::make();
  presenter.attach(bar);
  EXPECT_EQ(presenter.object(), bar);
  presenter.dettach();
  EXPECT_FALSE(presenter.isAttached());
  EXPECT_EQ(presenter.object(), nullptr);
  EXPECT_TRUE(presenter.initialStep().isNone());
}

}  // namespace
}  // namespace wombat
