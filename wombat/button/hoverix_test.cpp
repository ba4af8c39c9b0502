/*
 * Checks a floating action button from construction to screen-reader output, in a 375 × 812 window
 * whose host view fills it. Most tests put the button into the host and run the pending display
 * pass, which builds its layers and places it, and then read frames, layers or hit-test results.
 * Events reach the button as a host would cause them: posted notifications, resized superviews,
 * scrolled content and simulated touches. Right-to-left mode is shared by all buttons, so it is
 * changed only within a scope that restores it. Tables run related cases, some on a fresh fixture
 * per row, others on one button that is opened or closed as the row asks.
 */
#include "wombat/button/hoverix.h"

#include <gtest/gtest.h>

#include "wombat/button/hoverix_item.h"
#include "wombat/button/hoverix_test_support.h"
#include "wombat/button/message_bubble.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/keyboard_tracker.h"
#include "wombat/platform/ui/scroll_view.h"
#include "wombat/platform/ui/touch_driver.h"

namespace wombat {
namespace {

using hoverixtest::ButtonFixture;
using hoverixtest::RecordingDelegate;
using hoverixtest::ScopedRtl;
using ui::Rect;

// Describes a keyboard docked at the bottom of the 812-point window: a height of 300 gives the
// rect (0, 512, 375, 300), a height of 0 an empty strip at the bottom edge. Only the end-frame key
// is filled in. The tests read the button's frame straight after the call, so they rely on
// observers running before `post` returns.
void postKeyboard(std::string_view name, double height) {
  ui::Notification n{std::string(name), {}};
  n.userInfo.emplace(std::string(ui::keyboardFrameEndUserInfoKey), Rect{0, 812 - height, 375, height});
  ui::NotificationCenter::defaultCenter().post(n);
}

// No display pass runs here, so these are the values set by construction alone; the accessibility
// view is already the only subview.
TEST(HoverixTest, ConstructionGivesTheDocumentedStartingState) {
  ButtonFixture f;
  auto plain = Hoverix::make();
  EXPECT_EQ(plain->frame(), Rect(0, 0, 56, 56));
  EXPECT_FALSE(plain->isCustomFrame());
  EXPECT_TRUE(plain->closed());
  EXPECT_EQ(plain->backgroundColor(), ui::Color::clear());
  ASSERT_EQ(plain->subviews().size(), 1u);
  EXPECT_EQ(plain->subviews()[0], plain->accessibilityView());
  EXPECT_TRUE(plain->accessibilityView()->isAccessibilityElement());
  EXPECT_TRUE(plain->accessibilityView()->accessibilityTraits().contains(ui::AccessibilityTraits::button));

  auto sized = Hoverix::make(30);
  EXPECT_EQ(sized->frame(), Rect(0, 0, 30, 30));
  EXPECT_EQ(sized->size(), 30);

  // The disc size comes out as 40, the shorter side of this 100 × 40 frame, while the frame itself
  // is kept as given.
  auto framed = Hoverix::make(Rect{10, 20, 100, 40});
  EXPECT_EQ(framed->frame(), Rect(10, 20, 100, 40));
  EXPECT_EQ(framed->size(), 40);
  EXPECT_TRUE(framed->isCustomFrame());
}

// The accepted range ends at the last case of each enumeration: 5 for the animation type, 1 for
// the other two. The setters taking raw values report a refusal with false and keep the earlier
// value, so the rejected 9 leaves the 2 assigned before it in force.
TEST(HoverixTest, EnumerationsConvertOnlyRawValuesInRange) {
  EXPECT_EQ(hoverixOpenAnimationTypeFromRaw(5), HoverixOpenAnimationType::none);
  EXPECT_EQ(hoverixOpenAnimationTypeFromRaw(0), HoverixOpenAnimationType::pop);
  EXPECT_FALSE(hoverixOpenAnimationTypeFromRaw(6));
  EXPECT_FALSE(hoverixOpenAnimationTypeFromRaw(-1));
  EXPECT_EQ(hoverixVerticalDirectionFromRaw(1), HoverixVerticalDirection::down);
  EXPECT_FALSE(hoverixVerticalDirectionFromRaw(2));
  EXPECT_FALSE(hoverixItemLabelPositionTypeFromRaw(2));

  ButtonFixture f;
  auto button = Hoverix::make();
  EXPECT_TRUE(button->setOpenAnimationTypeRaw(2));
  EXPECT_FALSE(button->setOpenAnimationTypeRaw(9));
  EXPECT_EQ(button->openAnimationType(), HoverixOpenAnimationType::slideFromRight);
  EXPECT_FALSE(button->setVerticalDirectionRaw(-1));
  EXPECT_EQ(button->verticalDirection(), HoverixVerticalDirection::up);
}

TEST(HoverixTest, SizeAndItemSizeAssignmentsRedisplayAndReplaceItems) {
  ButtonFixture f;
  auto button = f.put(Hoverix::make());
  auto a = button->addItem("a");
  auto b = button->addItem("b");
  // The pass run by `put` has cleared the flag and adding items does not raise it, so the later
  // checks see only the effect of the size assignments.
  EXPECT_FALSE(button->needsDisplay());
  // The same value still has its effects.
  a->setFrame({0, 0, 42, 42});
  // 56 is already the size, yet the assignment moves the item back to the centre of the disc: (56
  // - 42) / 2 = 7 on both axes.
  button->setSize(56);
  EXPECT_TRUE(button->needsDisplay());
  EXPECT_EQ(a->frame().origin(), (ui::Point{7, 7}));

  ui::LayoutCycle::runPendingPass();
  // Centring alone would give (56 - 70) / 2 = -7; the expected origin is its absolute value, 7.
  button->setItemSize(70);
  EXPECT_TRUE(button->needsDisplay());
  for (const auto& item : {a, b}) {
    EXPECT_EQ(item->size(), 70);
    // An item larger than the button also gets the positive offset.
    EXPECT_EQ(item->frame(), Rect(7, 7, 70, 70));
  }
  // Assigning the list itself neither places nor redisplays.
  ui::LayoutCycle::runPendingPass();
  button->setItems({b});
  EXPECT_FALSE(button->needsDisplay());
}

// The flag is set directly, without `open` or `close`, which shows that the setter itself updates
// the modality.
TEST(HoverixTest, ClosedFlagDrivesAccessibilityModality) {
  ButtonFixture f;
  auto button = Hoverix::make();
  button->setClosed(false);
  EXPECT_TRUE(button->accessibilityViewIsModal());
  button->setClosed(true);
  EXPECT_FALSE(button->accessibilityViewIsModal());
}

// Enabling twice must not add a second recogniser, and disabling must remove the one that was
// added. The drag covers -100 points on each axis, and the centre has to follow by the same
// distance.
TEST(HoverixTest, DraggableKeepsExactlyOnePanRecogniserAndDragsTheButton) {
  ButtonFixture f;
  auto button = f.put(Hoverix::make());
  button->setIsDraggable(true);
  button->setIsDraggable(true);
  EXPECT_EQ(button->gestureRecognizers().size(), 1u);
  ui::Point start = button->center();
  ui::drag(f.window, {330, 770}, {230, 670});
  EXPECT_NEAR(button->center().x, start.x - 100, 0.001);
  EXPECT_NEAR(button->center().y, start.y - 100, 0.001);
  button->setIsDraggable(false);
  EXPECT_TRUE(button->gestureRecognizers().empty());
}

// The button does not keep its delegate alive: once the test drops the last owner, the getter
// gives null. The final line checks that `global` hands out the same object on each call.
TEST(HoverixTest, ReleasedDelegateReadsAsNone) {
  ButtonFixture f;
  auto button = Hoverix::make();
  auto delegate = std::make_shared<RecordingDelegate>();
  button->setFabDelegate(delegate);
  EXPECT_EQ(button->fabDelegate(), delegate);
  delegate.reset();
  EXPECT_EQ(button->fabDelegate(), nullptr);
  EXPECT_EQ(&Hoverix::global(), &Hoverix::global());
}

// ---- drawing ----

TEST(HoverixTest, DisplayPassBuildsDiscPlusSignAndShadow) {
  // `put` has already run the display pass, so the layers read below are built and sized.
  ButtonFixture f;
  auto button = f.put(Hoverix::make());
  const auto& disc = button->circleLayer();
  EXPECT_EQ(disc->frame(), Rect(0, 0, 56, 56));
  EXPECT_EQ(disc->cornerRadius(), 28);
  EXPECT_EQ(disc->backgroundColor(), ui::Color::rgb255(73, 151, 241));
  EXPECT_EQ(disc->shadowOffset(), (ui::Size{1, 1}));
  EXPECT_EQ(disc->shadowOpacity(), 0.4);
  const auto& plus = button->plusLayer();
  EXPECT_EQ(plus->superlayer(), button->layer());
  EXPECT_EQ(plus->lineWidth(), 2);
  EXPECT_EQ(plus->lineCap(), ui::LineCap::round);
  // Four elements make two strokes. The vertical one runs at x 28, the middle, between a third and
  // two thirds of the size: 56 / 3 = 18.667 and 2 × 56 / 3 = 37.333. The horizontal one ends at y
  // 28.
  const auto& e = plus->path()->elements();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_NEAR(e[0].point.y, 18.667, 0.001);
  EXPECT_NEAR(e[1].point.y, 37.333, 0.001);
  EXPECT_EQ(e[0].point.x, 28);
  EXPECT_EQ(e[3].point.y, 28);
  EXPECT_TRUE(button->layer()->shouldRasterize());
  EXPECT_EQ(button->accessibilityView()->frame(), Rect(0, 0, 56, 56));

  // A larger image than the disc keeps its own size and is centred; no plus sign is added again.
  plus->removeFromSuperlayer();
  // The plus sign was taken out by hand just before, so the pass would reveal itself if it added
  // the sign again. The image is centred on the 56-point disc: (56 - 80) / 2 = -12 and (56 - 20) /
  // 2 = 18.
  button->setButtonImage(ui::Image::ofSize({80, 20}));
  ui::LayoutCycle::runPendingPass();
  EXPECT_EQ(button->buttonImageView()->frame(), Rect(-12, 18, 80, 20));
  EXPECT_EQ(plus->superlayer(), nullptr);
  EXPECT_EQ(button->buttonImageView()->ownTintColor(), button->plusColor());

  // Without shadow the earlier shadow settings stay.
  button->setHasShadow(false);
  // Assigning the unchanged size is what requests the new display pass; the disc then still
  // carries the opacity written while the shadow was on.
  button->setSize(56);
  ui::LayoutCycle::runPendingPass();
  EXPECT_EQ(disc->shadowOpacity(), 0.4);
}

// A frame given by the host stays untouched by placement and by superview changes; only the disc
// size, here 60 from the 60-point height, is taken from it.
TEST(HoverixTest, CustomFrameOnlySizesTheDiscAndSettlesAfterOnePass) {
  ButtonFixture f;
  auto button = f.put(Hoverix::make(Rect{20, 30, 100, 60}));
  EXPECT_EQ(button->size(), 60);
  EXPECT_EQ(button->frame(), Rect(20, 30, 100, 60));
  EXPECT_TRUE(button->transform().isIdentity());
  // No endless redisplay: the pass that found the size unchanged leaves nothing pending.
  ui::LayoutCycle::runPendingPass();
  // A display pass that requested another one each time would keep the layout cycle busy for ever,
  // so both the view's flag and the cycle's pending state are checked.
  EXPECT_FALSE(button->needsDisplay());
  EXPECT_FALSE(ui::LayoutCycle::isPassPending());
  // A superview resize changes the size only, not the overlay.
  f.host->setFrame({0, 0, 375, 700});
  EXPECT_EQ(button->frame(), Rect(20, 30, 100, 60));
  EXPECT_EQ(button->overlayView()->frame(), Rect());
}

// ---- placement ----

TEST(HoverixTest, PlacementTable) {
  // Expected frames follow from the 56-point disc: the origin lies 56 + 14 = 70 points from the
  // right and bottom edges, giving 375 - 70 = 305 and 812 - 70 = 742. Friendly tap widens the
  // frame to 70 without moving its origin, so it reaches into the window's corner. A bottom inset
  // of 34 lifts y to 708.
  struct Case {
    const char* name;
    bool rtl;
    bool friendlyTap;
    double bottomInset;
    Rect expected;
  };
  const Case cases[] = {
      {"defaults", false, true, 0, {305, 742, 70, 70}},
      {"window bottom inset", false, true, 34, {305, 708, 70, 70}},
      {"right to left", true, true, 0, {0, 742, 70, 70}},
      {"right to left, no friendly tap", true, false, 0, {0, 742, 56, 56}},
      {"no friendly tap", false, false, 0, {305, 742, 56, 56}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own window, and the mode and insets are set before `put`, because
    // placement reads them during the display pass.
    ButtonFixture f;
    ScopedRtl rtl(c.rtl);
    f.window->setSafeAreaInsets({0, 0, c.bottomInset, 0});
    auto button = Hoverix::make();
    button->setFriendlyTap(c.friendlyTap);
    f.put(button);
    EXPECT_EQ(button->frame(), c.expected);
    // Right to left, the button stands at x 0 and is mirrored horizontally by its transform.
    EXPECT_EQ(button->transform(), c.rtl ? ui::AffineTransform::scale(-1, 1) : ui::AffineTransform::identity());
  }
}

TEST(HoverixTest, KeyboardMovesTheButtonToTheSamePlacementAsHiding) {
  ButtonFixture f;
  auto button = f.put(Hoverix::make());
  // Forgets the animations recorded while the button was first placed, so that the list read below
  // holds only the keyboard's move.
  ui::Animator::shared().clearRecorded();
  postKeyboard(ui::keyboardWillShowNotification, 300);
  // 742 - 300 = 442. The frame reads its final value at once, although the move is animated over
  // 0.2 seconds.
  EXPECT_EQ(button->frame(), Rect(305, 442, 70, 70));
  auto moves = ui::Animator::shared().animationsOf(*button, ui::AnimatedProperty::frame);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back()->duration, 0.2);
  postKeyboard(ui::keyboardWillHideNotification, 0);
  EXPECT_EQ(button->frame(), Rect(305, 742, 70, 70));

  {
    // The scope ends before the hide notification below, so that one places the button left to
    // right again, at x 305, where the last check expects it.
    ScopedRtl rtl(true);
    postKeyboard(ui::keyboardWillShowNotification, 300);
    EXPECT_EQ(button->frame(), Rect(0, 442, 70, 70));
  }
  postKeyboard(ui::keyboardWillHideNotification, 0);

  // Missing keyboard frame, or a button that does not follow the keyboard: nothing moves.
  ui::NotificationCenter::defaultCenter().post({std::string(ui::keyboardWillShowNotification), {}});
  button->setRespondsToKeyboard(false);
  postKeyboard(ui::keyboardWillShowNotification, 300);
  // Following the keyboard is switched on again first, so that being sticky is the only thing left
  // to hold the button in place.
  button->setRespondsToKeyboard(true);
  button->setSticky(true);
  postKeyboard(ui::keyboardWillShowNotification, 300);
  EXPECT_EQ(button->frame(), Rect(305, 742, 70, 70));
}

// The host's frame wins over the keyboard: (20, 30, 100, 60) stays although the keyboard covers
// the lower 300 points.
TEST(HoverixTest, KeyboardLeavesACustomFrameAlone) {
  ButtonFixture f;
  auto button = f.put(Hoverix::make(Rect{20, 30, 100, 60}));
  postKeyboard(ui::keyboardWillShowNotification, 300);
  EXPECT_EQ(button->frame(), Rect(20, 30, 100, 60));
}

TEST(HoverixTest, OrientationNotificationPlacesOnlyWithAKeyboardFrame) {
  ButtonFixture f;
  auto button = f.put(Hoverix::make());
  // A frame that no placement would produce, so any placement shows up as a change.
  button->setFrame({1, 1, 10, 10});
  ui::NotificationCenter::defaultCenter().post({std::string(deviceOrientationDidChangeNotification), {}});
  EXPECT_EQ(button->frame(), Rect(1, 1, 10, 10));
  ui::Notification n{std::string(deviceOrientationDidChangeNotification), {}};
  // The begin-frame key is used here, not the end-frame key of `postKeyboard`. Its height of 300
  // lifts the button to 742 - 300 = 442, and the same notification stretches the overlay over the
  // whole host.
  n.userInfo.emplace(std::string(ui::keyboardFrameBeginUserInfoKey), Rect{0, 512, 375, 300});
  ui::NotificationCenter::defaultCenter().post(n);
  EXPECT_EQ(button->frame(), Rect(305, 442, 70, 70));
  EXPECT_EQ(button->overlayView()->frame(), Rect(0, 0, 375, 812));
}

TEST(HoverixTest, SuperviewResizePlacesAgainAndStopsOnceMovedAway) {
  ButtonFixture f;
  auto button = f.put(Hoverix::make());
  // The corner moves with the host: 320 - 70 = 250 and 568 - 70 = 498.
  f.host->setFrame({0, 0, 320, 568});
  EXPECT_EQ(button->frame(), Rect(250, 498, 70, 70));
  EXPECT_EQ(button->overlayView()->frame(), Rect(0, 0, 320, 568));
  auto other = std::make_shared<ui::View>(Rect{0, 0, 200, 200});
  f.window->addSubview(other);
  other->addSubview(button);
  // Set after the move to the new superview, so that only a reaction to the old host's resize
  // could change it.
  button->setFrame({1, 1, 5, 5});
  f.host->setFrame({0, 0, 375, 812});
  EXPECT_EQ(button->frame(), Rect(1, 1, 5, 5));
}

TEST(HoverixTest, StickyButtonFollowsTheVisibleCornerOfItsScrollView) {
  ButtonFixture f;
  auto scroll = std::make_shared<ui::ScrollView>(Rect{0, 0, 375, 600});
  scroll->setContentSize({375, 3000});
  f.host->addSubview(scroll);
  auto button = Hoverix::make();
  button->setSticky(true);
  scroll->addSubview(button);
  // The visible part now spans y 500 to 1100 in content coordinates, so the button goes to 1100 -
  // 70 = 1030 while x stays at 305.
  scroll->setContentOffset({0, 500});
  EXPECT_EQ(button->frame().origin(), (ui::Point{305, 1030}));
  // Turning sticky off while inside still ends exactly the observations made.
  button->setSticky(false);
  button->removeFromSuperview();
  scroll->setContentOffset({0, 100});
  EXPECT_EQ(button->frame().origin(), (ui::Point{305, 1030}));
}

// ---- touches, hit testing, accessibility ----

// An open button with two items stacked above it, the first titled on the left.
struct OpenButton : ButtonFixture {
  // Leaves the button closed; the tests open it themselves. With animation type `none`, the items
  // stand in their final places as soon as `open` returns, so points can be tested without
  // advancing time.
  OpenButton() {
    button = put(Hoverix::make());
    first = button->addItem("First");
    second = button->addItem("Second");
    button->setOpenAnimationType(HoverixOpenAnimationType::none);
  }
  std::shared_ptr<Hoverix> button;
  std::shared_ptr<HoverixItem> first;
  std::shared_ptr<HoverixItem> second;
};

// In window coordinates the first item covers y 686 to 728 and the second y 630 to 672, both from
// x 312 to 354. So (330, 680) falls into the gap between them, and (300, 700) lies left of the
// first item, on its title.
TEST(HoverixTest, HitTestTable) {
  OpenButton f;
  // Window points: the button's frame is (305, 742, 70, 70); the first item stands at y -56, the
  // second at -112 relative to it, each 42 high, with a title 10 points to its left.
  struct Case {
    const char* name;
    bool open;
    ui::Point point;
    std::string expected;
  };
  const Case cases[] = {
      {"closed: disc", false, {330, 770}, "accessibility"},
      {"closed: where the first item would stand", false, {330, 710}, "none"},
      {"open: first item", true, {330, 710}, "first"},
      {"open: first item's title", true, {300, 700}, "first"},
      {"open: second item", true, {330, 650}, "second"},
      {"open: gap between items", true, {330, 680}, "none"},
      {"open: disc", true, {330, 770}, "accessibility"},
      {"open: elsewhere", true, {50, 50}, "host"},
  };
  auto name = [&](const std::shared_ptr<ui::View>& v) -> std::string {
    if (!v) return "none";
    if (v == f.first) return "first";
    if (v == f.second) return "second";
    if (v == f.button->accessibilityView()) return "accessibility";
    if (v == f.host) return "host";
    return "other";
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one button, so its state is changed only when a row needs the other one.
    if (c.open && f.button->closed()) f.button->open();
    if (!c.open && !f.button->closed()) f.button->close();
    // A null source view means that the point is given in window coordinates.
    if (c.expected == "none") {
      // Asked of the button itself: in the window the host behind would answer.
      EXPECT_EQ(name(f.button->hitTest(f.button->convertFrom(c.point, nullptr), nullptr)), c.expected);
    } else {
      EXPECT_EQ(name(f.window->hitTest(c.point, nullptr)), c.expected);
    }
  }
}

// List order decides between overlapping items, and a hidden item is skipped without ending the
// search.
TEST(HoverixTest, HiddenItemNeverCatchesAPointAndTheNextOneIsTried) {
  OpenButton f;
  f.button->open();
  // Both items on the same place: the first in the list wins, unless it is hidden.
  f.second->setFrame(f.first->frame());
  EXPECT_EQ(f.window->hitTest({330, 710}, nullptr), f.first);
  f.first->setHidden(true);
  EXPECT_EQ(f.window->hitTest({330, 710}, nullptr), f.second);
}

// The area starts at the title's left edge, x -90, when the title stands on the left, and at the
// item's own edge, x 0, when it stands on the right. The width is 152 in both cases, and a custom
// frame adds 14 points, giving 166.
TEST(HoverixTest, TapAreaTable) {
  struct Case {
    const char* name;
    HoverixItemLabelPositionType position;
    bool customFrame;
    Rect expected;
  };
  const Case cases[] = {
      {"left", HoverixItemLabelPositionType::left, false, {-90, 0, 152, 42}},
      {"left, custom frame", HoverixItemLabelPositionType::left, true, {-90, 0, 166, 42}},
      {"right", HoverixItemLabelPositionType::right, false, {0, 0, 152, 42}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ButtonFixture f;
    auto button = c.customFrame ? Hoverix::make(Rect{0, 0, 56, 56}) : Hoverix::make();
    auto item = std::make_shared<HoverixItem>();
    item->setTitleLabelPosition(c.position);
    // The title's frame is set by hand, which keeps the expected numbers independent of text
    // measuring. The item is never added to the button: working out the area needs only the item
    // and its title.
    item->titleLabel()->setFrame({-90, 0, 80, 20});
    EXPECT_EQ(button->determineTapArea(*item), c.expected);
  }
  // An item without a title gets an empty bubble from working out its area.
  ButtonFixture f;
  auto item = std::make_shared<HoverixItem>();
  EXPECT_EQ(item->titleLabelIfMade(), nullptr);
  // Working out the area has a side effect: it creates the title view of an item that had none and
  // adds it to the item.
  Hoverix::make()->determineTapArea(*item);
  ASSERT_NE(item->titleLabelIfMade(), nullptr);
  EXPECT_EQ(item->titleLabelIfMade()->superview(), item);
}

TEST(HoverixTest, TapsToggleThroughTheWindowOnlyAsSingleTaps) {
  OpenButton f;
  auto delegate = std::make_shared<RecordingDelegate>();
  f.button->setFabDelegate(delegate);
  // The touch lands on the disc and passes through the window's hit testing, so the whole route
  // from screen point to toggle is covered.
  ui::tap(f.window, {330, 770});
  EXPECT_FALSE(f.button->closed());
  ui::tap(f.window, {330, 770});
  EXPECT_TRUE(f.button->closed());
  // A double tap toggles once, a two-finger tap not at all.
  ui::tap(f.window, {330, 770}, 2);
  EXPECT_FALSE(f.button->closed());
  ui::multiTap(f.window, {{330, 770}, {340, 780}});
  EXPECT_FALSE(f.button->closed());
  EXPECT_EQ(f.button->tintLayer()->superlayer(), nullptr);
  // A tap in the friendly margin counts; a touch that ends far away still toggles.
  ui::tap(f.window, {370, 805});
  EXPECT_TRUE(f.button->closed());
  {
    // Creating the sequence puts the finger down, and the tint is shown from that moment. The move
    // to (100, 100) leaves the button far behind before the finger lifts.
    ui::TouchSequence touch(f.window, {{330, 770}});
    EXPECT_EQ(f.button->tintLayer()->superlayer(), f.button->layer());
    touch.move({{100, 100}});
    touch.end();
  }
  EXPECT_FALSE(f.button->closed());
}

// A cancelled touch has to undo what the touch-down showed, but must not count as a tap.
TEST(HoverixTest, CancelledTouchRemovesTheTintWithoutToggling) {
  OpenButton f;
  {
    ui::TouchSequence touch(f.window, {{330, 770}});
    EXPECT_EQ(f.button->tintLayer()->superlayer(), f.button->layer());
    touch.cancel();
  }
  EXPECT_EQ(f.button->tintLayer()->superlayer(), nullptr);
  EXPECT_TRUE(f.button->closed());
}

TEST(HoverixTest, AccessibilityElementsFollowTheClosedFlag) {
  OpenButton f;
  auto third = f.button->addItem("Third");
  // While closed, the list holds only the accessibility view, although three items exist; opening
  // adds the items behind it in the order they were added, 1 + 3 = 4.
  EXPECT_EQ(f.button->accessibilityElementList().size(), 1u);
  f.button->open();
  auto list = f.button->accessibilityElementList();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], f.button->accessibilityView());
  EXPECT_EQ(list[1], f.first);
  EXPECT_EQ(list[3], third);
  // Read through the base class, the way a screen reader gets them, to check that this route gives
  // the same number of elements.
  ASSERT_TRUE(static_cast<ui::View&>(*f.button).accessibilityElements().has_value());
  EXPECT_EQ(static_cast<ui::View&>(*f.button).accessibilityElements()->size(), 4u);
  // Each item is one button a reader names by its title.
  EXPECT_TRUE(third->isAccessibilityElement());
  EXPECT_TRUE(third->accessibilityTraits().contains(ui::AccessibilityTraits::button));
  EXPECT_EQ(third->accessibilityLabel(), "Third");
  // A label set on the button is passed on to its accessibility view, the element actually read
  // out; `nullopt` clears it there too.
  f.button->setAccessibilityLabel("Chat");
  EXPECT_EQ(f.button->accessibilityView()->accessibilityLabel(), "Chat");
  f.button->setAccessibilityLabel(std::nullopt);
  EXPECT_FALSE(f.button->accessibilityView()->accessibilityLabel().has_value());
}

// A screen reader reads the elements through the view; what a host writes there changes none of
// them, whether the button is open or closed.
TEST(HoverixTest, AccessibilityElementsAreComputedAndAWrittenListIsDropped) {
  OpenButton f;
  ui::View& asView = *f.button;
  // The base class hands out weak references, so each is locked into a shared pointer to be
  // comparable with the button's own list.
  const auto elementsRead = [&] {
    std::vector<std::shared_ptr<ui::View>> read;
    const auto& elements = asView.accessibilityElements();
    if (elements) {
      for (const auto& element : *elements) read.push_back(element.lock());
    }
    return read;
  };
  // Kept alive by the test, so the written list refers to a live view and is not ignored merely
  // because its entry expired.
  auto stranger = std::make_shared<ui::View>();
  const struct {
    const char* why;
    std::optional<std::vector<std::weak_ptr<ui::View>>> written;
  } writes[] = {
      {"a list of another view", std::vector<std::weak_ptr<ui::View>>{stranger}},
      {"an empty list", std::vector<std::weak_ptr<ui::View>>{}},
      {"no list", std::nullopt},
  };
  // Closed comes first, since the button starts that way and is not closed again; each write is
  // followed by a fresh read in both states.
  for (bool open : {false, true}) {
    if (open) f.button->open();
    for (const auto& w : writes) {
      SCOPED_TRACE(std::string(w.why) + (open ? ", open" : ", closed"));
      asView.setAccessibilityElements(w.written);
      EXPECT_EQ(elementsRead(), f.button->accessibilityElementList());
      ASSERT_FALSE(elementsRead().empty());
      EXPECT_EQ(elementsRead().front(), f.button->accessibilityView());
      EXPECT_EQ(elementsRead().size(), open ? 1 + f.button->items().size() : 1u);
    }
  }
}

}  // namespace
}  // namespace wombat
