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
    bubble = MessageBubble::make(60);
    parent->addSubview(bubble);
  }
  ui::ScopedTextMetrics metrics{std::make_shared<ui::FixedTextMetrics>()};
  std::shared_ptr<ui::View> parent;
  std::shared_ptr<MessageBubble> bubble;
};

TEST(MessageBubbleTest, ShortTextSizesToTheTextAndStandsAboveTheParent) {
  BubbleFixture f;
  f.bubble->setMessage("Hello");  // 35 wide, one line of 17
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
  // 30 words of 4 letters: wider than the 172 points the label gets, so the text wraps there.
  std::string text;
  for (int i = 0; i < 12; ++i) text += "word ";
  text.pop_back();
  f.bubble->setMessage(text);
  ui::LayoutCycle::runPendingPass();
  const Rect label = f.bubble->label()->frame();
  // Measured at 172 points: "word " × 4 + "word" = 168 per line, so three lines, and the bubble
  // takes the wrapped width.
  EXPECT_EQ(f.bubble->frame().width, 168 + 28);
  EXPECT_EQ(label.width, 168);
  ui::Size needed = f.bubble->label()->sizeThatFits({168, 1e9});
  EXPECT_EQ(label.height, needed.height);
  EXPECT_EQ(f.bubble->frame().height, needed.height + 20);
  EXPECT_EQ(needed.height, std::ceil(3 * 16.8));
}

TEST(MessageBubbleTest, TapsOnTextSendTouchUpInsideAndPaddingPassesThrough) {
  BubbleFixture f;
  // Inside its parent, so that the parent's hit test reaches it.
  f.parent->setFrame({100, 400, 200, 200});
  f.bubble->isSelfPosioting = false;
  f.bubble->setFrame({10, 10, 0, 0});
  f.bubble->setMessage("Hello");
  ui::LayoutCycle::runPendingPass();
  int events = 0;
  f.bubble->addTarget(ui::ControlEvents::touchUpInside, [&](ui::Control&, const ui::Event*) { ++events; });
  // The bubble's window frame: (110, 410, 63, 37); the label from (124, 419).
  ui::tap(f.window, {130, 425});
  EXPECT_EQ(events, 1);
  EXPECT_EQ(f.window->hitTest({112, 412}, nullptr), f.parent);  // the padding
  f.bubble->setAlpha(0);
  EXPECT_EQ(f.window->hitTest({130, 425}, nullptr), f.parent);
  f.bubble->setAlpha(1);
  f.bubble->setClipsToBounds(true);
  EXPECT_EQ(f.window->hitTest({130, 425}, nullptr), f.parent);
}

}  // namespace
}  // namespace wombat
