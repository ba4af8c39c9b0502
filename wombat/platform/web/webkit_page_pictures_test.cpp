// A web view over the real engine drawn with its page, under Xvfb (scripts/run-with-xvfb.sh).
#include <gtest/gtest.h>

#include "tools/local_service/local_service.h"
#include "tools/local_service/widget_pages.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/web/page_pictures.h"
#include "wombat/platform/web/web_view.h"
#include "wombat/platform/web/webkit_web_engine.h"

namespace wombat::web {
namespace {

using namespace std::chrono_literals;

// Only the finish is recorded; the inherited `decidePolicy` allows navigations at once, so the
// load is not held up.
struct FinishRecorder final : WebViewNavigationDelegate {
  void didFinish(WebView&) override { finished = true; }
  bool finished = false;
};

TEST(WebKitPagePicturesTest, TheEnginesPageIsDrawnInItsWebViewsFrameUnderWhatLiesOverIt) {
  runloop::ScopedMainQueue scope(std::make_shared<runloop::SystemClock>());
  local_service::LocalService service;
  service.start();
  auto engine = WebKitWebEngine::create(WebConfiguration{});
  ASSERT_TRUE(engine) << "no display: run under scripts/run-with-xvfb.sh";
  // Taken before ownership moves into the web view; valid as long as that view lives.
  auto* page = engine.get();

  auto root = ui::View::make(ui::Rect{0, 0, 240, 340});
  root->setBackgroundColor(ui::Color::white());
  auto webView = WebView::make(std::move(engine), {}, {20, 20, 200, 300});
  webView->scrollView()->setBackgroundColor(ui::Color::red());
  auto overlay = ui::View::make(ui::Rect{0, 250, 200, 50});
  overlay->setBackgroundColor(ui::Color::green());
  webView->addSubview(overlay);
  root->addSubview(webView);
  root->layoutIfNeeded();
  auto recorder = std::make_shared<FinishRecorder>();
  // Set before the load starts, so that the finish cannot be missed; `recorder` must stay in
  // scope, as the view holds it weakly.
  webView->setNavigationDelegate(recorder);
  webView->load(
      LoadRequest{service.widgetBaseUrl() + std::string(local_service::kWidgetPagesPath.substr(1)) + "calendly"});
  ASSERT_TRUE(scope.queue().runUntil([&] { return recorder->finished; }, 20s));
  bool painted = false;
  // The page gets a colour found nowhere else in the tree. The picture is asked for only after the
  // completion has run, when the style is known to be set.
  page->evaluateScript("document.body.style.background = 'rgb(0, 128, 255)'; 0", [&](ScriptResult) { painted = true; });
  ASSERT_TRUE(scope.queue().runUntil([&] { return painted; }, 20s));

  std::optional<ui::Image> picture;
  renderWithPages(root, {}, [&](ui::Image image) { picture = std::move(image); });
  ASSERT_TRUE(scope.queue().runUntil([&] { return picture.has_value(); }, 20s));
  ASSERT_TRUE(picture->bitmap);
  // Reads four bytes as red, green, blue and alpha, at a point in the root view's coordinates.
  const auto at = [&](int x, int y) {
    const std::uint8_t* p = picture->bitmap->pixel(x, y);
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  // The web view covers x 20 to 220 and y 20 to 320 of the root, and the overlay, at y 250 inside
  // it, covers root y 270 to 320. So (5, 5) is the white root, (200, 250) the page just above the
  // overlay, and (120, 300) the green overlay.
  EXPECT_EQ(at(5, 5), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(at(200, 250), (std::vector<int>{0, 128, 255, 255})) << "the page, not its scroll view's red";
  EXPECT_EQ(at(120, 300), (std::vector<int>{0, 255, 0, 255}));
  webView->setNavigationDelegate({});
}

}  // namespace
}  // namespace wombat::web
