/*
 * Tests the fixed colours by value and by identity, then follows mainColor through a repository
 * with no settings, a valid colour, an unreadable one and no repository at all.
 */
#include "wombat/navigation/colors.h"

#include <gtest/gtest.h>

#include "wombat/state/messenger_repository.h"

namespace wombat {
namespace {

TEST(ColorsTest, EachConstantHasItsValueAndIsOneObject) {
  struct Case {
    // Holds the function rather than its colour, so that the loop can call it repeatedly and
    // compare the addresses it returns.
    const ui::Color& (*read)();
    ui::Color expected;
  };
  const Case cases[] = {
      {colors::inputPlaceholder, ui::Color::rgb255(0, 0, 0, 0.3)},
      {colors::messengerItemTitle, ui::Color::rgb255(51, 51, 51)},
      {colors::telegram, ui::Color::rgb255(23, 156, 222)},
      {colors::vk, ui::Color::rgb255(81, 129, 184)},
      {colors::facebook, ui::Color::rgb255(59, 89, 152)},
      {colors::viber, ui::Color::rgb255(103, 92, 167)},
      {colors::sendDisabledTint, ui::Color::rgb255(173, 173, 173)},
      {colors::textViewPlaceholder, ui::Color::rgb255(179, 179, 179)},
      {colors::sendingBlockedLabel, ui::Color::rgb255(179, 179, 179)},
      {colors::helpButtonTint, ui::Color::rgb255(153, 153, 153)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.read(), c.expected);
    // Equal addresses show that both calls return the same static object, which comparing values
    // alone could not.
    EXPECT_EQ(&c.read(), &c.read());
  }
  // Equal values, two constants.
  EXPECT_NE(&colors::textViewPlaceholder(), &colors::sendingBlockedLabel());
}

TEST(ColorsTest, MainColorFollowsTheMessengerSettingsAndIsBlackWithoutThem) {
  auto repository = std::make_shared<MessengerRepository>();
  EXPECT_EQ(colors::mainColor(repository), ui::Color::black());

  Messenger messenger;
  messenger.color = "#1E90FF";
  repository->update(messenger);
  EXPECT_EQ(colors::mainColor(repository), ui::Color::rgb255(0x1E, 0x90, 0xFF));
  // The unreadable text replaces a valid blue, so the black expected next shows that the last good
  // colour is not kept.
  messenger.color = "not a colour";
  repository->update(messenger);
  EXPECT_EQ(colors::mainColor(repository), ui::Color::black());
  // A screen of no chat has no messenger to follow.
  EXPECT_EQ(colors::mainColor(std::shared_ptr<MessengerRepository>()), ui::Color::black());
}

}  // namespace
}  // namespace wombat
