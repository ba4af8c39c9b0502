#include "wombat/button/message_bubble.h"

#include <gtest/gtest.h>

#include "wombat/button/hoverix_test_support.h"
#include "wombat/platform/ui/fixed_text_metrics.h"
#include "wombat/platform/ui/touch_driver.h"

namespace wombat {
namespace {

using hoverixtest::ButtonFixture;
using hoverixtest::ScopedRtl;
using ui::Rect;

// Characters 7 points wide and lines 16.8 high at 14 points.
struct BubbleFixture : ButtonFixture {
  BubbleFixture() {
    parent = std::make_shared<ui::View>(Rect{200, 500, 60, 60});
    host->addSubview(parent);
    bubble = MessageBubble::make(60, ui::Color::black());
    parent->addSubview(bubble);
  }
  ui::ScopedTextMetrics metrics{std::make_shared<ui::FixedTextMetrics>()};
  std::shared_ptr<ui::View> parent;
  std::shared_ptr<MessageBubble> bubble;
};

TEST(MessageBubbleTest, ShortTextSizesToTheTextAndStandsAboveTheParent) {
  BubbleFixture f;
  f.bubble->setMessage("Hello");         // 35 wide, one line of 17
  EXPECT_EQ(f.bubble->frame(), Rect());  // only at the next layout pass
  ui::LayoutCycle::runPendingPass();
  EXPECT_EQ(f.bubble->frame(), Rect(60 - 63, -(37 + 13), 63, 37));
  EXPECT_EQ(f.bubble->label()->frame(), Rect(14, 9, 35, 17));
  EXPECT_EQ(f.bubble->firstShadowLayer()->path(), ui::Path::roundedRect({0, 0, 63, 37}, 13));
  EXPECT_EQ(f.bubble->layer()->sublayers().front(), f.bubble->firstShadowLayer());
  {
    ScopedRtl rtl(true);
    f.bubble->setNeedsLayout();
    ui::LayoutCycle::runPendingPass();
    EXPECT_EQ(f.bubble->frame().x, 14);
  }
  f.bubble->isSelfPosioting = false;
  f.bubble->setFrame({1, 2, 3, 4});
  f.bubble->setNeedsLayout();
  ui::LayoutCycle::runPendingPass();
  EXPECT_EQ(f.bubble->frame(), Rect(1, 2, 63, 37));
}

TEST(MessageBubbleTest, WrappedTextKeepsEveryLine) {
  BubbleFixture f;
  // 12 words of 4 letters: wider than the 200 points available, so the text wraps.
  std::string text;
  for (int i = 0; i < 12; ++i) text += "word ";
  text.pop_back();
  f.bubble->setMessage(text);
  ui::LayoutCycle::runPendingPass();
  const Rect label = f.bubble->label()->frame();
  // Measured within 200 points: "word " × 4 + "word" = 168 per line, so three lines, and the
  // bubble takes the wrapped width.
  EXPECT_EQ(f.bubble->frame().width, 168 + 28);
  EXPECT_EQ(label.width, 168);
  ui::Size needed = f.bubble->label()->sizeThatFits({168, 1e9});
  EXPECT_EQ(label.height, needed.height);
  EXPECT_EQ(f.bubble->frame().height, needed.height + 20);
  EXPECT_EQ(needed.height, std::ceil(3 * 16.8));
}

// The text is measured within the bubble's whole available width (250 - 10 - 40 = 200), rounded
// up, plus 28 of paddings and capped at 200; the label gets what is left of the width (172 at the
// cap) and the height of the text laid out at that width, so every line shows.
TEST(MessageBubbleTest, WidthComesFromTheTextsFittingWidthWithinTheAvailableWidth) {
  const auto words = [](const std::string& word, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? " " : "") + word;
    return text;
  };
  const struct {
    const char* why;
    std::string text;
    ui::Size bubble;
    ui::Size label;
  } cases[] = {
      {"one line of 189 wraps to two at 172", words("aaaaaaaaaaaaa", 2), {200, 34 + 20}, {172, 34}},
      {"two lines of 189 are four at 172", words("aaaaaaaaaaaaa", 4), {200, 68 + 20}, {172, 68}},
      {"one word of 175 breaks at 172", std::string(25, 'x'), {200, 34 + 20}, {172, 34}},
      {"lines of 168 fit either way", words("word", 20), {168 + 28, 68 + 20}, {168, 68}},
      {"at most six lines", words("word", 40), {168 + 28, 101 + 20}, {168, 101}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    BubbleFixture f;
    f.bubble->setMessage(c.text);
    ui::LayoutCycle::runPendingPass();
    EXPECT_EQ(f.bubble->frame().size(), c.bubble);
    const Rect label = f.bubble->label()->frame();
    EXPECT_EQ(label, Rect(14, 9, c.label.width, c.label.height));
    // Every line the label lays out at its own width shows, inside the bubble.
    EXPECT_GE(label.height, f.bubble->label()->sizeThatFits({label.width, 1e9}).height);
    EXPECT_LE(label.y + label.height, f.bubble->frame().height);
  }
}

TEST(MessageBubbleTest, TapsOnTextSendTouchUpInsideAndPaddingPassesThrough) {
  BubbleFixture f;
  // Inside its parent, so that the parent's hit test reaches it.
  f.parent->setFrame({100, 400, 200, 200});
  f.bubble->isSelfPosioting = false;
  f.bubble->setFrame({60, 10, 0, 0});
  f.bubble->setMessage("Hello");
  ui::LayoutCycle::runPendingPass();
  int events = 0;
  f.bubble->addTarget(ui::ControlEvents::touchUpInside, [&](ui::Control&, const ui::Event*) { ++events; });
  // The bubble's window frame: (160, 410, 63, 37); the label from (174, 419); the avatar to the
  // left of the bubble at (110, 410, 40, 40).
  ui::tap(f.window, {180, 425});
  EXPECT_EQ(events, 1);
  ui::tap(f.window, {130, 430});
  EXPECT_EQ(events, 2);
  EXPECT_EQ(f.window->hitTest({162, 412}, nullptr), f.parent);  // the padding
  f.bubble->setAlpha(0);
  EXPECT_EQ(f.window->hitTest({180, 425}, nullptr), f.parent);
  f.bubble->setAlpha(1);
  f.bubble->setClipsToBounds(true);
  EXPECT_EQ(f.window->hitTest({130, 430}, nullptr), f.parent);
}

}  // namespace
}  // namespace wombat
