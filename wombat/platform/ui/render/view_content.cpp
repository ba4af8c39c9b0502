/*
 * Paints what a view shows inside its bounds, choosing the drawing by the view's runtime type.
 * Labels and text views are translated into text blocks and passed to drawText, image views work
 * out a target rectangle and pass it to drawImage, and blur views get a flat fill. The context
 * must already be transformed to the view's coordinates, because bounds are used as they stand,
 * including their origin.
 */
#include "wombat/platform/ui/render/view_content.h"

#include <algorithm>
#include <string>
#include <typeinfo>

#include "wombat/platform/ui/blur_view.h"
#include "wombat/platform/ui/image_view.h"
#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/render/cairo_surface.h"
#include "wombat/platform/ui/render/frame_cache.h"
#include "wombat/platform/ui/render/text_drawing.h"
#include "wombat/platform/ui/text_view.h"
#include "wombat/platform/ui/view.h"

namespace wombat::ui {
namespace {

// These codes must match the switch in makeBlockLayout. Alignments not listed fall back to 0.
int pangoAlignment(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::center:
      return 1;
    case TextAlignment::right:
      return 2;
    case TextAlignment::justified:
      return 3;
    default:
      return 0;
  }
}

// Where a label's text goes: measured once per text, font, size and metrics for plain labels, as
// measuring lays the text out as drawing does. Subclasses may place their text themselves.
Rect labelTextRect(const Label& label, const std::string& text) {
  const Rect bounds = label.bounds();
  // The exact type is compared, since a dynamic_cast would also accept subclasses, whose placement
  // may depend on things the key does not hold.
  if (typeid(label) != typeid(Label)) return label.textRect(bounds, label.numberOfLines());
  static FrameCache<Rect> cache(512);
  std::string key = text;
  key += '\0';
  key += label.font().family;
  key += '\0';
  // The current metrics belong to the key so that a rectangle measured by one metrics object is
  // not returned for another.
  appendKeyBytes(key, TextMetrics::current().get());
  appendKeyBytes(key, label.font().pointSize);
  appendKeyBytes(key, static_cast<int>(label.font().weight));
  appendKeyBytes(key, label.font().italic);
  appendKeyBytes(key, bounds.width);
  appendKeyBytes(key, bounds.height);
  appendKeyBytes(key, label.numberOfLines());
  // Where the text sits in the bounds depends on their origin; the cache keeps it at zero.
  if (const Rect* kept = cache.find(key)) return kept->offsetBy(bounds.x, bounds.y);
  const Rect rect = label.textRect(bounds, label.numberOfLines());
  // Bounds at (10, 20) with text at (10, 25) are stored as (0, 5); the same label at (0, 100) then
  // gets (0, 105).
  cache.keep(key, rect.offsetBy(-bounds.x, -bounds.y));
  return rect;
}

// Attributed text wins over plain text; with neither, the block stays empty and nothing is drawn.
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
  // A disabled label keeps its colour but fades: an alpha of 0.8 becomes 0.36.
  block.color = label.isEnabled() ? label.textColor() : label.textColor().withAlpha(label.textColor().a * 0.45);
  block.alignment = pangoAlignment(label.textAlignment());
  const Rect rect = labelTextRect(label, label.text().value_or(std::string()));
  // Only the rectangle's width limits the layout. Its height is not passed on, so the container
  // keeps its default height and the line cap does the vertical limiting.
  block.container.width = rect.width;
  block.container.maximumNumberOfLines = label.numberOfLines();
  block.container.lineBreakMode = label.lineBreakMode();
  drawText(cr, block, rect.origin());
}

// Where an image of `size` goes in `bounds` under `mode`.
Rect imageRect(ContentMode mode, Size size, const Rect& bounds) {
  const auto placed = [&](double width, double height, double x, double y) { return Rect{x, y, width, height}; };
  // For an image larger than the bounds these origins fall before the bounds' edge, so it
  // overhangs equally on both sides.
  const double midX = bounds.x + (bounds.width - size.width) / 2;
  const double midY = bounds.y + (bounds.height - size.height) / 2;
  switch (mode) {
    case ContentMode::scaleAspectFit:
    case ContentMode::scaleAspectFill: {
      // An empty size would divide by zero below.
      if (size.width <= 0 || size.height <= 0) return bounds;
      const double sx = bounds.width / size.width;
      const double sy = bounds.height / size.height;
      // A 200 by 100 image in 100 by 100 bounds has ratios 0.5 and 1. Fit takes 0.5, giving 100 by
      // 50 placed 25 down; fill takes 1, giving 200 by 100 that starts 50 left of the bounds.
      // drawImage clips to this rectangle, not to the bounds, so the overhang is not cut here.
      const double scale = mode == ContentMode::scaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      const double width = size.width * scale;
      const double height = size.height * scale;
      return placed(width, height, bounds.x + (bounds.width - width) / 2, bounds.y + (bounds.height - height) / 2);
    }
    case ContentMode::center:
      return placed(size.width, size.height, midX, midY);
    case ContentMode::top:
      return placed(size.width, size.height, midX, bounds.y);
    case ContentMode::bottom:
      return placed(size.width, size.height, midX, bounds.maxY() - size.height);
    case ContentMode::left:
      return placed(size.width, size.height, bounds.x, midY);
    case ContentMode::right:
      return placed(size.width, size.height, bounds.maxX() - size.width, midY);
    case ContentMode::scaleToFill:
    case ContentMode::redraw:
      return bounds;
  }
  // Reached only by a value outside the listed modes, which is stretched like scaleToFill.
  return bounds;
}

void drawImageView(cairo_t* cr, const ImageView& view) {
  const auto& image = view.displayedImage();
  if (!image) return;
  // Without a tint drawImage paints the bitmap's own colours, so one is passed only for template
  // drawing.
  const std::optional<Color> tint = view.drawsAsTemplate() ? std::optional<Color>(view.tintColor()) : std::nullopt;
  drawImage(cr, *image, imageRect(view.contentMode(), image->size, view.bounds()), tint);
}

void drawTextView(cairo_t* cr, const TextView& view) {
  if (view.text().empty()) return;
  const EdgeInsets inset = view.textContainerInset();
  TextBlock block;
  block.font = view.font().value_or(Font::systemFont(12));
  block.color = view.textColor().value_or(Color::black());
  block.alignment = pangoAlignment(view.textAlignment());
  // Insets wider than the view would give a negative width: 100 - 60 - 60 is held at 0.
  block.container.width = std::max(0.0, view.bounds().width - inset.left - inset.right);
  block.container.lineFragmentPadding = view.lineFragmentPadding();
  // The text lies in the content's coordinates, which the bounds' origin (the offset) scrolls;
  // only the blocks in view are laid out and drawn.
  for (const auto& placed : view.textBlocksIn(view.bounds())) {
    // One block serves every piece: font, colour and width are shared, and only the text is
    // replaced.
    block.text.assign(view.text(), placed.start, placed.length);
    drawText(cr, block, Point{inset.left, placed.y});
  }
}

// Without a fill colour nothing is painted. The rectangle starts at the bounds' origin, so it
// still covers the view when scrolled.
void fillBlur(cairo_t* cr, const BlurView& view) {
  const auto fill = view.fillColor();
  if (!fill) return;
  const Rect b = view.bounds();
  cairo_rectangle(cr, b.x, b.y, b.width, b.height);
  cairo_set_source_rgba(cr, fill->r, fill->g, fill->b, fill->a);
  cairo_fill(cr);
}

}  // namespace

void drawImage(cairo_t* cr, const Image& image, const Rect& rect, std::optional<Color> tint) {
  // The bitmap's dimensions are divisors in the scale below, so zero must be turned away here.
  if (!image.bitmap || image.bitmap->width <= 0 || image.bitmap->height <= 0 || rect.isEmpty()) return;
  CairoSurfacePtr uncached;
  cairo_surface_t* surface = cachedSurface(image.bitmap);
  if (!surface) {
    // The fallback surface is owned by `uncached`, declared outside this branch so that it
    // outlives the painting.
    uncached = surfaceFromBitmap(*image.bitmap);
    surface = uncached.get();
  }
  cairo_save(cr);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  // The clip is set before the scale, while the rectangle is still in the caller's coordinates.
  cairo_clip(cr);
  cairo_translate(cr, rect.x, rect.y);
  // From here one unit is one bitmap pixel: a 100-pixel-wide bitmap in a rectangle 50 wide is
  // scaled by 0.5.
  cairo_scale(cr, rect.width / image.bitmap->width, rect.height / image.bitmap->height);
  if (tint) {
    cairo_set_source_rgba(cr, tint->r, tint->g, tint->b, tint->a);
    cairo_mask_surface(cr, surface, 0, 0);
  } else {
    cairo_set_source_surface(cr, surface, 0, 0);
    // The filter belongs to the source pattern, so it must follow the call that installs that
    // pattern.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  }
  cairo_restore(cr);
}

// The casts also match subclasses, so a class derived from Label draws as a label. The first match
// wins.
void drawViewContent(cairo_t* cr, const View& view) {
  if (const auto* label = dynamic_cast<const Label*>(&view)) {
    drawLabel(cr, *label);
  } else if (const auto* imageView = dynamic_cast<const ImageView*>(&view)) {
    drawImageView(cr, *imageView);
  } else if (const auto* textView = dynamic_cast<const TextView*>(&view)) {
    drawTextView(cr, *textView);
  } else if (const auto* blur = dynamic_cast<const BlurView*>(&view)) {
    fillBlur(cr, *blur);
  }
}

}  // namespace wombat::ui
