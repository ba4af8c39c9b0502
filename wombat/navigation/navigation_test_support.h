#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "wombat/api/reachability_service.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/reachability/reachability_source.h"
#include "wombat/platform/ui/fixed_text_metrics.h"
#include "wombat/platform/ui/image.h"
#include "wombat/platform/ui/text_metrics.h"
#include "wombat/platform/ui/ui_test_support.h"
#include "wombat/screens_core/navigation_view_state.h"

namespace wombat::navtest {

/// Counts the pixels of `area` (in points; the picture is at scale 1) that `match` accepts.
inline int countPixels(const ui::Image& image, ui::Rect area, const std::function<bool(const std::uint8_t*)>& match) {
  int count = 0;
  for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.maxY()); ++y) {
    for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x) {
      if (match(image.bitmap->pixel(x, y))) ++count;
    }
  }
  return count;
}

/// The rectangle of `view` in `root`'s coordinates.
inline ui::Rect frameIn(const ui::View& view, const ui::View& root) { return view.convert(view.bounds(), &root); }

/// A UI fixture for the chrome: the library bundle of the source tree in English, fixed text
/// metrics (15-pt lines 18 high), panel texts that read as their keys, and a reachability service
/// driven by hand.
class ChromeFixture : public ui::uitest::UiFixture {
 public:
  ChromeFixture() {
    bundle::setLibraryBundleDirectory(std::string(WOMBAT_DATA_DIR) + "/../resources/WombatSDK.bundle");
    bundle::setPreferredLanguages(std::vector<std::string>{"en"});
    metrics->setLineHeight(15, 18);
    NavigationViewState::setTextLookup([](std::string_view key) { return std::string(key); });
    window->makeKeyAndVisible();
  }
  ~ChromeFixture() {
    NavigationViewState::setTextLookup({});
    bundle::setPreferredLanguages(std::nullopt);
    bundle::setLibraryBundleDirectory(std::nullopt);
  }

  /// Reports the network as up or down and lets the report arrive.
  void setOnline(bool online) {
    source->set(online ? reachability::NetworkState::reachableViaWiredOrWiFi
                       : reachability::NetworkState::notReachable);
    scope.queue().runPending();
  }

  std::shared_ptr<ui::FixedTextMetrics> metrics = std::make_shared<ui::FixedTextMetrics>();
  ui::ScopedTextMetrics scopedMetrics{metrics};
  std::shared_ptr<reachability::ManualReachabilitySource> source =
      std::make_shared<reachability::ManualReachabilitySource>(reachability::NetworkState::reachableViaWiredOrWiFi);
  ReachabilityService reachability{source};
};

}  // namespace wombat::navtest
