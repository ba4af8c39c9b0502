/*
 * Checks how engine snapshots turn into straight RGBA images and how those images land in a
 * rendered view tree. `filled` makes one-colour snapshots, `webView` puts an engine into a view
 * with a red scroll view, and `pixelAt` reads the result back for comparison with the colour
 * constants. The rendering tests cover engines that answer inside `takeSnapshot` and engines whose
 * handlers are held until the test calls them, so `renderWithPages` completes both before and
 * after it returns.
 */
#include "wombat/platform/web/page_pictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tools/web_test_engine/recording_web_engine.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/web/web_view.h"

namespace wombat::web {
namespace {

struct Rgba {
  int r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

Rgba pixelAt(const ui::Image& image, int x, int y) {
  const std::uint8_t* p = image.bitmap->pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

std::shared_ptr<ui::View> box(ui::Rect frame, ui::Color color) {
  auto view = ui::View::make(frame);
  view->setBackgroundColor(color);
  return view;
}

// A web view over `engine` whose page's scroll view is red, so that a missing page shows.
std::shared_ptr<WebView> webView(std::unique_ptr<WebEngine> engine, ui::Rect frame) {
  auto view = WebView::make(std::move(engine), {}, frame);
  view->scrollView()->setBackgroundColor(ui::Color::red());
  return view;
}

// Keeps the snapshot requests until the test answers them, as a real engine answers later.
class LaterEngine final : public RecordingWebEngine {
 public:
  void takeSnapshot(std::function<void(std::optional<PageSnapshot>)> completion) override {
    held.push_back(std::move(completion));
  }
  std::vector<std::function<void(std::optional<PageSnapshot>)>> held;
};

// `word` is 0xAARRGGBB, copied in native byte order as `imageOf` reads it. `stride` counts bytes
// and must be at least width * 4, or the last row is written past the end of the buffer.
PageSnapshot filled(int width, int height, std::uint32_t word, int stride) {
  PageSnapshot snapshot{width, height, stride, std::vector<std::uint8_t>(static_cast<std::size_t>(stride * height))};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) std::memcpy(snapshot.pixels.data() + y * stride + x * 4, &word, 4);
  }
  return snapshot;
}

TEST(PagePicturesTest, SnapshotsBecomeStraightRgbaAndMalformedOnesNone) {
  // Premultiplied half-transparent green, rows padded.
  const auto image = imageOf(filled(2, 3, 0x80008000u, 12));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size, (ui::Size{2, 3}));
  // Alpha and green are both 128, so green becomes (128 * 255 + 64) / 128 = 255.
  EXPECT_EQ(pixelAt(*image, 1, 2), (Rgba{0, 255, 0, 128}));
  EXPECT_EQ(pixelAt(*imageOf(filled(1, 1, 0xFF0000FFu, 4)), 0, 0), kBlue);
  // Zero alpha takes the early return, which avoids a division by zero.
  EXPECT_EQ(pixelAt(*imageOf(filled(1, 1, 0u, 4)), 0, 0), (Rgba{0, 0, 0, 0}));

  auto shortRows = filled(2, 2, 0xFFFFFFFFu, 8);
  shortRows.pixels.pop_back();
  EXPECT_FALSE(imageOf(shortRows));
  auto narrowStride = filled(2, 2, 0xFFFFFFFFu, 8);
  // Changed only after filling: the 16 bytes still pass the size check (4 * 2 = 8), so the stride
  // check, 4 < 2 * 4, is what refuses it.
  narrowStride.stride = 4;
  EXPECT_FALSE(imageOf(narrowStride));
  EXPECT_FALSE(imageOf(PageSnapshot{}));
}

TEST(PagePicturesTest, PagesFillTheirWebViewsUnderWhatLiesOverThem) {
  runloop::ScopedMainQueue scope;
  auto root = box({0, 0, 60, 40}, ui::Color::blue());
  auto shown = webView(std::make_unique<RecordingWebEngine>(), {10, 10, 20, 20});
  shown->addSubview(box({0, 15, 20, 5}, ui::Color::green()));
  root->addSubview(shown);
  shown->layoutIfNeeded();  // the engine takes the view's size as its viewport
  // Never laid out: the recording engine has no viewport and draws nothing.
  auto unsized = webView(std::make_unique<RecordingWebEngine>(), {40, 10, 20, 20});
  root->addSubview(unsized);

  std::vector<ui::Image> pictures;
  renderWithPages(root, {}, [&](ui::Image image) { pictures.push_back(std::move(image)); });
  ASSERT_EQ(pictures.size(), 1u) << "the recording engine answers at once";
  const auto& picture = pictures.front();
  EXPECT_EQ(pixelAt(picture, 5, 5), kBlue);
  EXPECT_EQ(pixelAt(picture, 11, 11), kWhite);
  // Last column, and last row above the green box: the view spans x 10 to 29 and the box starts at
  // y 10 + 15 = 25.
  EXPECT_EQ(pixelAt(picture, 29, 24), kWhite);
  EXPECT_EQ(pixelAt(picture, 20, 27), kGreen);
  EXPECT_EQ(pixelAt(picture, 45, 15), kRed);
}

TEST(PagePicturesTest, ThePictureWaitsForEveryEngineAndShowsTheTreeAsItStandsThen) {
  runloop::ScopedMainQueue scope;
  auto root = box({0, 0, 40, 20}, ui::Color::blue());
  auto first = std::make_unique<LaterEngine>();
  auto second = std::make_unique<LaterEngine>();
  auto* firstEngine = first.get();
  auto* secondEngine = second.get();
  root->addSubview(webView(std::move(first), {0, 0, 20, 20}));
  auto gone = webView(std::move(second), {20, 0, 20, 20});
  root->addSubview(gone);

  std::vector<ui::Image> pictures;
  ui::RenderOptions options;
  options.scale = 2;
  renderWithPages(root, options, [&](ui::Image image) { pictures.push_back(std::move(image)); });
  ASSERT_EQ(firstEngine->held.size(), 1u);
  ASSERT_EQ(secondEngine->held.size(), 1u);
  firstEngine->held.front()(filled(20, 20, 0xFF00FF00u, 80));
  // The count started at 3 for two engines; the end of the request loop and this answer leave 1.
  EXPECT_TRUE(pictures.empty()) << "one engine has not answered yet";

  // The second web view leaves before its engine answers; the engine's answer outlives it.
  auto lateAnswer = std::move(secondEngine->held.front());
  gone->removeFromSuperview();
  gone.reset();
  root->setBackgroundColor(ui::Color::white());
  // This last answer triggers the drawing, but its page's weak scroll view no longer locks, so the
  // red picture is dropped.
  lateAnswer(filled(20, 20, 0xFFFF0000u, 80));
  ASSERT_EQ(pictures.size(), 1u);
  const auto& picture = pictures.front();
  EXPECT_EQ(picture.bitmap->width, 80);
  EXPECT_EQ(pixelAt(picture, 10, 10), kGreen);
  EXPECT_EQ(pixelAt(picture, 30, 30), kGreen);
  // At scale 2 this is point (30, 10), where the removed view was; white is the background set
  // after the request.
  EXPECT_EQ(pixelAt(picture, 60, 20), kWhite);
}

}  // namespace
}  // namespace wombat::web
