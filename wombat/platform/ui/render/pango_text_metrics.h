#pragma once

#include <memory>

#include "wombat/platform/ui/text_metrics.h"

namespace wombat::ui {

/// Text metrics measured with Pango on real fonts (the system font is DejaVu Sans); the process
/// default once `installPangoTextMetrics` has run. For the main thread.
class PangoTextMetrics : public TextMetrics {
 public:
  double lineHeight(const Font& font) const override;
  std::vector<LineFragment> lineFragments(const std::string& text, const Font& font,
                                          const TextContainer& container) const override;
};

/// Makes Pango the process default text metrics (once; later calls do nothing) and returns it.
std::shared_ptr<const TextMetrics> installPangoTextMetrics();

}  // namespace wombat::ui
