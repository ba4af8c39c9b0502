/*
 * Tests that ItemLabel keeps one outline for each laid-out line, through a first drawing, a change
 * of text and the removal of the text. Fixed text metrics make the expected sizes exact.
 */
#include "wombat/navigation/item_label.h"

#include <gtest/gtest.h>

#include "wombat/platform/ui/fixed_text_metrics.h"
#include "wombat/platform/ui/ui_test_support.h"

namespace wombat {
namespace {

TEST(ItemLabelTest, OutlinesEveryLaidOutLine) {
  ui::uitest::UiFixture ui;
  ui::ScopedTextMetrics metrics(std::make_shared<ui::FixedTextMetrics>());  // 10 pt: 5 wide, 12 high
  auto label = std::make_shared<ItemLabel>(ui::Rect{0, 0, 100, 40});
  label->setFont(ui::Font::systemFont(10));
  // Zero lifts the limit on lines, so the line break in the text can yield a second one.
  label->setNumberOfLines(0);
  label->setText("aaaa bbbb\ncc");
  label->displayIfNeeded();

  const auto lines = label->lineFragments();
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(label->outlineRects().size(), 2u);
  // Nine characters of 5 points, the space included, make 45; the outline's height is the line's
  // 12 less 2.
  EXPECT_EQ(lines[0].usedRect.width, 45);
  EXPECT_EQ(label->outlineRects()[0], (ui::Rect{lines[0].usedRect.x - 12, lines[0].usedRect.y + 1, 45, 10}));
  EXPECT_EQ(label->outlineRects()[1],
            (ui::Rect{lines[1].usedRect.x - 12, lines[1].usedRect.y + 1, lines[1].usedRect.width, 10}));
  ASSERT_NE(label->outlineLayer(), nullptr);
  EXPECT_EQ(label->outlineLayer()->strokeColor(), ui::Color::green());
  EXPECT_EQ(label->outlineLayer()->lineWidth(), 0.5);
  EXPECT_FALSE(label->outlineLayer()->fillColor().has_value());

  // A layout pass redraws, so the outlines follow the text.
  label->setText("cc");
  // Called directly, so the check that follows sees the redraw request before displayIfNeeded uses
  // it up.
  label->layoutSubviews();
  EXPECT_TRUE(label->needsDisplay());
  label->displayIfNeeded();
  EXPECT_EQ(label->outlineRects().size(), 1u);

  label->setText(std::nullopt);
  label->displayIfNeeded();
  EXPECT_TRUE(label->outlineRects().empty()) << "no text, no outline";
}

}  // namespace
}  // namespace wombat
