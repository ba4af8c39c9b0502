/*
 * Measures a text's bounding box from its laid-out lines, and keeps one process-wide metrics
 * object behind a mutex, created on request when none is installed.
 */
#include "wombat/platform/ui/text_metrics.h"

#include <algorithm>
#include <mutex>

#include "wombat/platform/ui/render/pango_text_metrics.h"

namespace wombat::ui {

namespace {
struct DefaultMetrics {
  std::mutex mutex;
  std::shared_ptr<const TextMetrics> metrics;
};
DefaultMetrics& defaults() {
  static DefaultMetrics d;
  return d;
}
}  // namespace

Rect TextMetrics::boundingRect(const std::string& text, const Font& font, double width) const {
  if (text.empty()) return {};
  TextContainer container;
  container.width = width;
  auto lines = lineFragments(text, font, container);
  double w = 0;
  double h = 0;
  // Width comes from the used part, height from the full line: two 18-point lines used to 40 and
  // 60 points give 60 by 36.
  for (const auto& line : lines) {
    w = std::max(w, line.usedRect.width);
    h = std::max(h, line.rect.maxY());
  }
  return {0, 0, w, h};
}

std::shared_ptr<const TextMetrics> TextMetrics::current() {
  auto& d = defaults();
  std::lock_guard lock(d.mutex);
  // Null, at the start or after `setDefault(nullptr)`, is filled under the lock, so concurrent
  // callers share one object.
  if (!d.metrics) d.metrics = std::make_shared<PangoTextMetrics>();
  return d.metrics;
}

std::shared_ptr<const TextMetrics> TextMetrics::setDefault(std::shared_ptr<const TextMetrics> metrics) {
  auto& d = defaults();
  std::lock_guard lock(d.mutex);
  auto previous = std::move(d.metrics);
  d.metrics = std::move(metrics);
  return previous;
}

}  // namespace wombat::ui
