#pragma once

#include <map>

#include "wombat/platform/ui/text_metrics.h"

namespace wombat::ui {

/// Deterministic metrics for tests: every character (code point) is `advance × size` wide and a line
/// is `lineHeightFactor × size` high unless a line height is given for that size. Lines break at spaces
/// (a word longer than the line is broken by characters) and at '\n'.
class FixedTextMetrics : public TextMetrics {
 public:
  explicit FixedTextMetrics(double advance = 0.5, double lineHeightFactor = 1.2)
      : advance_(advance), lineHeightFactor_(lineHeightFactor) {}

  /// Fixes the line height of fonts of `pointSize` (for instance 17.9 for 15 pt).
  void setLineHeight(double pointSize, double height) { lineHeights_[pointSize] = height; }

  double lineHeight(const Font& font) const override;
  std::vector<LineFragment> lineFragments(const std::string& text, const Font& font,
                                          const TextContainer& container) const override;
  /// The width of `text` on one line.
  double textWidth(const std::string& text, const Font& font) const;

 private:
  double advance_;
  double lineHeightFactor_;
  std::map<double, double> lineHeights_;
};

}  // namespace wombat::ui
