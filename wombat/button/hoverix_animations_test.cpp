/*
 * Tests of opening and closing, driven through the public button and not by calling the animations
 * directly. View properties take their final values as soon as an animation is started, so
 * positions and alpha are read without waiting, while durations, delays and springs come from the
 * shared animator's record. Tests about delegate order move manual time forward with `advance` to
 * just before and just after an expected end. The expected numbers follow from the defaults: a
 * 56-point button, 42-point items, 14 points of space and a stagger of 0.1 s.
 */
#include "wombat/button/hoverix_animations.h"

#include <gtest/gtest.h>

#include "wombat/button/hoverix.h"
#include "wombat/button/hoverix_item.h"
#include "wombat/button/hoverix_test_support.h"
#include "wombat/button/message_bubble.h"
#include "wombat/platform/ui/accessibility.h"
#include "wombat/platform/ui/animation.h"

namespace wombat {
namespace {

using hoverixtest::ButtonFixture;
using hoverixtest::RecordingDelegate;
using Type = HoverixOpenAnimationType;

// A placed button with three items and a recording delegate.
struct ThreeItems : ButtonFixture {
  explicit ThreeItems(Type type, HoverixVerticalDirection direction = HoverixVerticalDirection::up) {
    button = put(Hoverix::make());
    button->setOpenAnimationType(type);
    button->setVerticalDirection(direction);
    for (const char* title : {"a", "b", "c"}) items.push_back(button->addItem(title));
    button->setFabDelegate(delegate);
    // The record is shared by all animators' users, so whatever the setup left in it is cleared
    // last; `of` then sees only what the test itself starts.
    ui::Animator::shared().clearRecorded();
  }
  /// The recorded animation that changed `property` of item `i`, the latest one.
  const ui::RecordedAnimation* of(std::size_t i, ui::AnimatedProperty property = ui::AnimatedProperty::alpha) {
    auto list = ui::Animator::shared().animationsOf(*items[i], property);
    // A null result means that no animation touched the property, which the tests for `none` and
    // for hidden items rely on.
    return list.empty() ? nullptr : list.back();
  }
  // Top edges in list order, relative to the button.
  std::vector<double> ys() const {
    std::vector<double> out;
    for (const auto& item : items) out.push_back(item->frame().y);
    return out;
  }
  std::shared_ptr<Hoverix> button;
  std::vector<std::shared_ptr<HoverixItem>> items;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

// Each slot is 42 + 14 = 56 points further out, negative when opening upwards. The spaced type
// adds 56 - 42 = 14 only when opening downwards, hence 70, 126 and 182.
TEST(HoverixAnimationsTest, StacksUpAndDownAndSpaced) {
  struct Case {
    Type type;
    HoverixVerticalDirection direction;
    std::vector<double> ys;
  };
  const auto up = HoverixVerticalDirection::up;
  const auto down = HoverixVerticalDirection::down;
  const Case cases[] = {
      {Type::pop, up, {-56, -112, -168}},
      {Type::fade, down, {56, 112, 168}},
      {Type::slideFromRight, up, {-56, -112, -168}},
      {Type::slideFromButton, down, {56, 112, 168}},
      {Type::slideFromButtonSpaced, down, {70, 126, 182}},
      {Type::slideFromButtonSpaced, up, {-56, -112, -168}},
      {Type::none, down, {56, 112, 168}},
  };
  for (const auto& c : cases) {
    // Type and direction fold into one number, so a failure tells which row it came from.
    SCOPED_TRACE(static_cast<int>(c.type) * 10 + static_cast<int>(c.direction));
    ThreeItems f(c.type, c.direction);
    f.button->open();
    EXPECT_EQ(f.ys(), c.ys);
    for (const auto& item : f.items) EXPECT_EQ(item->alpha(), 1);
  }
}

// The third item shows the stagger: two steps of 0.1 s make 0.2, fading doubles that to 0.4, and
// the slides from the button have none. The x of 7 is (56 - 42) / 2.
TEST(HoverixAnimationsTest, RecordedParametersPerOpenType) {
  struct Case {
    Type type;
    double duration;
    std::optional<ui::Spring> spring;
    double delayOfThird;
    double x;
  };
  const Case cases[] = {
      {Type::pop, 0.3, ui::Spring{0.55, 0.3}, 0.2, 7},
      {Type::fade, 0.4, std::nullopt, 0.4, 7},
      {Type::slideFromRight, 0.3, ui::Spring{0.55, 0.3}, 0.2, 7},
      {Type::slideFromButton, 0.2, std::nullopt, 0, 7},
      {Type::slideFromButtonSpaced, 0.2, std::nullopt, 0, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    ThreeItems f(c.type);
    f.button->open();
    const auto* third = f.of(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->duration, c.duration);
    EXPECT_EQ(third->spring, c.spring);
    // Delays are built by repeated addition, so they are compared with a tolerance.
    EXPECT_NEAR(third->delay, c.delayOfThird, 1e-9);
    EXPECT_NEAR(f.of(0)->delay, 0, 1e-9);
    EXPECT_EQ(f.items[2]->frame().x, c.x);
    // Pop shrinks the item before its animation; the identity here shows that the animation
    // restores it.
    EXPECT_TRUE(f.items[2]->transform().isIdentity());
  }
  // No animation at all for `none`.
  ThreeItems none(Type::none);
  none.button->open();
  // The alpha still becomes 1 for `none`, but it is set directly and so leaves no record.
  EXPECT_EQ(none.of(0), nullptr);
}

// Closing reverses the stagger, so the third item starts at once and the first waits longest. The
// first item's centre stays at -56 + 21 = -35, except for the slide from the button, which brings
// its top to 0 and its centre to 21.
TEST(HoverixAnimationsTest, CloseRunsOutermostFirstWithItsOwnTimings) {
  struct Case {
    Type type;
    double duration;
    double delayOfFirst;  // the first item closes last
    double centreY;       // where the first item stays
    double alpha;
  };
  const Case cases[] = {
      {Type::pop, 0.15, 0.2, -35, 0},
      {Type::fade, 0.4, 0.4, -35, 0},
      {Type::slideFromRight, 0.3, 0.2, -35, 0},
      {Type::slideFromButton, 0.2, 0, 21, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    ThreeItems f(c.type);
    f.button->open();
    // One second outlasts the slowest opening, the fade, whose third item ends at 0.4 + 0.4 = 0.8
    // s.
    f.advance(1);
    ui::Animator::shared().clearRecorded();
    f.button->close();
    EXPECT_NEAR(f.of(2)->delay, 0, 1e-9);
    EXPECT_NEAR(f.of(0)->delay, c.delayOfFirst, 1e-9);
    EXPECT_EQ(f.of(0)->duration, c.duration);
    // The centre is compared because pop's final scale changes the frame but not the centre.
    EXPECT_EQ(f.items[0]->center().y, c.centreY);
    EXPECT_EQ(f.items[0]->alpha(), c.alpha);
  }
  // Pop leaves the items shrunk; slide from the right leaves them at the screen's right edge.
  ThreeItems pop(Type::pop);
  pop.button->open();
  pop.button->close();
  EXPECT_EQ(pop.items[0]->transform(), ui::AffineTransform::scale(0.4, 0.4));
  ThreeItems right(Type::slideFromRight);
  right.button->open();
  right.button->close();
  // The screen is 375 wide and the button's left edge is at 375 - 14 - 56 = 305, so the screen's
  // edge is at 70 in the button's coordinates.
  EXPECT_EQ(right.items[0]->frame().x, 375 - 305);
}

TEST(HoverixAnimationsTest, HiddenItemsLeaveNoGapAndNoDelay) {
  ThreeItems f(Type::pop);
  f.items[1]->setHidden(true);
  f.button->open();
  EXPECT_EQ(f.items[0]->frame().y, -56);
  EXPECT_EQ(f.items[2]->frame().y, -112);
  EXPECT_NEAR(f.of(2)->delay, 0.1, 1e-9);
  EXPECT_EQ(f.of(1), nullptr);
}

// `opened` and `closed` are reported during the call itself, `didOpen` and `didClose` only once
// the slowest animation has ended.
TEST(HoverixAnimationsTest, DelegateOrderOnToggleInManualTime) {
  ThreeItems f(Type::pop);
  f.button->toggle();
  EXPECT_EQ(f.delegate->take(), (std::vector<std::string>{"willOpen", "opened"}));
  // The flag flips after the report: a delegate that asks during `opened` still finds the button
  // closed, and during `closed` still finds it open.
  EXPECT_TRUE(f.delegate->closedDuringOpened);
  EXPECT_FALSE(f.button->closed());
  EXPECT_EQ(f.button->circleLayer()->backgroundColor(), f.button->buttonColor());
  // The last item's spring ends at 0.2 + 0.3 s.
  f.advance(0.45);
  EXPECT_TRUE(f.delegate->log.empty());
  // The total is now 0.51 s, just past the last item's end at 0.5 s.
  f.advance(0.06);
  EXPECT_EQ(f.delegate->take(), (std::vector<std::string>{"didOpen"}));

  f.button->toggle();
  // `openSelected` comes from the toggle, after the two reports of the closing it started.
  EXPECT_EQ(f.delegate->take(), (std::vector<std::string>{"willClose", "closed", "openSelected"}));
  EXPECT_FALSE(f.delegate->closedDuringClosed);
  // The first item starts closing at 0.2 s and ends 0.15 s later, after the button's 0.3 s spring.
  f.advance(0.34);
  EXPECT_TRUE(f.delegate->log.empty());
  // This brings the time to 0.36 s, past the first item's end at 0.35 s.
  f.advance(0.02);
  EXPECT_EQ(f.delegate->take(), (std::vector<std::string>{"didClose"}));
}

// Type `none` gives the items no animations, which leaves the button's own spring as the only
// thing the completion waits for.
TEST(HoverixAnimationsTest, OpenRotatesThePlusAndRecordsTheButtonsSpring) {
  ThreeItems f(Type::none);
  f.button->setSelectedColor(ui::Color::red());
  // The posted list outlives a single test, so it is emptied for the count below to be exact.
  ui::clearPostedAccessibilityNotifications();
  f.button->open();
  EXPECT_EQ(f.button->circleLayer()->backgroundColor(), ui::Color::red());
  EXPECT_EQ(f.button->plusLayer()->transform(), ui::Transform3D::rotation(-45.0 / 180 * M_PI, 0, 0, 1));
  auto overlay = ui::Animator::shared().animationsOf(*f.button->overlayView(), ui::AnimatedProperty::alpha);
  // The overlay's alpha runs in the button's own animation, so its record reveals that spring and
  // duration.
  ASSERT_EQ(overlay.size(), 1u);
  EXPECT_EQ(overlay[0]->spring, (ui::Spring{0.55, 0.3}));
  EXPECT_EQ(overlay[0]->duration, 0.3);
  EXPECT_FALSE(f.button->overlayViewDidCompleteOpenAnimation());
  const auto& posted = ui::postedAccessibilityNotifications();
  ASSERT_EQ(posted.size(), 1u);
  // Opening points the screen reader at the first item.
  EXPECT_EQ(std::get<std::weak_ptr<ui::View>>(posted[0].argument).lock(), f.items[0]);
  // With `none` the opening completes with the button's own spring.
  f.advance(0.31);
  EXPECT_EQ(f.delegate->take(), (std::vector<std::string>{"willOpen", "opened", "didOpen"}));
  EXPECT_TRUE(f.button->overlayViewDidCompleteOpenAnimation());
  // The base button never shows its overlay control.
  EXPECT_EQ(f.button->overlayView()->superview(), nullptr);

  f.button->close();
  EXPECT_EQ(f.button->circleLayer()->backgroundColor(), f.button->buttonColor());
  EXPECT_TRUE(f.button->plusLayer()->transform().isIdentity());
}

// A toggle with no items only reports the tap and stays closed, whereas a direct `open()` still
// changes the flag and reports.
TEST(HoverixAnimationsTest, WithoutItemsOpenAndCloseOnlyReport) {
  ButtonFixture f;
  auto button = f.put(Hoverix::make());
  auto delegate = std::make_shared<RecordingDelegate>();
  button->setFabDelegate(delegate);
  button->toggle();
  EXPECT_EQ(delegate->take(), (std::vector<std::string>{"emptySelected"}));
  EXPECT_TRUE(button->closed());
  button->open();
  EXPECT_EQ(delegate->take(), (std::vector<std::string>{"willOpen", "opened"}));
  EXPECT_FALSE(button->closed());
  // No time needs to pass, yet `didOpen` is not part of the call: it arrives when the run loop
  // next turns.
  f.advance(0);
  EXPECT_EQ(delegate->take(), (std::vector<std::string>{"didOpen"}));
  EXPECT_TRUE(ui::Animator::shared().animationsOf(*button->overlayView(), ui::AnimatedProperty::alpha).empty());
}

// The test drops its own reference and takes the button out of its superview in mid-animation;
// `didOpen` must still arrive. The delegate is created outside the block because the button holds
// it only weakly.
TEST(HoverixAnimationsTest, AButtonLetGoDuringAnimationStillReports) {
  ButtonFixture f;
  auto delegate = std::make_shared<RecordingDelegate>();
  {
    auto button = f.put(Hoverix::make());
    button->addItem("a");
    button->setFabDelegate(delegate);
    button->open();
    button->removeFromSuperview();
  }
  f.advance(1);
  EXPECT_EQ(delegate->take(), (std::vector<std::string>{"willOpen", "opened", "didOpen"}));
}

TEST(HoverixAnimationsTest, ItemListOperations) {
  ButtonFixture f;
  auto button = f.put(Hoverix::make());
  auto a = button->addItem("a");
  auto b = button->addItem("b");
  EXPECT_EQ(a->alpha(), 0);
  EXPECT_EQ(a->actionButton(), button);
  EXPECT_EQ(a->frame().origin(), (ui::Point{7, 7}));
  button->addItem(a);  // held twice
  // The list goes from a, b, a to b, a, because only the first occurrence is removed.
  button->removeItem(a);
  ASSERT_EQ(button->items().size(), 2u);
  EXPECT_EQ(button->items()[0], b);
  EXPECT_EQ(button->items()[1], a);
  // The explicit `std::size_t` picks the overload that takes an index.
  button->removeItem(std::size_t{5});  // out of range: nothing
  EXPECT_EQ(button->items().size(), 2u);
  button->removeItem(std::size_t{0});
  EXPECT_EQ(button->items().size(), 1u);
  // Removal also takes the item out of the view tree, not just out of the list.
  EXPECT_EQ(b->superview(), nullptr);
  button->removeItem(std::make_shared<HoverixItem>());
  EXPECT_EQ(button->items().size(), 1u);

  // A 70-point item on a 56-point button is offset by 7, not centred.
  auto big = std::make_shared<HoverixItem>();
  big->setSize(70);
  button->addItem(big);
  EXPECT_EQ(big->frame().origin(), (ui::Point{7, 7}));

  // Item defaults reach the items the convenience members make.
  button->setItemButtonColor(ui::Color::green());
  button->setItemTitleColor(ui::Color::blue());
  // Wrapping the image in an optional selects the overload without a title.
  auto made = button->addItem(std::optional<ui::Image>(ui::Image::ofSize({10, 10})));
  EXPECT_EQ(made->buttonColor(), ui::Color::green());
  EXPECT_EQ(made->titleLabel()->label()->textColor(), ui::Color::blue());
  // No item image colour was set, so the icon takes the plus sign's colour.
  EXPECT_EQ(made->iconImageView()->ownTintColor(), button->plusColor());
  EXPECT_EQ(made->size(), 42);

  // An item added while open stays transparent.
  button->open();
  auto late = button->addItem("late");
  // Items are added with alpha 0 and only an opening raises it, so one that arrives afterwards has
  // missed its turn.
  EXPECT_EQ(late->alpha(), 0);
}

}  // namespace
}  // namespace wombat
