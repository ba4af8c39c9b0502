/*
 * Tests ImageButton's geometry, the tint it saves and restores, the taps it takes and the
 * replacement of its cell. The fixture supplies a host window and a 22-point template icon, and
 * each test creates its buttons with make_shared, since the icon is attached only to a button with
 * a shared owner. Results are checked right after a value is accepted, so the tests count on it
 * being applied by then.
 */
#include "wombat/navigation/image_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wombat/platform/ui/touch_driver.h"
#include "wombat/platform/ui/ui_test_support.h"

namespace wombat {
namespace {

// The tint an enabled button gives its icon when the constructor was given none.
const ui::Color kGrey153 = ui::Color::rgb255(153, 153, 153);
const ui::Color kBlue = ui::Color::blue();

class ImageButtonTest : public ::testing::Test {
 protected:
  ui::uitest::UiFixture ui;
  const ui::Image icon = ui::Image::ofSize({22, 22}).withRenderingMode(ui::RenderingMode::alwaysTemplate);
};

TEST_F(ImageButtonTest, StartsAt52By43Point5WithItsIconInPlace) {
  auto button = std::make_shared<ImageButton>(icon);
  EXPECT_EQ(button->frame(), (ui::Rect{0, 0, 52, 43.5}));
  EXPECT_TRUE(button->clipsToBounds());
  EXPECT_EQ(button->icon()->superview(), button);
  EXPECT_EQ(button->icon()->frame(), (ui::Rect{15, 11, 22, 22}));
  EXPECT_EQ(button->icon()->image(), icon);
  EXPECT_EQ(button->icon()->ownTintColor(), kGrey153) << "the initial true applies the saved tint";

  auto empty = std::make_shared<ImageButton>(std::nullopt);
  EXPECT_FALSE(empty->icon()->image().has_value());
}

TEST_F(ImageButtonTest, SizeFollowsTheIconAndPaddings) {
  auto button = std::make_shared<ImageButton>(icon);
  // An origin other than zero shows that the later setters change the size without moving the
  // button.
  button->setFrame({10, 20, 52, 43.5});
  // The width becomes 30 + 2 * 15 = 60, while the height does not depend on the icon.
  button->setIconSize(30);
  EXPECT_EQ(button->frame(), (ui::Rect{10, 20, 60, 43.5}));
  button->setTopPadding(5);
  EXPECT_EQ(button->frame().width, 60) << "the top padding leaves the width";
  button->layoutIfNeeded();
  EXPECT_EQ(button->icon()->frame(), (ui::Rect{15, 5, 30, 30}));
  // The width is now 30 + 2 * 10 = 50.
  button->setRightPadding(10);
  button->setDefaultHeight(40);
  EXPECT_EQ(button->frame(), (ui::Rect{10, 20, 50, 40}));
}

TEST_F(ImageButtonTest, EnabledValuesGreyTheIconAndRestoreItsTint) {
  struct Case {
    std::string name;
    // Pushed in order into a button that starts enabled with a blue icon.
    std::vector<bool> pushes;
    ui::Color tint;
    bool interactive;
  };
  const ui::Color grey = ImageButton::disabledTint();
  // The row with two falses before a true guards the saved tint: if the second false saved again,
  // it would store the grey and the true would restore grey instead of blue.
  const std::vector<Case> cases = {
      {"disabled", {false}, grey, false},
      {"disabled then enabled", {false, true}, kBlue, true},
      {"disabled twice then enabled", {false, false, true}, kBlue, true},
      {"enabled twice", {true, true}, kBlue, true},
      {"two rounds", {false, true, false, true}, kBlue, true},
      {"enabled then disabled twice", {true, false, false}, grey, false},
  };
  for (const Case& c : cases) {
    // A new button for each case keeps a saved tint from carrying over into the next.
    auto button = std::make_shared<ImageButton>(icon, kBlue);
    for (bool value : c.pushes) button->isEnabledRelay().accept(value);
    EXPECT_EQ(button->icon()->ownTintColor(), c.tint) << c.name;
    EXPECT_EQ(button->isUserInteractionEnabled(), c.interactive) << c.name;
  }
}

TEST_F(ImageButtonTest, RestoresTheTintAScreenGaveTheIcon) {
  auto button = std::make_shared<ImageButton>(icon, kBlue);
  // Changed after construction, so the first false has to read the tint from the icon; restoring
  // the constructor's blue would fail the last check.
  button->icon()->setTintColor(ui::Color::red());
  button->isEnabledRelay().accept(false);
  button->isEnabledRelay().accept(false);
  button->isEnabledRelay().accept(true);
  EXPECT_EQ(button->icon()->ownTintColor(), ui::Color::red());
}

TEST_F(ImageButtonTest, ADisabledButtonTakesNoTaps) {
  auto root = std::make_shared<ui::ViewController>();
  ui.show(root);
  auto button = std::make_shared<ImageButton>(icon);
  button->setFrame({100, 100, 52, 43.5});
  root->view()->addSubview(button);
  int taps = 0;
  button->addTarget(ui::ControlEvents::touchUpInside, [&](ui::Control&, const ui::Event*) { ++taps; });

  // The point lies inside the button, which spans 100 to 152 across and 100 to 143.5 down.
  ui::tap(ui.window, {120, 120});
  EXPECT_EQ(taps, 1);
  button->isEnabledRelay().accept(false);
  ui::tap(ui.window, {120, 120});
  EXPECT_EQ(taps, 1);
  button->isEnabledRelay().accept(true);
  ui::tap(ui.window, {120, 120});
  EXPECT_EQ(taps, 2);
}

TEST_F(ImageButtonTest, FollowsAReplacedRelay) {
  auto button = std::make_shared<ImageButton>(icon, kBlue);
  rx::Cell<bool> replacement{false};
  button->setIsEnabledRelay(replacement);
  // The replacement already held false, so the button is disabled without a further push.
  EXPECT_FALSE(button->isUserInteractionEnabled());
  // The cell was passed by value, so this push reaches the button only if copies of a cell share
  // their state.
  replacement.accept(true);
  EXPECT_TRUE(button->isUserInteractionEnabled());
  EXPECT_EQ(button->icon()->ownTintColor(), kBlue);
}

}  // namespace
}  // namespace wombat
