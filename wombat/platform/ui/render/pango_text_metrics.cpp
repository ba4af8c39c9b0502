/*
 * Measures text by laying it out with Pango through `makeLayout` and reading the logical extents
 * back, converted from Pango units to points. Ink extents are not asked for, so glyphs that
 * overhang do not change a result. Each measurement builds a layout of its own, released on
 * return. Installing creates one shared instance as the process default and hands out that same
 * instance afterwards.
 */
#include "wombat/platform/ui/render/pango_text_metrics.h"

#include <algorithm>

#include "wombat/platform/ui/render/pango_text.h"

namespace wombat::ui {
namespace {

double points(int pangoUnits) { return static_cast<double>(pangoUnits) / PANGO_SCALE; }

}  // namespace

double PangoTextMetrics::lineHeight(const Font& font) const {
  // Pango gives a layout of empty text one line with the font's logical height, so no sample glyph
  // is needed.
  auto layout = makeLayout("", font, {});
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  return points(logical.height);
}

std::vector<LineFragment> PangoTextMetrics::lineFragments(const std::string& text, const Font& font,
                                                          const TextContainer& container) const {
  std::vector<LineFragment> fragments;
  if (text.empty()) return fragments;
  auto layout = makeLayout(text, font, container);
  // A width of 1e12 or more counts as no limit; the line rectangle then shrinks to the text plus
  // both paddings: 40 used with padding 5 gives 50.
  const bool bounded = container.width < 1e12;
  PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    const double y = points(logical.y), height = points(logical.height);
    // Lines are kept whole or not at all; the tiny slack stops rounding from dropping a last line
    // that fits exactly. Leaving by break still reaches the call that frees the iterator.
    if (y + height > container.height + 1e-9) break;
    if (container.maximumNumberOfLines > 0 && static_cast<int>(fragments.size()) >= container.maximumNumberOfLines)
      break;
    LineFragment fragment;
    const double usedWidth = points(logical.width);
    const double padding = container.lineFragmentPadding;
    fragment.rect = {0, y, bounded ? container.width : usedWidth + 2 * padding, height};
    fragment.usedRect = {padding + std::max(0.0, points(logical.x)), y, usedWidth, height};
    // Offsets into Pango's copy of the text, which differs from the input only where the input
    // was no valid UTF-8.
    fragment.start = static_cast<std::size_t>(line->start_index);
    fragment.length = static_cast<std::size_t>(line->length);
    fragments.push_back(fragment);
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  return fragments;
}

std::shared_ptr<const TextMetrics> installPangoTextMetrics() {
  static const std::shared_ptr<const TextMetrics> metrics = [] {
    auto made = std::make_shared<const PangoTextMetrics>();
    TextMetrics::setDefault(made);
    return made;
  }();
  return metrics;
}

}  // namespace wombat::ui
