// The reference for render_bench: the same message screen drawn the way a plain C program would,
// straight Cairo and Pango calls with no view tree. Everything it can set up once (the surface, the
// Pango context, the fonts, the avatar picture) is set up once; every frame lays out and draws all
// the text again, as our renderer does. Its shadows are three translucent rounded rectangles, the
// cheap stand-in such a program would use instead of a blur.
#pragma once

#include <cairo.h>
#include <math.h>
#include <pango/pangocairo.h>
#include <stdio.h>

namespace reference {

typedef struct {
  cairo_surface_t* surface;
  cairo_t* cr;
  PangoContext* pango;
  PangoFontDescription* title;
  PangoFontDescription* bold;
  PangoFontDescription* body;
  cairo_surface_t* avatar;
  double scale;
} Screen;

static void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

static PangoFontDescription* font(const char* family, double size, PangoWeight weight) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, family);
  pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
  pango_font_description_set_weight(d, weight);
  return d;
}

static Screen* screenOpen(double scale) {
  Screen* s = new Screen();
  s->scale = scale;
  s->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, (int)ceil(375 * scale), (int)ceil(812 * scale));
  s->cr = cairo_create(s->surface);
  PangoFontMap* map = pango_cairo_font_map_new();
  s->pango = pango_font_map_create_context(map);
  g_object_unref(map);
  s->title = font("DejaVu Sans", 17, PANGO_WEIGHT_BOLD);
  s->bold = font("DejaVu Sans", 10, PANGO_WEIGHT_BOLD);
  s->body = font("DejaVu Sans", 11, PANGO_WEIGHT_NORMAL);
  s->avatar = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 72, 72);
  cairo_t* a = cairo_create(s->avatar);
  cairo_set_source_rgb(a, 240 / 255.0, 160 / 255.0, 60 / 255.0);
  cairo_paint(a);
  cairo_destroy(a);
  return s;
}

static void screenClose(Screen* s) {
  cairo_surface_destroy(s->avatar);
  pango_font_description_free(s->title);
  pango_font_description_free(s->bold);
  pango_font_description_free(s->body);
  g_object_unref(s->pango);
  cairo_destroy(s->cr);
  cairo_surface_destroy(s->surface);
  delete s;
}

static void text(Screen* s, const char* string, const PangoFontDescription* d, double x, double y, double width,
                 PangoAlignment alignment) {
  PangoLayout* layout = pango_layout_new(s->pango);
  pango_layout_set_font_description(layout, d);
  pango_layout_set_text(layout, string, -1);
  pango_layout_set_width(layout, (int)(width * PANGO_SCALE));
  pango_layout_set_alignment(layout, alignment);
  cairo_move_to(s->cr, x, y);
  pango_cairo_show_layout(s->cr, layout);
  g_object_unref(layout);
}

// One frame: the header, 24 rows (bubble and shadow, avatar, name, text, badge, five dots,
// separator) and the composer, as render_bench's view tree has them.
static void screenDraw(Screen* s) {
  cairo_t* cr = s->cr;
  cairo_identity_matrix(cr);
  cairo_scale(cr, s->scale, s->scale);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 33 / 255.0, 150 / 255.0, 243 / 255.0);
  cairo_rectangle(cr, 0, 0, 375, 52);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  text(s, "Conversations", s->title, 56, 14, 263, PANGO_ALIGN_LEFT);
  char buffer[32];
  for (int row = 0; row < 24; ++row) {
    const double top = 52 + row * 30;
    cairo_save(cr);
    cairo_translate(cr, 0, top);
    for (int ring = 3; ring >= 1; --ring) {
      roundedRect(cr, 52 - ring, 3 - ring, 300 + 2 * ring, 26 + 2 * ring, 12 + ring);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.2 / 3);
      cairo_fill(cr);
    }
    cairo_save(cr);
    roundedRect(cr, 8, 2, 26, 26, 13);
    cairo_clip(cr);
    cairo_translate(cr, 8, 2);
    cairo_scale(cr, 26.0 / 72, 26.0 / 72);
    cairo_set_source_surface(cr, s->avatar, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    roundedRect(cr, 52, 2, 300, 26, 12);
    cairo_set_source_rgb(cr, 242 / 255.0, 242 / 255.0, 247 / 255.0);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    snprintf(buffer, sizeof buffer, "Operator %d", row);
    text(s, buffer, s->bold, 60, 2, 120, PANGO_ALIGN_LEFT);
    text(s, "Hello! How can we help you today? Write to us any time.", s->body, 60, 14, 240, PANGO_ALIGN_LEFT);
    roundedRect(cr, 322, 7, 16, 16, 8);
    cairo_set_source_rgb(cr, 1, 59 / 255.0, 48 / 255.0);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    snprintf(buffer, sizeof buffer, "%d", row % 9 + 1);
    text(s, buffer, s->bold, 322, 9, 16, PANGO_ALIGN_CENTER);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    for (int dot = 0; dot < 5; ++dot) cairo_rectangle(cr, 302 + dot * 3, 22, 2, 2);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 2 / 3.0, 2 / 3.0, 2 / 3.0);
    cairo_rectangle(cr, 52, 29, 323, 1);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_rectangle(cr, 0, 772, 375, 40);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 2 / 3.0, 2 / 3.0, 2 / 3.0);
  cairo_set_line_width(cr, 0.5);
  cairo_rectangle(cr, 0.25, 772.25, 374.5, 39.5);
  cairo_stroke(cr);
  cairo_surface_flush(s->surface);
}

}  // namespace reference
