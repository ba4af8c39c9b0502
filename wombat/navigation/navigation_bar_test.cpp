#include "wombat/navigation/navigation_bar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "wombat/navigation/navigation_bar_presenter.h"
#include "wombat/navigation/navigation_test_support.h"
#include "wombat/platform/ui/render/pango_text_metrics.h"
#include "wombat/platform/ui/render/render.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/screens_core/sdk_step.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/state/dialog_repository.h"
#include "wombat/state/popup_repository.h"
#include "wombat/state/state_test_support.h"

namespace wombat {
namespace {

using navtest::countPixels;
using navtest::frameIn;

Dialog dialogWithUnread(const std::string& id, std::int64_t unread) {
  Dialog dialog;
  dialog.id = id;
  dialog.userUnreadCount = unread;
  return dialog;
}

/// A chat header in the fixture's window, over repositories of the test's own.
struct HeaderFixture : navtest::ChromeFixture {
  HeaderFixture() {
    window->addSubview(bar);
    bar->layoutIfNeeded();
  }
  /// Makes `dialogs` the dialog list with `unread` conversations that have unread messages.
  void setUnreadDialogs(int unread, int read = 1) {
    dialogs->reset();
    std::vector<Dialog> list;
    for (int i = 0; i < unread; ++i) list.push_back(dialogWithUnread("u" + std::to_string(i), 2));
    for (int i = 0; i < read; ++i) list.push_back(dialogWithUnread("r" + std::to_string(i), 0));
    dialogs->appendNew(list);
  }
  void publishAdmin(std::shared_ptr<Admin> admin) {
    currentState->publishDialogAdmin(rx::Observable<DialogAdmin>::just({std::move(admin), "d1"}))
        .subscribe([](const DialogAdmin&) {})
        .dispose();
  }

  testsupport::TemporaryStore store;
  std::shared_ptr<CurrentStateRepository> currentState =
      std::make_shared<CurrentStateRepository>(storage::UserDefaults::standard());
  std::shared_ptr<DialogRepository> dialogs =
      std::make_shared<DialogRepository>(currentState, std::make_shared<PopupRepository>());
  /// The messenger colour of the header's chat: a dark blue, no default colour.
  ui::Color tint = ui::Color::rgb255(20, 40, 80);
  std::shared_ptr<NavigationBar> bar = NavigationBar::make(*dialogs, tint);
};

TEST(NavigationBarTest, LaysOutItsSlotsOnA375PtScreen) {
  HeaderFixture fx;
  EXPECT_EQ(fx.bar->leftView()->frame(), (ui::Rect{0, 0, 52, 52}));
  EXPECT_EQ(fx.bar->centerView()->frame(), (ui::Rect{52, 0, 271, 52}));
  EXPECT_EQ(fx.bar->rightView()->frame(), (ui::Rect{323, 0, 52, 52}));
  EXPECT_EQ(frameIn(*fx.bar->menuButton(), *fx.bar), (ui::Rect{0, 0, 56, 52}));
  // The close button overflows its slot towards the centre, never past the screen's edge.
  EXPECT_EQ(frameIn(*fx.bar->closeButton(), *fx.bar), (ui::Rect{319, 0, 56, 52}));
  // Both buttons are in the colour of the chat the header was made for.
  EXPECT_EQ(fx.bar->menuButton()->tintColor(), fx.tint);
  EXPECT_EQ(fx.bar->closeButton()->tintColor(), fx.tint);
  EXPECT_EQ(fx.bar->closeButton()->imageEdgeInsets(), (ui::EdgeInsets{14, 16, 14, 16}));

  fx.bar->setupTitle("Olga");
  fx.bar->layoutIfNeeded();
  EXPECT_EQ(frameIn(*fx.bar->avatar(), *fx.bar), (ui::Rect{52, 8, 36, 36}));
  const ui::Rect title = frameIn(*fx.bar->title(), *fx.bar);
  EXPECT_EQ(title.origin(), (ui::Point{52 + 36 + 6, 16}));
  EXPECT_EQ(title.width, 271 - 36);

  // Asking again hands out the same buttons, moved back to their places.
  fx.bar->menuButton()->setFrame({7, 0, 56, 52});
  EXPECT_EQ(fx.bar->makeMenuButton(), fx.bar->menuButton());
  EXPECT_EQ(fx.bar->menuButton()->frame().x, 0);
  fx.bar->closeButton()->setFrame({7, 0, 56, 52});
  EXPECT_EQ(fx.bar->makeCloseButton(), fx.bar->closeButton());
  EXPECT_EQ(fx.bar->closeButton()->frame().x, -4);
  auto titleView = fx.bar->makeTitleView();
  EXPECT_EQ(fx.bar->avatar()->superview(), titleView) << "the avatar moves into the new title view";
}

TEST(NavigationBarTest, TheBadgeCountsConversationsWithUnreadMessages) {
  struct Case {
    int unread;
    bool shown;
    const char* text;
  };
  const Case cases[] = {{0, false, nullptr}, {1, true, "1"}, {99, true, "99"}, {100, true, "..."}};
  for (const auto& c : cases) {
    HeaderFixture fx;
    fx.setUnreadDialogs(c.unread);
    const auto& menu = *fx.bar->menuButton();
    EXPECT_EQ(!menu.counter->isHidden(), c.shown) << c.unread;
    EXPECT_EQ(!menu.backView->isHidden(), c.shown) << c.unread;
    if (c.text) {
      EXPECT_EQ(menu.counter->text(), c.text) << c.unread;
    }
  }
}

TEST(MenuButtonTest, ALoneButtonShowsABadgeOfOneInAWhiteRing) {
  navtest::ChromeFixture fx;
  auto menu = MenuButton::make(ui::Color::rgb255(200, 10, 10));
  EXPECT_EQ(menu->tintColor(), ui::Color::rgb255(200, 10, 10));
  EXPECT_EQ(menu->frame(), (ui::Rect{0, 0, 56, 52}));
  EXPECT_FALSE(menu->counter->isHidden());
  EXPECT_EQ(menu->counter->text(), "1");
  EXPECT_EQ(menu->counter->layer()->cornerRadius(), 8);
  EXPECT_EQ(menu->counter->layer()->backgroundColor(), ui::Color::rgb255(255, 59, 48));
  EXPECT_EQ(menu->backView->layer()->cornerRadius(), 9);
  EXPECT_EQ(menu->backView->layer()->backgroundColor(), ui::Color::white());
  ASSERT_TRUE(menu->currentImage());
  EXPECT_TRUE(menu->currentImage()->isTemplate());
  // The ring lies under the count.
  EXPECT_EQ(menu->subviews().back(), menu->counter);

  menu->setCount(-3);
  EXPECT_TRUE(menu->counter->isHidden());
  menu->setCount(5);
  EXPECT_FALSE(menu->backView->isHidden());
  EXPECT_EQ(menu->counter->text(), "5");

  auto close = CloseButton::make();
  EXPECT_EQ(close->frame(), (ui::Rect{0, 0, 56, 56}));
  EXPECT_EQ(close->imageEdgeInsets(), (ui::EdgeInsets{10, 20, 10, 0}));
  ASSERT_TRUE(close->currentImage());
  EXPECT_FALSE(close->currentImage()->isTemplate());
}

TEST(NavigationBarPresenterTest, ShowsTheOperatorAndTurnsTapsIntoSteps) {
  HeaderFixture fx;
  NavigationBarPresenter presenter(fx.currentState);
  std::vector<SdkStep::Kind> steps;
  auto stepSubscription = presenter.stepStream().subscribe([&](const flow::Step& step) {
    if (auto sdk = step.as<SdkStep>()) steps.push_back(sdk->kind());
  });
  presenter.attach(fx.bar);
  EXPECT_EQ(fx.bar->title()->text(), "") << "no operator yet";

  auto olga = std::make_shared<Admin>();
  olga->name = "Olga";
  fx.publishAdmin(olga);
  EXPECT_EQ(fx.bar->title()->text(), "Olga");
  fx.publishAdmin(std::make_shared<Admin>());
  EXPECT_EQ(fx.bar->title()->text(), "Unknown admin name");

  // Taps go through hit testing: the menu, its overflow into the centre slot, the close button.
  ui::tap(fx.window, {26, 26});
  ui::tap(fx.window, {54, 26});
  ui::tap(fx.window, {349, 26});
  ui::tap(fx.window, {200, 26});  // the title: nothing
  EXPECT_EQ(steps, (std::vector{SdkStep::Kind::dialogList, SdkStep::Kind::dialogList, SdkStep::Kind::closeChat}));

  // A second header ends the subscriptions made for the first.
  auto second = NavigationBar::make(*fx.dialogs, fx.tint);
  presenter.attach(second);
  auto anna = std::make_shared<Admin>();
  anna->name = "Anna";
  fx.publishAdmin(anna);
  EXPECT_EQ(fx.bar->title()->text(), "Unknown admin name");
  EXPECT_EQ(second->title()->text(), "Anna");
  ui::tap(fx.window, {26, 26});
  EXPECT_EQ(steps.size(), 3u);
  stepSubscription.dispose();
}

TEST(NavigationBarRenderTest, TheHeaderIsDrawnAsLaidOut) {
  HeaderFixture fx;
  ui::ScopedTextMetrics pango(std::make_shared<ui::PangoTextMetrics>());
  fx.setUnreadDialogs(3);
  fx.bar->setupTitle("Olga Petrova");
  fx.bar->layoutIfNeeded();
  const ui::Image image = ui::render(*fx.bar, {1, ui::Color::white()});
  ASSERT_TRUE(image.bitmap);
  if (const char* dir = std::getenv("WOMBAT_RENDER_DIR"))
    ui::writePng(image, std::filesystem::path(dir) / "chat_header.png");

  auto dark = [](const std::uint8_t* p) { return p[0] < 90 && p[1] < 90 && p[2] < 90; };
  auto red = [](const std::uint8_t* p) { return p[0] > 200 && p[1] < 110 && p[2] < 100; };
  // The badge: a red disc inside a white ring over the menu icon.
  EXPECT_GT(countPixels(image, {31, 12, 14, 14}, red), 100);
  EXPECT_EQ(countPixels(image, {0, 0, 29, 52}, red), 0);
  // Icons in the messenger colour (the fixture's dark blue) inside their insets.
  EXPECT_GT(countPixels(image, {16, 14, 24, 24}, dark), 10) << "the menu icon";
  EXPECT_GT(countPixels(image, {319 + 16, 14, 24, 24}, dark), 10) << "the close icon";
  // The avatar disc (the messenger colour until a picture arrives), round: its corners stay light.
  EXPECT_GT(countPixels(image, {60, 16, 20, 20}, dark), 350);
  EXPECT_EQ(countPixels(image, {52, 8, 4, 4}, dark), 0);
  // The name right of the avatar, nothing between the avatar and the name.
  const ui::Rect title = frameIn(*fx.bar->title(), *fx.bar);
  EXPECT_GT(countPixels(image, {title.x, title.y, 100, title.height}, dark), 40);
  EXPECT_EQ(countPixels(image, {89, 8, 4, 36}, dark), 0);
}

}  // namespace
}  // namespace wombat
