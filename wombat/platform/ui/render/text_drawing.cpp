/*
 * Builds a Pango layout for a block of text and paints it through Cairo. A block without
 * attributed runs borrows its layout from a cache that all calls share; one with runs gets a fresh
 * layout that lives for a single draw. The block's colour and origin never enter the layout: they
 * are set on the context when painting, so the same text in another colour or place reuses the
 * cached layout.
 */
#include "wombat/platform/ui/render/text_drawing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "wombat/platform/ui/render/frame_cache.h"
#include "wombat/platform/ui/render/pango_text.h"

namespace wombat::ui {
namespace {

guint16 channel(double value) { return static_cast<guint16>(std::clamp(value, 0.0, 1.0) * 65535 + 0.5); }

// Pango indexes are byte offsets, so start and length must count bytes. Both ends are cut to the
// text: start 8 and length 5 in 10 bytes cover 8 to 10. The list takes ownership of the attribute.
void insertRange(PangoAttrList* list, PangoAttribute* attribute, std::size_t start, std::size_t length,
                 std::size_t textLength) {
  attribute->start_index = static_cast<guint>(std::min(start, textLength));
  attribute->end_index = static_cast<guint>(std::min(start + length, textLength));
  pango_attr_list_insert(list, attribute);
}

// The runs' own fonts, colours and underlines; what a run leaves out stays the block's.
PangoAttrList* runAttributes(const AttributedString& attributed, std::size_t textLength) {
  PangoAttrList* list = pango_attr_list_new();
  for (const auto& run : attributed.runs) {
    const auto& a = run.attributes;
    if (a.font) {
      // The empty layout exists only to turn the font into a Pango description. The layout owns
      // that description, so it must live until the attribute has copied it.
      auto layout = makeLayout("", *a.font, {});
      const PangoFontDescription* description = pango_layout_get_font_description(layout.get());
      if (description) insertRange(list, pango_attr_font_desc_new(description), run.start, run.length, textLength);
    }
    if (a.foregroundColor) {
      const Color& c = *a.foregroundColor;
      insertRange(list, pango_attr_foreground_new(channel(c.r), channel(c.g), channel(c.b)), run.start, run.length,
                  textLength);
      // Pango's renderer reads a foreground alpha of 0 as unset, so a fully clear run would become
      // visible; 1 of 65535 stays invisible.
      insertRange(list, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(c.a))), run.start, run.length,
                  textLength);
    }
    if (a.backgroundColor) {
      const Color& c = *a.backgroundColor;
      insertRange(list, pango_attr_background_new(channel(c.r), channel(c.g), channel(c.b)), run.start, run.length,
                  textLength);
    }
    if (a.underline || a.link) {
      insertRange(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), run.start, run.length, textLength);
    }
  }
  return list;
}

// Everything a plain block's layout depends on.
std::string layoutKey(const TextBlock& block) {
  // Any new field that affects makeBlockLayout must be added here, or a stale layout is returned.
  // The colour is absent because the layout does not hold it.
  std::string key;
  key.reserve(block.text.size() + block.font.family.size() + 64);
  key += block.text;
  key += '\0';
  key += block.font.family;
  key += '\0';
  appendKeyBytes(key, block.font.pointSize);
  appendKeyBytes(key, static_cast<int>(block.font.weight));
  appendKeyBytes(key, block.font.italic);
  appendKeyBytes(key, block.alignment);
  appendKeyBytes(key, block.container.width);
  appendKeyBytes(key, block.container.height);
  appendKeyBytes(key, block.container.maximumNumberOfLines);
  appendKeyBytes(key, static_cast<int>(block.container.lineBreakMode));
  appendKeyBytes(key, block.container.lineFragmentPadding);
  return key;
}

PangoLayoutPtr makeBlockLayout(const TextBlock& block) {
  auto layout = makeLayout(block.text, block.font, block.container);
  switch (block.alignment) {
    case 1:
      pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
      break;
    case 2:
      pango_layout_set_alignment(layout.get(), PANGO_ALIGN_RIGHT);
      break;
    case 3:
      pango_layout_set_justify(layout.get(), TRUE);
      break;
    default:
      break;
  }
  // Run offsets index the attributed string, so they are applied only when it equals the text
  // being laid out.
  if (block.attributed && block.attributed->string == block.text) {
    PangoAttrList* list = runAttributes(*block.attributed, block.text.size());
    pango_layout_set_attributes(layout.get(), list);
    // The layout holds its own reference to the list, so the one from runAttributes is dropped
    // here.
    pango_attr_list_unref(list);
  }
  return layout;
}

// Plain blocks' layouts, so a screen drawn again is not shaped again (styled runs are laid out
// each time: they are rare and their key would be long).
PangoLayout* blockLayout(const TextBlock& block, PangoLayoutPtr& uncached) {
  // The returned pointer is borrowed from `uncached` or from the cache, so the caller keeps
  // `uncached` alive while drawing.
  if (block.attributed) {
    uncached = makeBlockLayout(block);
    return uncached.get();
  }
  static FrameCache<PangoLayoutPtr> cache(512);
  const std::string key = layoutKey(block);
  if (PangoLayoutPtr* kept = cache.find(key)) return kept->get();
  return cache.keep(key, makeBlockLayout(block)).get();
}

}  // namespace

void drawText(cairo_t* cr, const TextBlock& block, Point origin) {
  if (block.text.empty()) return;
  PangoLayoutPtr uncached;
  PangoLayout* layout = blockLayout(block, uncached);
  cairo_save(cr);
  // Lines past the line cap or the container's height are not drawn, as they are not measured.
  double height = block.container.height;
  if (block.container.maximumNumberOfLines > 0 &&
      pango_layout_get_line_count(layout) > block.container.maximumNumberOfLines) {
    // The iterator starts on the first line, so a cap of 3 advances twice. That line's bottom, in
    // Pango units, becomes the height: 46080 / 1024 = 45.
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    for (int i = 1; i < block.container.maximumNumberOfLines; ++i) pango_layout_iter_next_line(iter);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    pango_layout_iter_free(iter);
    height = std::min(height, static_cast<double>(logical.y + logical.height) / PANGO_SCALE);
  }
  // Heights from 1e12 up count as unlimited. The clip is wide enough to cut only vertically, and a
  // negative height becomes an empty clip that hides everything.
  if (height < 1e12) {
    cairo_rectangle(cr, origin.x - 1e6, origin.y, 2e6, std::max(height, 0.0));
    cairo_clip(cr);
  }
  cairo_set_source_rgba(cr, block.color.r, block.color.g, block.color.b, block.color.a);
  cairo_move_to(cr, origin.x + block.container.lineFragmentPadding, origin.y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

}  // namespace wombat::ui
