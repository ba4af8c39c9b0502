#include "wombat/button/wombat_button.h"

#include <gtest/gtest.h>

#include <cmath>

#include "wombat/button/hoverix_item.h"
#include "wombat/button/wombat_button_presenter.h"
#include "wombat/button/wombat_button_test_support.h"
#include "wombat/platform/ui/touch_driver.h"

namespace wombat {
namespace {

using chatbuttontest::ChatButtonFixture;

TEST(WombatButtonTest, CounterHidesBelowOneAndShortensFromAHundred) {
  ChatButtonFixture f;
  auto button = f.makeButton();
  EXPECT_TRUE(button->counter()->isHidden()) << "hidden until something is unread";
  const std::vector<std::pair<int, std::optional<std::string>>> cases = {
      {1, "1"}, {99, "99"}, {0, std::nullopt}, {100, "..."}, {-4, std::nullopt}, {250, "..."},
  };
  for (const auto& [count, text] : cases) {
    const auto before = button->counter()->text();
    button->setCount(count);
    EXPECT_EQ(button->counter()->isHidden(), !text.has_value()) << count;
    // A hidden badge keeps its text.
    EXPECT_EQ(button->counter()->text(), text ? text : before) << count;
  }
}

TEST(WombatButtonTest, CounterShowsTheNumberOfUnreadDialogs) {
  ChatButtonFixture f;
  auto button = f.makeButton();
  f.repositories.dialogs->appendNew({ChatButtonFixture::dialog("a", 3, "m1"), ChatButtonFixture::dialog("b", 0, "m2"),
                                     ChatButtonFixture::dialog("c", 1, "m3")});
  EXPECT_FALSE(button->counter()->isHidden());
  EXPECT_EQ(button->counter()->text(), std::optional<std::string>("2"));
  f.repositories.dialogs->markRead("a");
  f.repositories.dialogs->markRead("c");
  EXPECT_TRUE(button->counter()->isHidden());
}

TEST(WombatButtonTest, BuiltInTheMessengerColourAndRecolouredWhenTheSettingsArrive) {
  ChatButtonFixture f;
  auto button = f.makeButton();
  EXPECT_EQ(button->buttonColor(), ui::Color::black()) << "no settings yet";
  EXPECT_EQ(button->paddingX(), 20);
  // The disc 20 points from the bottom right corner; the frame takes the paddings in for an easier tap.
  EXPECT_EQ(button->frame(), (ui::Rect{299, 736, 76, 76}));

  Messenger messenger;
  messenger.color = "#ff0000";
  f.repositories.messenger->update(messenger);
  f.advance(0);
  EXPECT_EQ(button->buttonColor(), ui::Color::rgb255(255, 0, 0));
  EXPECT_EQ(button->firstShadowLayer()->fillColor(), ui::Color::rgb255(255, 0, 0));
  EXPECT_EQ(button->secondShadowLayer()->shadowColor(), ui::Color::rgb255(255, 0, 0));
  EXPECT_EQ(button->firstShadowLayer()->shadowColor(), ui::Color::black());

  // A button made once the settings are known starts in their colour.
  auto later = f.makeButton();
  EXPECT_EQ(later->buttonColor(), ui::Color::rgb255(255, 0, 0));
}

TEST(WombatButtonTest, BrandIconFollowsTheProviderName) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {"Vantor", "widget-chat-icon-vantor"},
      {"vantor", "widget-chat-icon-wb"},
      {"Wombat", "widget-chat-icon-wb"},
      {std::nullopt, "widget-chat-icon-wb"},
  };
  for (const auto& [provider, icon] : cases) EXPECT_EQ(WombatButton::brandIconName(provider), icon);
}

TEST(WombatButtonTest, HitTestingAnswersFromTheSubviewsBubbleFirst) {
  ChatButtonFixture f;
  auto button = f.makeButton();
  auto bubble = button->bubble();
  bubble->setMessage("Hello there");
  bubble->setHidden(false);
  ui::LayoutCycle::runPendingPass();
  const ui::Rect bubbleFrame = bubble->frame();
  ASSERT_LT(bubbleFrame.minY(), 0) << "the bubble stands above the button";
  const ui::Point onBubbleText{bubbleFrame.midX(), bubbleFrame.midY()};

  // A view laid over the bubble's text still loses to the bubble.
  auto cover = std::make_shared<ui::View>(bubbleFrame);
  button->addSubview(cover);
  auto hit = button->hitTest(onBubbleText, nullptr);
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit == bubble || hit->isDescendant(*bubble)) << "the bubble is asked first";
  EXPECT_EQ(button->hitTest({-400, -400}, nullptr), nullptr) << "never the button itself";

  // Hidden, transparent or clipping: nothing, wherever the point is.
  const ui::Point onDisc{28, 28};
  ASSERT_NE(button->hitTest(onDisc, nullptr), nullptr);
  button->setHidden(true);
  EXPECT_EQ(button->hitTest(onDisc, nullptr), nullptr);
  button->setHidden(false);
  button->setAlpha(0);
  EXPECT_EQ(button->hitTest(onDisc, nullptr), nullptr);
  button->setAlpha(1);
  button->setClipsToBounds(true);
  EXPECT_EQ(button->hitTest(onDisc, nullptr), nullptr);
}

TEST(WombatButtonTest, TapWithoutItemsOpensTheChatAndKeepsTheHostIcon) {
  ChatButtonFixture f;
  auto button = f.makeButton();
  const auto icon = ui::Image::ofSize({30, 30});
  button->setHostIcon(icon);
  ui::LayoutCycle::runPendingPass();
  ui::tap(f.window, {327, 764});
  f.advance(1);
  EXPECT_EQ(f.chatOpenings, 1);
  EXPECT_TRUE(button->closed());
  EXPECT_EQ(button->buttonImage(), icon);
}

TEST(WombatButtonTest, ARemovedButtonLeavesNeitherItselfNorItsPresenterAlive) {
  ChatButtonFixture f;
  std::weak_ptr<WombatButton> weakButton;
  std::weak_ptr<WombatButtonPresenter> weakPresenter;
  {
    auto button = f.makeButton();
    weakButton = button;
    weakPresenter = button->presenter();
    ui::LayoutCycle::runPendingPass();
    ui::tap(f.window, {327, 764});
    f.advance(1);
    button->removeFromSuperview();
  }
  f.advance(1);
  EXPECT_TRUE(weakButton.expired());
  EXPECT_TRUE(weakPresenter.expired());
}

TEST(WombatButtonTest, AButtonMadeWithoutItsOwnersContextOpensNothing) {
  ChatButtonFixture f;
  auto button = WombatButton::make({});
  f.put(button);
  ui::LayoutCycle::runPendingPass();
  ui::tap(f.window, {327, 764});
  f.advance(1);
  EXPECT_EQ(f.chatOpenings, 0) << "nor does it reach for another facade's chat";
  EXPECT_TRUE(button->counter()->isHidden());
}

TEST(WombatButtonTest, OpeningSpreadsTheOverlayAndShowsThePencilClosingBringsBackTheHostIcon) {
  ChatButtonFixture f;
  auto button = f.makeButton();
  const auto icon = ui::Image::ofSize({30, 30});
  button->setHostIcon(icon);
  button->addItem("Item");
  ui::LayoutCycle::runPendingPass();

  ui::tap(f.window, {327, 764});
  EXPECT_FALSE(button->closed());
  // Twice the distance from the host's origin to the button's centre (337, 774), centred on the button.
  const double diameter = 2 * std::sqrt(337.0 * 337.0 + 774.0 * 774.0);
  EXPECT_NEAR(button->overlay()->bounds().width, diameter, 1e-6);
  EXPECT_NEAR(button->overlay()->center().x, 38, 1e-6);
  EXPECT_NEAR(button->overlay()->center().y, 38, 1e-6);
  EXPECT_DOUBLE_EQ(button->overlay()->alpha(), 0.8);
  EXPECT_EQ(button->bubble()->alpha(), 0);
  f.advance(0.3);
  ui::LayoutCycle::runPendingPass();
  ASSERT_TRUE(button->buttonImage());
  EXPECT_EQ(button->buttonImage()->name, "widget-pencil-icon");

  // A tap on the overlay, well away from the button and its item, closes the menu.
  ui::tap(f.window, {150, 600});
  EXPECT_TRUE(button->closed());
  EXPECT_EQ(f.chatOpenings, 0) << "closing by the overlay does not open the chat";
  EXPECT_EQ(button->overlay()->alpha(), 0);
  f.advance(0.3);
  EXPECT_EQ(button->buttonImage(), icon) << "the host's icon survives opening and closing";

  // Setting none gives the brand icon back.
  button->setHostIcon(std::nullopt);
  ASSERT_TRUE(button->buttonImage());
  EXPECT_EQ(button->buttonImage()->name, "widget-chat-icon-wb");

  // A tap on the open button closes it and opens the chat.
  ui::tap(f.window, {327, 764});
  ASSERT_FALSE(button->closed());
  f.advance(1);
  ui::tap(f.window, {327, 764});
  EXPECT_TRUE(button->closed());
  EXPECT_EQ(f.chatOpenings, 1);
}

TEST(WombatButtonTest, CloseButtonSitsAboveTheBubbleAndClosesItsMessage) {
  ChatButtonFixture f;
  auto button = f.makeButton();
  EXPECT_TRUE(button->bubble()->isHidden());
  EXPECT_TRUE(button->closeButton()->isHidden()) << "no dialog to show";

  f.repositories.dialogs->appendNew(
      {ChatButtonFixture::dialog("a", 1, "m1", 5), ChatButtonFixture::dialog("b", 2, "m2", 3)});
  EXPECT_FALSE(button->bubble()->isHidden());
  EXPECT_FALSE(button->closeButton()->isHidden());
  button->setHostIcon(ui::Image::ofSize({30, 30}));
  ui::LayoutCycle::runPendingPass();
  // The image view takes the icon's size in the display pass; the next layout places the close button by it.
  button->setNeedsLayout();
  ui::LayoutCycle::runPendingPass();
  ASSERT_EQ(button->buttonImageView()->frame().width, 30);
  const ui::Rect close = button->closeButton()->frame();
  EXPECT_EQ(close.x, 56 - 30);
  EXPECT_EQ(close.y, button->bubble()->frame().minY() - 56);

  button->closeButton()->sendActions(ui::ControlEvents::touchUpInside);
  f.advance(0.31);
  const auto closed = f.repositories.currentState->closedMessages().value();
  ASSERT_TRUE(closed);
  EXPECT_EQ(*closed, std::vector<std::string>{"m1"}) << "the newest unread dialog's last message";
  // The next newest dialog takes the bubble at once.
  EXPECT_FALSE(button->bubble()->isHidden());
  EXPECT_EQ(button->bubble()->label()->text(), std::optional<std::string>("Hello b"));

  button->closeButton()->sendActions(ui::ControlEvents::touchUpInside);
  f.advance(0.31);
  EXPECT_TRUE(button->bubble()->isHidden());
  EXPECT_TRUE(button->closeButton()->isHidden());
}

TEST(WombatButtonTest, FactoryPutsTheButtonIntoAViewOfTheViewLayerOnly) {
  ChatButtonFixture f;
  WombatButtonFactory factory;
  auto chatButton = factory.makeButton(f.context());
  chatButton->addTo(*f.host);
  ASSERT_EQ(f.host->subviews().size(), 1u);
  auto button = std::dynamic_pointer_cast<WombatButton>(f.host->subviews().front());
  ASSERT_NE(button, nullptr);
  const auto icon = ui::Image::ofSize({24, 24});
  chatButton->setButtonImage(icon);
  EXPECT_EQ(button->buttonImage(), icon);
  chatButton->removeFromSuperview();
  EXPECT_TRUE(f.host->subviews().empty());

  HostView bare;
  chatButton->addTo(bare);  // nothing to draw into; nothing happens
  EXPECT_EQ(button->superview(), nullptr);
}

}  // namespace
}  // namespace wombat
