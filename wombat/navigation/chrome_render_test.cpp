#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "wombat/navigation/navigation_test_support.h"
#include "wombat/navigation/navigation_view.h"
#include "wombat/platform/ui/render/pango_text_metrics.h"
#include "wombat/platform/ui/render/render.h"

namespace wombat {
namespace {

using navtest::countPixels;
using navtest::frameIn;

bool isGreyInk(const std::uint8_t* p) { return p[0] < 235 && p[0] == p[1] && p[1] == p[2]; }
bool isRedInk(const std::uint8_t* p) { return p[0] > 180 && p[1] < 150 && p[2] < 150; }
bool isWhite(const std::uint8_t* p) { return p[0] > 250 && p[1] > 250 && p[2] > 250; }

/// Writes the picture next to the build when WOMBAT_RENDER_DIR names a folder, to look at it.
void keep(const ui::Image& image, const char* name) {
  if (const char* dir = std::getenv("WOMBAT_RENDER_DIR")) ui::writePng(image, std::filesystem::path(dir) / name);
}

TEST(ChromeRenderTest, TheErrorPanelDrawsItsRowsWhereTheyAreLaidOut) {
  navtest::ChromeFixture fx;
  // Real glyph widths, so that the button's title fits the way it is drawn.
  ui::ScopedTextMetrics pango(std::make_shared<ui::PangoTextMetrics>());
  auto nav = NavigationView::make(&fx.reachability, rx::Observable<double>::just(0));
  nav->setFrame({0, 0, 375, 812});
  fx.window->addSubview(nav);
  nav->setTintColor(ui::Color::red());
  nav->show(NavigationViewState::connectError());
  nav->layoutIfNeeded();
  auto& panel = dynamic_cast<NetworkErrorView&>(*nav->errorView());

  const ui::Image image = ui::render(*nav, {1, ui::Color::black()});
  ASSERT_TRUE(image.bitmap);
  keep(image, "error_panel.png");

  const ui::Rect title = frameIn(*panel.titleView, *nav);
  const ui::Rect description = frameIn(*panel.descView, *nav);
  const ui::Rect button = frameIn(*panel.retryButton, *nav);
  const ui::Rect gap{button.x, description.maxY() + 1, button.width, button.minY() - description.maxY() - 2};
  // The rows stack in the middle of the screen as laid out: title, 10 pt, description, 20 pt, button.
  EXPECT_NEAR((title.minY() + button.maxY()) / 2, 406, 0.5);
  EXPECT_EQ(description.minY(), title.maxY() + 10);
  EXPECT_EQ(button.minY(), description.maxY() + 20);

  EXPECT_GT(countPixels(image, title, isGreyInk), 40);
  EXPECT_GT(countPixels(image, description, isGreyInk), 40);
  EXPECT_EQ(countPixels(image, gap, isGreyInk) + countPixels(image, gap, isRedInk), 0);
  EXPECT_GT(countPixels(image, button, isRedInk), 20) << "the retry title takes the navigation view's tint";
  EXPECT_EQ(countPixels(image, title, isRedInk), 0);
  // The white overlay and panel cover everything: no black background shows.
  EXPECT_EQ(countPixels(image, {0, 0, 375, 812}, [](const std::uint8_t* p) { return p[0] < 100 && p[1] < 100; }), 0);
  EXPECT_TRUE(isWhite(image.bitmap->pixel(10, 10)));
}

}  // namespace
}  // namespace wombat
