#include "wombat/platform/ui/render/view_content.h"

#include <algorithm>

#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/render/cairo_surface.h"
#include "wombat/platform/ui/render/text_drawing.h"
#include "wombat/platform/ui/view.h"

namespace wombat::ui {
namespace {

int pangoAlignment(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::center: return 1;
    case TextAlignment::right: return 2;
    case TextAlignment::justified: return 3;
    default: return 0;
  }
}

void drawLabel(cairo_t* cr, const Label& label) {
  TextBlock block;
  if (const auto& attributed = label.attributedText()) {
    block.text = attributed->string;
    // A single run is the plain text's own styling, which the label's font and colour set later
    // replace (as they do for every run on the platform); only mixed runs are drawn run by run.
    if (attributed->runs.size() > 1) block.attributed = attributed;
  } else if (label.text()) {
    block.text = *label.text();
  }
  if (block.text.empty()) return;
  block.font = label.font();
  block.color = label.isEnabled() ? label.textColor() : label.textColor().withAlpha(label.textColor().a * 0.45);
  block.alignment = pangoAlignment(label.textAlignment());
  const Rect rect = label.textRect(label.bounds(), label.numberOfLines());
  block.container.width = rect.width;
  block.container.maximumNumberOfLines = label.numberOfLines();
  block.container.lineBreakMode = label.lineBreakMode();
  drawText(cr, block, rect.origin());
}

}  // namespace

void drawImage(cairo_t* cr, const Image& image, const Rect& rect, std::optional<Color> tint) {
  if (!image.bitmap || image.bitmap->width <= 0 || image.bitmap->height <= 0 || rect.isEmpty()) return;
  auto surface = surfaceFromBitmap(*image.bitmap);
  cairo_save(cr);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  cairo_clip(cr);
  cairo_translate(cr, rect.x, rect.y);
  cairo_scale(cr, rect.width / image.bitmap->width, rect.height / image.bitmap->height);
  if (tint) {
    cairo_set_source_rgba(cr, tint->r, tint->g, tint->b, tint->a);
    cairo_mask_surface(cr, surface.get(), 0, 0);
  } else {
    cairo_set_source_surface(cr, surface.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  }
  cairo_restore(cr);
}

void drawViewContent(cairo_t* cr, const View& view) {
  if (const auto* label = dynamic_cast<const Label*>(&view)) drawLabel(cr, *label);
}

}  // namespace wombat::ui
