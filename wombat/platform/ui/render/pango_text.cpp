/*
 * Turns a text, a font and a container into a Pango layout ready to be measured or drawn. Every
 * layout comes from one shared context, so all text gets the same font options. The container's
 * width, line break mode and line limit are translated into Pango's width, wrapping, ellipsis and
 * height settings, whose meanings depend on one another.
 */
#include "wombat/platform/ui/render/pango_text.h"

#include <cmath>

namespace wombat::ui {
namespace {

PangoContext* sharedContext() {
  // Lives for the process: layouts handed out keep a reference to it anyway.
  static PangoContext* context = [] {
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* made = pango_font_map_create_context(map);
    // The context holds its own reference to the map.
    g_object_unref(map);
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted metrics and unrounded glyph positions let text keep fractional advances instead of
    // snapping to whole pixels.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(made, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(made, FALSE);
    return made;
  }();
  return context;
}

PangoWeight pangoWeight(FontWeight weight) {
  switch (weight) {
    case FontWeight::ultraLight:
      return PANGO_WEIGHT_ULTRALIGHT;
    case FontWeight::thin:
      return PANGO_WEIGHT_THIN;
    case FontWeight::light:
      return PANGO_WEIGHT_LIGHT;
    case FontWeight::regular:
      return PANGO_WEIGHT_NORMAL;
    case FontWeight::medium:
      return PANGO_WEIGHT_MEDIUM;
    case FontWeight::semibold:
      return PANGO_WEIGHT_SEMIBOLD;
    case FontWeight::bold:
      return PANGO_WEIGHT_BOLD;
    case FontWeight::heavy:
      return PANGO_WEIGHT_HEAVY;
    case FontWeight::black:
      return PANGO_WEIGHT_ULTRAHEAVY;
  }
  // Reached only by a value outside the enumeration.
  return PANGO_WEIGHT_NORMAL;
}

// Pango measures in 1/1024 units, so 12.5 becomes 12800.
int pangoUnits(double points) { return static_cast<int>(std::lround(points * PANGO_SCALE)); }

}  // namespace

PangoLayoutPtr makeLayout(const std::string& text, const Font& font, const TextContainer& container) {
  PangoLayoutPtr layout(pango_layout_new(sharedContext()));
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, font.family.empty() ? kSystemFontFamily : font.family.c_str());
  // An absolute size is in device units and is not scaled by the font map's resolution. Negative
  // sizes count as 0.
  pango_font_description_set_absolute_size(description, std::max(font.pointSize, 0.0) * PANGO_SCALE);
  pango_font_description_set_weight(description, pangoWeight(font.weight));
  pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout.get(), description);
  // The layout keeps its own copy, so the description can be freed.
  pango_font_description_free(description);

  // Pango wants valid UTF-8; a damaged text is shown with its bad bytes replaced.
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  pango_layout_set_text(layout.get(), valid, -1);
  g_free(valid);

  // Padding is taken from both sides: a width of 100 with padding 5 leaves 90.
  const double width = container.width - 2 * container.lineFragmentPadding;
  // For a width of 1e12 or more, or one used up by the padding, no width is set and lines break
  // only at the text's own breaks.
  const bool bounded = container.width < 1e12 && width > 0;
  if (bounded) pango_layout_set_width(layout.get(), pangoUnits(width));
  const bool wraps = container.lineBreakMode != LineBreakMode::byClipping || container.maximumNumberOfLines != 1;
  // The word mode falls back to breaking inside a word that is too long for a line.
  pango_layout_set_wrap(
      layout.get(), container.lineBreakMode == LineBreakMode::byCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
  // A single clipped line must not wrap, so the width set above is taken back to -1, which means
  // none.
  if (!wraps && bounded) pango_layout_set_width(layout.get(), -1);
  if (bounded && container.maximumNumberOfLines > 0) {
    PangoEllipsizeMode mode = PANGO_ELLIPSIZE_NONE;
    switch (container.lineBreakMode) {
      case LineBreakMode::byTruncatingHead:
        mode = PANGO_ELLIPSIZE_START;
        break;
      case LineBreakMode::byTruncatingMiddle:
        mode = PANGO_ELLIPSIZE_MIDDLE;
        break;
      case LineBreakMode::byTruncatingTail:
        mode = PANGO_ELLIPSIZE_END;
        break;
      default:
        break;
    }
    if (mode != PANGO_ELLIPSIZE_NONE) {
      pango_layout_set_ellipsize(layout.get(), mode);
      // A negative height counts lines per paragraph: -2 allows two, with the ellipsis in the
      // last. Pango applies it only with an ellipsis mode, so the wrapping and clipping modes
      // leave the layout without a line limit.
      pango_layout_set_height(layout.get(), -container.maximumNumberOfLines);
    }
  }
  return layout;
}

}  // namespace wombat::ui
