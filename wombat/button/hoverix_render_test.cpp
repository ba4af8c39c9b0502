#include <gtest/gtest.h>

#include <cstdlib>

#include "wombat/button/hoverix.h"
#include "wombat/button/hoverix_item.h"
#include "wombat/button/hoverix_test_support.h"
#include "wombat/platform/ui/fixed_text_metrics.h"
#include "wombat/platform/ui/pixel_test_support.h"
#include "wombat/platform/ui/render/render.h"

namespace wombat {
namespace {

using ui::uitest::Rgba;

// The colour at (x, y), within a tolerance that fits the menu's antialiased shapes.
::testing::AssertionResult hoverixPixelNear(const ui::Image& image, int x, int y, Rgba expected, int tolerance = 6) {
  return ui::uitest::pixelNear(image, x, y, expected, tolerance);
}

const Rgba white{255, 255, 255};
const Rgba blue{73, 151, 241};
const Rgba green{0, 255, 0};

TEST(HoverixRenderTest, ClosedAndOpenWithFourItems) {
  hoverixtest::ButtonFixture f;
  ui::ScopedTextMetrics metrics(std::make_shared<ui::FixedTextMetrics>());
  auto button = Hoverix::make();
  button->setItemButtonColor(ui::Color::green());
  button->setOpenAnimationType(HoverixOpenAnimationType::none);
  f.put(button);
  for (const char* title : {"One", "Two", "Three", "Four"}) button->addItem(title);
  ui::LayoutCycle::runPendingPass();
  const ui::RenderOptions options{1, ui::Color::white()};

  // The disc's centre is (333, 770); the items' centres stand 56 points apart above it.
  const int itemCentres[] = {707, 651, 595, 539};
  auto closed = ui::render(*f.window, options);
  ASSERT_TRUE(closed.bitmap);
  EXPECT_TRUE(hoverixPixelNear(closed, 318, 770, blue));              // the disc, left of the plus sign
  EXPECT_TRUE(hoverixPixelNear(closed, 333, 770, {51, 51, 51}, 40));  // the plus sign's crossing
  EXPECT_TRUE(hoverixPixelNear(closed, 300, 770, white));             // outside the disc
  for (int y : itemCentres) EXPECT_TRUE(hoverixPixelNear(closed, 323, y, white)) << y;

  button->open();
  ui::LayoutCycle::runPendingPass();
  auto open = ui::render(*f.window, options);
  EXPECT_TRUE(hoverixPixelNear(open, 318, 770, blue));
  for (int y : itemCentres) EXPECT_TRUE(hoverixPixelNear(open, 323, y, green)) << y;
  // Between two items the host shows through.
  EXPECT_TRUE(hoverixPixelNear(open, 333, 686 - 7, white));
  if (const char* dir = std::getenv("WOMBAT_RENDER_DIR")) {
    ui::writePng(closed, std::string(dir) + "/hoverix_closed.png");
    ui::writePng(open, std::string(dir) + "/hoverix_open.png");
  }
}

}  // namespace
}  // namespace wombat
