#include <gtest/gtest.h>

#include <cstdlib>

#include "wombat/button/wombat_button.h"
#include "wombat/button/wombat_button_test_support.h"
#include "wombat/platform/ui/fixed_text_metrics.h"
#include "wombat/platform/ui/pixel_test_support.h"
#include "wombat/platform/ui/render/render.h"

namespace wombat {
namespace {

// The colour at (x, y), within a tolerance that fits the antialiased shapes of the button.
::testing::AssertionResult buttonPixelNear(const ui::Image& image, int x, int y, ui::uitest::Rgba expected,
                                           int tolerance = 8) {
  return ui::uitest::pixelNear(image, x, y, expected, tolerance);
}

TEST(WombatButtonRenderTest, ClosedWithBadgeAndBubble) {
  chatbuttontest::ChatButtonFixture f;
  ui::ScopedTextMetrics metrics(std::make_shared<ui::FixedTextMetrics>());
  Messenger messenger;
  messenger.color = "#0000ff";
  f.repositories.messenger->update(messenger);
  auto button = f.makeButton();
  // A small transparent icon leaves the disc around it to see.
  button->setHostIcon(ui::Image::ofSize({20, 20}));
  f.repositories.dialogs->appendNew({chatbuttontest::ChatButtonFixture::dialog("a", 2, "m1")});
  f.advance(0);
  ui::LayoutCycle::runPendingPass();
  ASSERT_FALSE(button->counter()->isHidden());
  ASSERT_FALSE(button->bubble()->isHidden());

  auto picture = ui::render(*f.window, ui::RenderOptions{1, ui::Color::rgb255(200, 200, 200)});
  ASSERT_TRUE(picture.bitmap);
  // The button's frame is (299, 736, 56, 56); the badge's (39, -3, 20, 20) in it.
  EXPECT_TRUE(buttonPixelNear(picture, 299 + 4, 736 + 28, {0, 0, 255}, 40)) << "the disc in the messenger colour";
  EXPECT_TRUE(buttonPixelNear(picture, 299 + 39 + 10, 736 - 3 + 2, {255, 59, 48}, 40)) << "the red badge";
  const ui::Rect bubble = button->bubble()->convert(button->bubble()->bounds(), f.window.get());
  EXPECT_TRUE(buttonPixelNear(picture, int(bubble.midX()), int(bubble.maxY()) - 3, {255, 255, 255}))
      << "the white bubble";
  EXPECT_TRUE(buttonPixelNear(picture, 150, 400, {200, 200, 200})) << "nothing spread while closed";
}

}  // namespace
}  // namespace wombat
