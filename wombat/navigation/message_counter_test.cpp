#include "wombat/navigation/message_counter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "wombat/navigation/navigation_test_support.h"
#include "wombat/navigation/powered_by_view.h"

namespace wombat {
namespace {

TEST(MessageCounterTest, AFreshCounterIsA20PtRedDiscShowingOne) {
  navtest::ChromeFixture fx;
  MessageCounter counter;
  EXPECT_EQ(counter.frame(), (ui::Rect{0, 0, 20, 20}));
  EXPECT_EQ(counter.text(), "1");
  EXPECT_EQ(counter.textColor(), ui::Color::white());
  EXPECT_EQ(counter.textAlignment(), ui::TextAlignment::center);
  EXPECT_EQ(counter.font(), ui::Font::systemFont(12, ui::FontWeight::bold));
  EXPECT_EQ(counter.layer()->cornerRadius(), 10);
  EXPECT_EQ(counter.layer()->backgroundColor(), ui::Color::rgb255(255, 59, 48));
}

TEST(PoweredByViewTest, TheLogoFollowsTheBrandExactly) {
  struct Case {
    std::optional<std::string> provider;
    const char* logo;
  };
  const Case cases[] = {
      {"Vantor", "logo_v"},  {"vantor", "logo_wb"},     {"Vantor ", "logo_wb"},
      {"Wombat", "logo_wb"}, {std::nullopt, "logo_wb"},
  };
  for (const auto& c : cases) EXPECT_EQ(PoweredByView::logoName(c.provider), c.logo) << c.provider.value_or("none");
}

TEST(PoweredByViewTest, ThePillWrapsTheLabelAndLogoWithCentredRows) {
  navtest::ChromeFixture fx;
  auto pill = PoweredByView::make();
  EXPECT_EQ(pill->layer()->cornerRadius(), 12);
  EXPECT_EQ(pill->layer()->backgroundColor(), ui::Color::black().withAlpha(0.4));
  pill->layoutIfNeeded();

  const ui::Rect label = pill->leftLabel->frame();
  const ui::Rect logo = pill->logo->frame();
  EXPECT_EQ(label.x, 10);
  EXPECT_EQ(label.y, (24 - label.height) / 2);
  EXPECT_EQ(logo.x, label.maxX() + 5);
  EXPECT_EQ(logo.y, (24 - logo.height) / 2);
  EXPECT_EQ(pill->frame().width, logo.maxX() + 10);
  EXPECT_EQ(pill->frame().height, 24);

  // Without a logo image the pill is the label plus 25 pt.
  pill->logo->setImage(std::nullopt);
  pill->setNeedsLayout();
  pill->layoutIfNeeded();
  EXPECT_EQ(pill->logo->frame().size(), (ui::Size{0, 0}));
  EXPECT_EQ(pill->frame().width, pill->leftLabel->frame().width + 25);
}

}  // namespace
}  // namespace wombat
