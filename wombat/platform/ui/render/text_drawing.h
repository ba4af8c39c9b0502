#pragma once

#include <cairo.h>

#include <optional>
#include <string>

#include "wombat/platform/ui/attributed_string.h"
#include "wombat/platform/ui/color.h"
#include "wombat/platform/ui/font.h"
#include "wombat/platform/ui/geometry.h"
#include "wombat/platform/ui/text_metrics.h"

namespace wombat::ui {

/// Where and how a block of text is drawn.
struct TextBlock {
  std::string text;
  /// Runs of fonts, colours and underlines over `text`; absent draws it all in `font` and `color`.
  std::optional<AttributedString> attributed;
  Font font;
  Color color;
  /// 0 left, 1 centre, 2 right, 3 justified.
  int alignment = 0;
  TextContainer container;
};

/// Lays the text out with Pango as the text metrics do and draws it with its top-left corner at
/// `origin` (the line-fragment padding is added inside).
void drawText(cairo_t* cr, const TextBlock& block, Point origin);

}  // namespace wombat::ui
