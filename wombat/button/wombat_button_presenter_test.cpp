#include "wombat/button/wombat_button_presenter.h"

#include <gtest/gtest.h>

#include "wombat/button/hoverix_item.h"
#include "wombat/button/wombat_button.h"
#include "wombat/button/wombat_button_test_support.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/screens_core/localized_texts.h"

namespace wombat {
namespace {

using chatbuttontest::ChatButtonFixture;

TEST(MessengerLinkTest, FixedPrefixAndTheWholeIdentifierEncoded) {
  struct Case {
    MessengerApp app;
    std::optional<std::string> identifier;
    std::optional<std::string> link;
  };
  const std::vector<Case> cases = {
      {MessengerApp::vk, "club1", "https://vk.me/club1"},
      {MessengerApp::telegram, "wombat_bot", "https://t.me/wombat_bot"},
      {MessengerApp::facebook, "page.name-1~x", "https://m.me/page.name-1~x"},
      {MessengerApp::viber, "shop", "viber://pa?chatURI=shop"},
      // Characters that would reach into the path, query or fragment stay inside the identifier.
      {MessengerApp::vk, "a/b", "https://vk.me/a%2Fb"},
      {MessengerApp::telegram, "x?y=1", "https://t.me/x%3Fy%3D1"},
      {MessengerApp::facebook, "p#frag", "https://m.me/p%23frag"},
      {MessengerApp::viber, "my shop", "viber://pa?chatURI=my%20shop"},
      {MessengerApp::vk, "клуб", "https://vk.me/%D0%BA%D0%BB%D1%83%D0%B1"},
      {MessengerApp::vk, "", std::nullopt},
      {MessengerApp::telegram, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(messengerLink(c.app, c.identifier), c.link) << c.identifier.value_or("<none>");
  }
}

Messenger messengerWith(bool vk, bool viber, bool facebook, bool telegram) {
  Messenger m;
  m.isVkVisible = vk;
  m.isViberVisible = viber;
  m.isFacebookVisible = facebook;
  m.isTelegramVisible = telegram;
  m.vkText = "club1";
  m.viberText = "shop";
  m.facebookText = "";
  m.telegramText = "wombat bot";
  return m;
}

std::vector<std::string> titles(const WombatButton& button) {
  std::vector<std::string> out;
  for (const auto& item : button.items()) out.push_back(item->title().value_or(""));
  return out;
}

TEST(WombatButtonPresenterTest, ItemsMirrorTheLatestMessengerSettings) {
  ChatButtonFixture f;
  auto button = f.makeButton();
  EXPECT_TRUE(button->items().empty()) << "no settings, no items";

  f.repositories.messenger->update(messengerWith(false, false, false, true));
  f.advance(0);
  ASSERT_EQ(button->items().size(), 1u);
  EXPECT_EQ(titles(*button), std::vector<std::string>{localizedWriteUsTelegramText()});
  EXPECT_EQ(button->items()[0]->buttonColor(), ui::Color::rgb255(23, 156, 222));
  EXPECT_EQ(button->items()[0]->titleColor(), ui::Color::rgb255(51, 51, 51));

  f.repositories.messenger->update(messengerWith(true, false, false, false));
  f.advance(0);
  EXPECT_EQ(titles(*button), std::vector<std::string>{localizedWriteUsVkontakteText()});

  f.repositories.messenger->update(messengerWith(true, true, true, true));
  f.advance(0);
  EXPECT_EQ(titles(*button),
            (std::vector<std::string>{localizedWriteUsVkontakteText(), localizedWriteUsViberText(),
                                      localizedWriteUsFacebookText(), localizedWriteUsTelegramText()}));

  f.repositories.messenger->update(messengerWith(false, false, false, false));
  f.advance(0);
  EXPECT_TRUE(button->items().empty());
}

TEST(WombatButtonPresenterTest, ItemsOpenTheirLinksThroughTheOpener) {
  ChatButtonFixture f;
  auto button = f.makeButton();
  std::vector<std::string> opened;
  button->presenter()->setLinkOpener([&](const std::string& url) { opened.push_back(url); });
  f.repositories.messenger->update(messengerWith(true, true, true, true));
  f.advance(0);
  ASSERT_EQ(button->items().size(), 4u);
  for (const auto& item : button->items()) item->handler()(*item);
  // Facebook has an empty identifier: its item opens nothing.
  EXPECT_EQ(opened,
            (std::vector<std::string>{"https://vk.me/club1", "viber://pa?chatURI=shop", "https://t.me/wombat%20bot"}));
}

TEST(WombatButtonPresenterTest, TappedItemClosesTheMenuAndOpensItsLink) {
  ChatButtonFixture f;
  auto button = f.makeButton();
  std::vector<std::string> opened;
  button->presenter()->setLinkOpener([&](const std::string& url) { opened.push_back(url); });
  f.repositories.messenger->update(messengerWith(true, false, false, false));
  f.advance(0);
  ui::LayoutCycle::runPendingPass();
  ui::tap(f.window, {327, 764});
  f.advance(1);
  ASSERT_FALSE(button->closed());
  const auto item = button->items().front();
  const ui::Rect itemFrame = item->convert(item->bounds(), f.window.get());
  ui::tap(f.window, {itemFrame.midX(), itemFrame.midY()});
  f.advance(1);
  EXPECT_TRUE(button->closed());
  EXPECT_EQ(opened, std::vector<std::string>{"https://vk.me/club1"});
  EXPECT_EQ(f.chatOpenings, 0);
}

TEST(WombatButtonPresenterTest, TapOnTheBubbleOpensTheChatOnItsDialog) {
  ChatButtonFixture f;
  auto button = f.makeButton();
  f.repositories.dialogs->appendNew({ChatButtonFixture::dialog("d1", 1, "m1", 4)});
  ASSERT_FALSE(button->bubble()->isHidden());
  button->bubble()->avatarTap();
  EXPECT_EQ(f.preparedDialogs, std::vector<std::optional<std::string>>{"d1"});
  EXPECT_EQ(f.flowsOpened, 1);
}

}  // namespace
}  // namespace wombat
