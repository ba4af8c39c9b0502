#include "wombat/platform/web/page_pictures.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "wombat/platform/runloop/main_thread.h"
#include "wombat/platform/web/web_view.h"

namespace wombat::web {
namespace {

// Snapshots are Cairo's premultiplied ARGB32: one native-endian word a pixel, alpha on top.
std::uint8_t unpremultiplied(std::uint32_t channel, std::uint32_t alpha) {
  if (alpha == 0) return 0;
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
}

void collectShownWebViews(const std::shared_ptr<const ui::View>& view,
                          std::vector<std::shared_ptr<const WebView>>& found) {
  if (view->isHidden()) return;
  // A web view without an engine has no page to picture: it is drawn as a blank view.
  if (auto webView = std::dynamic_pointer_cast<const WebView>(view); webView && webView->hasEngine()) {
    found.push_back(std::move(webView));
  }
  for (const auto& subview : view->subviews()) collectShownWebViews(subview, found);
}

// The pictures as they arrive, each for the scroll view that holds its web view's page.
struct PendingPictures {
  struct Page {
    std::weak_ptr<const ui::View> scrollView;
    std::optional<ui::Image> picture;
    bool answered = false;
  };
  std::shared_ptr<const ui::View> root;
  ui::RenderOptions options;
  std::function<void(ui::Image)> completion;
  std::vector<Page> pages;
  std::size_t waiting = 0;

  // Called once per engine answer and once after all requests went out.
  void answered() {
    if (--waiting > 0) return;
    std::vector<std::pair<std::shared_ptr<const ui::View>, ui::Image>> drawn;
    for (auto& page : pages) {
      auto scrollView = page.scrollView.lock();
      if (scrollView && page.picture) drawn.emplace_back(std::move(scrollView), std::move(*page.picture));
    }
    auto earlier = std::move(options.pictureOf);
    options.pictureOf = [&drawn, earlier](const ui::View& view) -> std::optional<ui::Image> {
      for (const auto& [scrollView, picture] : drawn) {
        if (scrollView.get() == &view) return picture;
      }
      return earlier ? earlier(view) : std::nullopt;
    };
    // Nothing stays here once drawn: an engine may keep its answer handler (and with it this
    // state) as long as it lives, and the root holds that engine's web view.
    auto done = std::move(completion);
    auto shown = std::move(root);
    auto drawOptions = std::move(options);
    pages.clear();
    done(ui::render(*shown, drawOptions));
  }
};

}  // namespace

std::optional<ui::Image> imageOf(const PageSnapshot& snapshot) {
  if (snapshot.width <= 0 || snapshot.height <= 0 || snapshot.stride < snapshot.width * 4) return std::nullopt;
  if (snapshot.pixels.size() < static_cast<std::size_t>(snapshot.stride) * static_cast<std::size_t>(snapshot.height)) {
    return std::nullopt;
  }
  auto bitmap = std::make_shared<ui::Bitmap>(snapshot.width, snapshot.height);
  for (int y = 0; y < snapshot.height; ++y) {
    const std::uint8_t* row = snapshot.pixels.data() + static_cast<std::size_t>(y) * snapshot.stride;
    for (int x = 0; x < snapshot.width; ++x) {
      std::uint32_t word;
      std::memcpy(&word, row + static_cast<std::size_t>(x) * 4, sizeof word);
      const std::uint32_t alpha = word >> 24;
      std::uint8_t* out = bitmap->pixel(x, y);
      out[0] = unpremultiplied((word >> 16) & 0xFF, alpha);
      out[1] = unpremultiplied((word >> 8) & 0xFF, alpha);
      out[2] = unpremultiplied(word & 0xFF, alpha);
      out[3] = static_cast<std::uint8_t>(alpha);
    }
  }
  return ui::Image::fromBitmap(std::move(bitmap));
}

void renderWithPages(std::shared_ptr<const ui::View> root, ui::RenderOptions options,
                     std::function<void(ui::Image)> completion) {
  WOMBAT_ASSERT_MAIN();
  std::vector<std::shared_ptr<const WebView>> webViews;
  collectShownWebViews(root, webViews);
  auto pending = std::make_shared<PendingPictures>();
  pending->root = std::move(root);
  pending->options = std::move(options);
  pending->completion = std::move(completion);
  pending->pages.resize(webViews.size());
  // One more than the engines: the recording engine answers before `takeSnapshot` returns.
  pending->waiting = webViews.size() + 1;
  for (std::size_t i = 0; i < webViews.size(); ++i) {
    pending->pages[i].scrollView = webViews[i]->scrollView();
    webViews[i]->engine().takeSnapshot([pending, i](std::optional<PageSnapshot> snapshot) {
      auto& page = pending->pages[i];
      if (page.answered) return;  // an engine that answers twice is heard once
      page.answered = true;
      if (snapshot) page.picture = imageOf(*snapshot);
      pending->answered();
    });
  }
  pending->answered();
}

}  // namespace wombat::web
