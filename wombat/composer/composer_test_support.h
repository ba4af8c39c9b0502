#pragma once

#include <memory>

#include "wombat/platform/ui/fixed_text_metrics.h"

namespace wombat::composertest {

/// Fixed text metrics with the composer's line height: 15-pt text on lines 17.9 high.
inline std::shared_ptr<ui::FixedTextMetrics> composerMetrics() {
  auto metrics = std::make_shared<ui::FixedTextMetrics>(0.5, 1.2);
  metrics->setLineHeight(15, 17.9);
  return metrics;
}

}  // namespace wombat::composertest
