/*
 * Checks the item's defaults, geometry, icon tint, painting and touch handling, mostly against
 * exact numbers. Geometry tests read frames straight after a setter, while the painting test first
 * runs a pending pass because the disc is placed in draw. Tap tests send touches through the
 * fixture's window, and the handler's effects show whether the item accepted them and in what
 * order it acted.
 */
#include "wombat/button/hoverix_item.h"

#include <gtest/gtest.h>

#include "wombat/button/hoverix.h"
#include "wombat/button/hoverix_test_support.h"
#include "wombat/button/message_bubble.h"
#include "wombat/platform/ui/fixed_text_metrics.h"
#include "wombat/platform/ui/touch_driver.h"

namespace wombat {
namespace {

using hoverixtest::ButtonFixture;
using hoverixtest::ScopedRtl;
using ui::Rect;

TEST(HoverixItemTest, StartsAsASmallClearDiscWithoutParts) {
  ButtonFixture f;
  auto item = std::make_shared<HoverixItem>();
  EXPECT_EQ(item->frame(), Rect(0, 0, 42, 42));
  EXPECT_EQ(item->backgroundColor(), ui::Color::clear());
  EXPECT_TRUE(item->hasShadow());
  EXPECT_EQ(item->buttonColor(), ui::Color::white());
  EXPECT_EQ(item->imageSize(), (ui::Size{25, 25}));
  EXPECT_EQ(item->titleLabelPosition(), HoverixItemLabelPositionType::left);
  // Has to come before the last check, since iconImageView() makes the icon view and adds it as a
  // subview.
  EXPECT_TRUE(item->subviews().empty());
  EXPECT_EQ(item->actionButton(), nullptr);
  // A 25 wide icon centred in 42 starts at 21 - 12.5 = 8.5.
  EXPECT_EQ(item->iconImageView()->frame(), Rect(8.5, 8.5, 25, 25));
}

TEST(HoverixItemTest, TitleGeometryOnBothSidesAndMirrored) {
  ButtonFixture f;
  ui::ScopedTextMetrics metrics(std::make_shared<ui::FixedTextMetrics>());
  auto item = std::make_shared<HoverixItem>();
  item->setTitle("abcdefgh");  // 8 × 7 = 56 wide at 14 pt, plus 28 of padding
  auto bubble = item->titleLabel();
  EXPECT_FALSE(bubble->isSelfPosioting);
  EXPECT_TRUE(bubble->avatarContainer()->isHidden());
  EXPECT_EQ(bubble->label()->numberOfLines(), 1);
  const double w = bubble->frame().width;
  EXPECT_EQ(w, 84);
  // The bubble's right edge stays 10 before the item's left edge: x is -10 - 84 = -94.
  EXPECT_EQ(bubble->frame().x, -10 - w);
  EXPECT_EQ(bubble->frame().y, 21 - bubble->frame().height / 2);
  double y = bubble->frame().y;
  item->setTitleLabelPosition(HoverixItemLabelPositionType::right);
  // The right side is measured from the icon, which this call makes: 8.5 + 25 + 20 = 53.5.
  EXPECT_EQ(bubble->frame().x, 53.5);
  EXPECT_EQ(bubble->frame().y, y);

  {
    // The mode is read inside setTitle, so the title is set again within this scope to mirror the
    // bubble, and once more after it to undo the mirroring.
    ScopedRtl rtl(true);
    item->setTitle(std::nullopt);  // keeps the text, places and mirrors again
    EXPECT_EQ(bubble->transform(), ui::AffineTransform::scale(-1, 1));
    EXPECT_EQ(bubble->label()->text(), "abcdefgh");
  }
  item->setTitle("x");
  EXPECT_TRUE(bubble->transform().isIdentity());
}

TEST(HoverixItemTest, SizeReframesAtTheOriginAndRecentres) {
  ButtonFixture f;
  auto holder = std::make_shared<ui::View>(Rect{0, 0, 200, 200});
  auto item = std::make_shared<HoverixItem>();
  holder->addSubview(item);
  item->setFrame({30, 30, 42, 42});
  item->iconImageView();
  item->setImageOffset({2, 3});
  EXPECT_EQ(item->iconImageView()->center(), (ui::Point{21, 21}));  // the offset alone moves nothing
  item->setSize(50);
  // setSize frames the item at (0, 0), so the origin of (30, 30) given above is lost.
  EXPECT_EQ(item->frame(), Rect(0, 0, 50, 50));
  // The stored offset takes effect now that the icon is centred again: 25 + 2 and 25 + 3.
  EXPECT_EQ(item->iconImageView()->center(), (ui::Point{27, 28}));
  EXPECT_EQ(item->titleLabel()->frame().y, 25 - item->titleLabel()->frame().height / 2);
  item->setImageSize({10, 10});
  // The centre stays at (27, 28), and taking off half of 10 on each axis gives (22, 23).
  EXPECT_EQ(item->iconImageView()->frame(), Rect(22, 23, 10, 10));
}

TEST(HoverixItemTest, TintAppliesToTheIconSetBefore) {
  ButtonFixture f;
  auto item = std::make_shared<HoverixItem>();
  item->setIcon(ui::Image::ofSize({10, 10}));
  item->setIconTintColor(ui::Color::red());
  EXPECT_TRUE(item->iconImageView()->image()->isTemplate());
  EXPECT_EQ(item->iconImageView()->ownTintColor(), ui::Color::red());
  item->setIcon(ui::Image::ofSize({12, 12}));
  // setIcon hands the new image over unchanged, so the template mode applied to the earlier icon
  // is gone.
  EXPECT_FALSE(item->iconImageView()->image()->isTemplate());
}

TEST(HoverixItemTest, DisplayPaintsTheCircleOnlyInsideAButton) {
  ButtonFixture f;
  auto button = f.put(Hoverix::make());
  auto item = button->addItem("a");
  item->setItemBackgroundColor(ui::Color::red());
  EXPECT_EQ(item->circleLayer()->backgroundColor(), ui::Color::red());
  // The pass reaches draw, which paints the disc in the button colour and so replaces the red with
  // the default white.
  ui::LayoutCycle::runPendingPass();
  // x is half the button's itemSize less 21, so the 0 also shows that itemSize is 42 here.
  EXPECT_EQ(item->circleLayer()->frame(), Rect(0, 0, 42, 42));
  EXPECT_EQ(item->circleLayer()->backgroundColor(), ui::Color::white());
  EXPECT_EQ(item->circleLayer()->shadowOpacity(), 0.4);
  // The title and then the icon stand above the circle.
  EXPECT_EQ(item->subviews().back(), item->iconImageView());

  auto loose = std::make_shared<HoverixItem>();
  f.host->addSubview(loose);
  ui::LayoutCycle::runPendingPass();
  // The host is not a Hoverix, so createCircleLayer returns before adding the disc to the item's
  // layer.
  EXPECT_EQ(loose->circleLayer()->superlayer(), nullptr);
}

TEST(HoverixItemTest, TapClosesTheOwnerThenRunsTheHandler) {
  ButtonFixture f;
  auto button = f.put(Hoverix::make());
  button->setOpenAnimationType(HoverixOpenAnimationType::none);
  std::vector<std::string> log;
  // Logs the button's state at the moment the handler runs, which shows whether closing came
  // first.
  auto item = button->addItem("a", [&](HoverixItem&) { log.push_back(button->closed() ? "closed" : "open"); });
  button->open();
  // The item stands at (312, 686) in the window.
  ui::tap(f.window, {330, 700});
  EXPECT_EQ(log, (std::vector<std::string>{"closed"}));

  // Without auto-close the menu stays open; the tint appears while pressed and goes at the end.
  button->setAutoCloseOnTap(false);
  // The first tap closed the menu, so it is opened again.
  button->open();
  {
    ui::TouchSequence touch(f.window, {{330, 700}});
    // The tint is already in place at touch-down, before any move or end.
    EXPECT_EQ(item->tintLayer()->superlayer(), item->layer());
    touch.move({{10, 10}});  // sliding off still counts
    touch.end();
  }
  EXPECT_EQ(item->tintLayer()->superlayer(), nullptr);
  EXPECT_EQ(log.back(), "open");
  EXPECT_FALSE(button->closed());

  // Double taps run the handler once; a cancelled touch not at all.
  log.clear();
  // The second tap ends with a tap count of 2, which touchesEnded turns away. The menu is still
  // open for it because auto-close is off.
  ui::tap(f.window, {330, 700}, 2);
  EXPECT_EQ(log.size(), 1u);
  {
    ui::TouchSequence touch(f.window, {{330, 700}});
    touch.cancel();
  }
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(item->tintLayer()->superlayer(), nullptr);
}

// The icon lies in the item's middle; a touch on it is the item's, so the item's own touch
// handling runs.
TEST(HoverixItemTest, TheIconsTouchesAreTheItems) {
  ButtonFixture f;
  auto item = std::make_shared<HoverixItem>();
  item->setIcon(ui::Image::ofSize({25, 25}));
  f.host->addSubview(item);
  // This getter does not make the view, so the check proves that setIcon did.
  ASSERT_TRUE(item->iconImageViewIfMade());
  const ui::Rect icon = item->iconImageView()->frame();
  // The point is the icon's centre, (21, 21) in the item's coordinates. Were the icon view
  // returned instead, the touch would go to it first.
  EXPECT_EQ(item->hitTest({icon.x + icon.width / 2, icon.y + icon.height / 2}, nullptr), item);
}

TEST(HoverixItemTest, LooseItemStillRunsItsHandler) {
  ButtonFixture f;
  auto item = std::make_shared<HoverixItem>();
  f.host->addSubview(item);
  int runs = 0;
  // No action button is linked, so touchesEnded has nothing to close and goes straight on to the
  // handler.
  item->setHandler([&](HoverixItem&) { ++runs; });
  ui::tap(f.window, {20, 20});
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace wombat
