#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "wombat/platform/ui/font.h"
#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {

/// How a line that does not fit is broken or shortened.
enum class LineBreakMode {
  byWordWrapping,
  byCharWrapping,
  byClipping,
  byTruncatingHead,
  byTruncatingTail,
  byTruncatingMiddle
};

/// One laid-out line of a text: the line's full rectangle, the part its glyphs use, and the byte
/// range of the UTF-8 text it shows.
struct LineFragment {
  Rect rect;
  Rect usedRect;
  std::size_t start = 0;
  std::size_t length = 0;
  friend bool operator==(const LineFragment&, const LineFragment&) = default;
};

/// Where text is laid out: a width (unbounded by default), a line cap (0: none), the break mode and
/// the padding at both ends of each line.
struct TextContainer {
  double width = std::numeric_limits<double>::max();
  double height = std::numeric_limits<double>::max();
  int maximumNumberOfLines = 0;
  LineBreakMode lineBreakMode = LineBreakMode::byWordWrapping;
  double lineFragmentPadding = 0;
};

/// Measures text. The process default (Pango on real fonts, the same engine that draws the text)
/// answers for every label and text view; tests install deterministic metrics.
class TextMetrics {
 public:
  virtual ~TextMetrics() = default;

  /// The height of one line of `font`.
  virtual double lineHeight(const Font& font) const = 0;
  /// Lays `text` out in `container` and returns its lines, top to bottom from y = 0.
  virtual std::vector<LineFragment> lineFragments(const std::string& text, const Font& font,
                                                  const TextContainer& container) const = 0;
  /// The rectangle the text takes when laid out in `width` (unbounded height): the widest used line
  /// and the sum of the line heights; an empty text has no size.
  virtual Rect boundingRect(const std::string& text, const Font& font, double width) const;

  /// The process default: the one set with `setDefault`, else Pango's metrics.
  static std::shared_ptr<const TextMetrics> current();
  /// Replaces the process default; returns the previous one. Null restores Pango's metrics.
  static std::shared_ptr<const TextMetrics> setDefault(std::shared_ptr<const TextMetrics> metrics);
};

/// Installs `metrics` as the process default for the life of a scope (tests).
class ScopedTextMetrics {
 public:
  explicit ScopedTextMetrics(std::shared_ptr<const TextMetrics> metrics)
      : previous_(TextMetrics::setDefault(std::move(metrics))) {}
  ~ScopedTextMetrics() { TextMetrics::setDefault(previous_); }
  ScopedTextMetrics(const ScopedTextMetrics&) = delete;
  ScopedTextMetrics& operator=(const ScopedTextMetrics&) = delete;

 private:
  std::shared_ptr<const TextMetrics> previous_;
};

}  // namespace wombat::ui
