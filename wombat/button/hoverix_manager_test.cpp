#include "wombat/button/hoverix_manager.h"

#include <gtest/gtest.h>

#include "wombat/button/hoverix.h"
#include "wombat/button/hoverix_item.h"
#include "wombat/button/hoverix_test_support.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/tap_gesture_recognizer.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/platform/ui/window_root.h"

namespace wombat {
namespace {

using ui::Rect;

TEST(HoverixManagerTest, FreshManagerSettingsAndLazyParts) {
  ui::uitest::UiFixture f;
  HoverixManager manager;
  EXPECT_FALSE(manager.rtlMode());
  EXPECT_EQ(manager.font(), ui::Font::systemFont(20));
  auto button = manager.button();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(manager.hoverixController()->hoverix(), button);
  // The window comes with the first show and holds that same controller and button.
  manager.show(false);
  EXPECT_EQ(ui::rootViewController(*manager.hoverixWindow()), manager.hoverixController());
  EXPECT_EQ(button->superview(), manager.hoverixController()->view());
  EXPECT_FALSE(manager.hidden());
}

TEST(HoverixManagerTest, ShowHideAndToggle) {
  ui::uitest::UiFixture f;
  HoverixManager manager;
  EXPECT_TRUE(manager.hidden());  // made hidden
  manager.show(true);
  EXPECT_FALSE(manager.hidden());
  EXPECT_EQ(manager.hoverixWindow()->alpha(), 1);

  manager.hide(true);
  EXPECT_FALSE(manager.hidden());  // until the fade completes
  f.advance(0.31);
  EXPECT_TRUE(manager.hidden());
  EXPECT_EQ(manager.hoverixWindow()->alpha(), 0);
  // Showing without animation makes a faded window opaque again.
  manager.show(false);
  EXPECT_EQ(manager.hoverixWindow()->alpha(), 1);

  manager.hide(false);
  EXPECT_TRUE(manager.hidden());
  EXPECT_EQ(manager.hoverixWindow()->alpha(), 1);
  manager.toggle(true);
  EXPECT_FALSE(manager.hidden());
  manager.toggle(true);
  f.advance(0.31);
  EXPECT_TRUE(manager.hidden());
}

// The button window over an application window with a view that records the taps it gets.
struct WindowOverApp : ui::uitest::UiFixture {
  WindowOverApp() {
    auto app = make("app");
    show(app);
    appView = std::make_shared<ui::View>(Rect{0, 0, 375, 812});
    window->addSubview(appView);
    manager.show(false);
    button = manager.button();
    button->setOpenAnimationType(HoverixOpenAnimationType::none);
    item = button->addItem("Item");
    ui::LayoutCycle::runPendingPass();
  }
  /// Which window a screen point goes to: "button" or "app".
  std::string owner(ui::Point p) {
    auto [hit, view] = ui::WindowList::shared().hitTest(p);
    if (hit == manager.hoverixWindow()) return "button";
    if (hit == window) return "app";
    return "none";
  }
  HoverixManager manager;
  std::shared_ptr<ui::View> appView;
  std::shared_ptr<Hoverix> button;
  std::shared_ptr<HoverixItem> item;
};

TEST(HoverixManagerTest, PassThroughTable) {
  WindowOverApp f;
  ASSERT_EQ(f.button->frame(), Rect(305, 742, 70, 70));
  struct Case {
    const char* name;
    bool open;
    ui::Point point;
    const char* expected;
  };
  // The item stands at (312, 686, 42, 42) when open and folded on the disc when closed.
  const Case cases[] = {
      {"closed: button", false, {330, 770}, "button"},
      {"closed: elsewhere", false, {100, 100}, "app"},
      {"closed: where the item stands open", false, {330, 700}, "app"},
      {"open: item", true, {330, 700}, "button"},
      {"open: elsewhere", true, {100, 100}, "button"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.open && f.button->closed()) f.button->open();
    if (!c.open && !f.button->closed()) f.button->close();
    EXPECT_EQ(f.owner(c.point), c.expected);
  }
  // A closed button's item that is shown (made visible by the host) is claimed.
  f.button->close();
  f.item->setAlpha(1);
  f.item->setFrame({7, -56, 42, 42});
  EXPECT_EQ(f.owner({330, 700}), "button");
  f.item->setAlpha(0);

  // Another kind of root controller: nothing is claimed.
  ui::setRootViewController(*f.manager.hoverixWindow(), f.make("foreign"));
  EXPECT_EQ(f.owner({330, 770}), "app");
}

TEST(HoverixManagerTest, TapsGoThroughTheWindowsToTheRightPlace) {
  WindowOverApp f;
  int appTaps = 0;
  auto recognizer = std::make_shared<ui::TapGestureRecognizer>();
  recognizer->addTarget([&](ui::GestureRecognizer& r) {
    if (r.state() == ui::GestureState::ended) ++appTaps;
  });
  f.appView->addGestureRecognizer(recognizer);
  int itemTaps = 0;
  f.item->setHandler([&](HoverixItem&) { ++itemTaps; });

  EXPECT_EQ(ui::tapScreen({100, 100}), f.window);
  EXPECT_EQ(appTaps, 1);
  ui::tapScreen({330, 770});
  EXPECT_FALSE(f.button->closed());
  ui::tapScreen({330, 700});
  EXPECT_EQ(itemTaps, 1);
  EXPECT_TRUE(f.button->closed());
  ui::tapScreen({330, 700});
  EXPECT_EQ(appTaps, 2);
  EXPECT_EQ(itemTaps, 1);
}

}  // namespace
}  // namespace wombat
