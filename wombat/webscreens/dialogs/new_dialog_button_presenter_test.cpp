/*
 * Checks the floating button on a real navigation stack, with the list screen on top of another
 * one. The fixture shows the stack and attaches the presenter, so a test begins with the button in
 * place. From there a tap has to travel through the window to the opening chain and pop the list,
 * while content offsets set on the scroll view reach the presenter as its delegate.
 */
#include "wombat/webscreens/dialogs/new_dialog_button_presenter.h"

#include <gtest/gtest.h>

#include "wombat/platform/rx/subjects.h"
#include "wombat/platform/ui/navigation_controller.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/platform/ui/ui_test_support.h"

namespace wombat {
namespace {

struct NewDialogButtonTest : ::testing::Test {
  NewDialogButtonTest() {
    navigation->setViewControllers({beneath, list});
    ui.show(navigation);
    ui.advance(1);
    presenter->attach(*list->view(), scroll, color);
  }

  // The opening chain: records the ids it is given and answers once per id.
  DialogOpening recordingOpening() {
    // Runs while `presenter` is being initialised, and merely captures `this`; `opened` is touched
    // once an id comes through.
    return [this](const rx::Observable<std::optional<std::string>>& ids) {
      return ids.map([this](const std::optional<std::string>& id) {
        opened.push_back(id.value_or("<new>"));
        return rx::Unit{};
      });
    };
  }

  ui::uitest::UiFixture ui;
  const ui::Color color = ui::Color::rgb255(0x1E, 0x90, 0xFF);
  std::shared_ptr<ui::ViewController> beneath = std::make_shared<ui::ViewController>();
  std::shared_ptr<ui::NavigationController> navigation = std::make_shared<ui::NavigationController>();
  std::shared_ptr<ui::ViewController> list = std::make_shared<ui::ViewController>();
  std::shared_ptr<ui::ScrollView> scroll = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, 375, 700});
  std::vector<std::string> opened;
  std::shared_ptr<NewDialogButtonPresenter> presenter = std::make_shared<NewDialogButtonPresenter>(recordingOpening());
};

TEST_F(NewDialogButtonTest, IsAFloatingButtonOverTheListThatHearsTheListsScrolling) {
  auto button = presenter->button();
  ASSERT_TRUE(button);
  EXPECT_EQ(button->superview(), list->view());
  EXPECT_EQ(button->fabDelegate(), presenter);
  EXPECT_EQ(scroll->delegate(), presenter);
  EXPECT_EQ(button->buttonColor(), color) << "the messenger colour it was given";

  presenter->attach(*list->view(), scroll, ui::Color::black());
  EXPECT_EQ(presenter->button(), button) << "a second attach makes no second button";
}

TEST_F(NewDialogButtonTest, APressOpensANewConversationAndLeavesTheList) {
  auto button = presenter->button();
  ui.advance(1);
  // The tap is delivered to the window, so the button's centre is converted out of the button's
  // own coordinates first.
  ui::tap(ui.window, button->convert(button->bounds().center(), nullptr));
  ui.advance(1);
  EXPECT_EQ(opened, std::vector<std::string>{"<new>"});
  EXPECT_EQ(navigation->topViewController(), beneath);
}

TEST_F(NewDialogButtonTest, HidesWhileScrollingDownAndReturnsOnAnyUpwardMove) {
  auto button = presenter->button();
  // The rows depend on their order, since the presenter compares each offset with the one before.
  // After 199.5 the next downward scroll is first seen at 250, so 350 is exactly 100 away and
  // still shows the button, while 350.5 hides it. From -20 to -5 the list does move down, but
  // offsets that are not above zero start no measurement.
  const struct {
    double offset;
    bool hidden;
  } steps[] = {
      // Down from the top in steps of 10: the downward scroll starts at 10.
      {10, false},
      {50, false},
      {100, false},
      {110, false},
      {120, true},
      {200, true},
      // The smallest move up shows it; the next downward scroll is measured from its first event.
      {199.5, false},
      {250, false},
      {350, false},
      {350.5, true},
      // Pulled above the top: shown, and never hidden however far.
      {-10, false},
      {-20, false},
      {-5, false},
      {-200, false},
      {0, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.offset);
    scroll->setContentOffset(ui::Point{0, step.offset}, false);
    EXPECT_EQ(button->isHidden(), step.hidden);
  }
}

}  // namespace
}  // namespace wombat
