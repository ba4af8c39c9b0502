// Draws the library bundle's images with Cairo at 1x, 2x and 3x into a folder:
//   bundle_images <output folder>
// The glyphs are simple geometric shapes and letter marks of our own, so the bundle carries no
// outside artwork. Run it again after changing a drawing and commit the PNG files it writes.

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  double r, g, b;
};

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{1, 1, 1};

// One image of the bundle: its name, its size in points and how to draw it in points.
struct Glyph {
  std::string name;
  double width;
  double height;
  std::function<void(cairo_t*)> draw;
};

void setColor(cairo_t* cr, Rgb color, double alpha = 1) { cairo_set_source_rgba(cr, color.r, color.g, color.b, alpha); }

void strokeLines(cairo_t* cr, const std::vector<std::vector<double>>& lines, double width, Rgb color) {
  setColor(cr, color);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const auto& line : lines) {
    cairo_move_to(cr, line[0], line[1]);
    for (size_t i = 2; i + 1 < line.size(); i += 2) cairo_line_to(cr, line[i], line[i + 1]);
    cairo_stroke(cr);
  }
}

void disc(cairo_t* cr, double cx, double cy, double radius, Rgb color, double alpha = 1) {
  setColor(cr, color, alpha);
  cairo_arc(cr, cx, cy, radius, 0, 2 * kPi);
  cairo_fill(cr);
}

// A text centred on (cx, cy) in DejaVu Sans Bold.
void centredText(cairo_t* cr, const std::string& text, double cx, double cy, double size, Rgb color) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  setColor(cr, color);
  cairo_move_to(cr, cx - extents.width / 2 - extents.x_bearing, cy - extents.height / 2 - extents.y_bearing);
  cairo_show_text(cr, text.c_str());
}

// A speech bubble with a tail at the lower left, in a box of `size` at (x, y).
void chatBubble(cairo_t* cr, double x, double y, double size, Rgb color) {
  const double h = size * 0.78, r = size * 0.22;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + size - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + size - r, y + h - r, r, 0, kPi / 2);
  cairo_line_to(cr, x + size * 0.42, y + h);
  cairo_line_to(cr, x + size * 0.14, y + size);
  cairo_line_to(cr, x + size * 0.2, y + h);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
  cairo_close_path(cr);
  setColor(cr, color);
  cairo_fill(cr);
}

void pencil(cairo_t* cr, double cx, double cy, double length, Rgb color) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, -kPi / 4);
  const double w = length * 0.22, half = length / 2;
  setColor(cr, color);
  cairo_rectangle(cr, -half + w * 0.9, -w / 2, length - w * 1.6, w);
  cairo_fill(cr);
  cairo_move_to(cr, -half, 0);
  cairo_line_to(cr, -half + w * 0.75, -w / 2);
  cairo_line_to(cr, -half + w * 0.75, w / 2);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_restore(cr);
}

// A round letter mark for a messenger: the letters in white on a transparent ground, so the
// item's own coloured disc shows behind them.
Glyph letterMark(const std::string& name, const std::string& letters) {
  return {name, 24, 24,
          [letters](cairo_t* cr) { centredText(cr, letters, 12, 12, letters.size() > 1 ? 10 : 15, kWhite); }};
}

std::vector<Glyph> glyphs() {
  const Rgb brandWombat{0.20, 0.47, 0.96};
  const Rgb brandVantor{0.40, 0.33, 0.80};
  return {
      {"times-small", 24, 24,
       [](cairo_t* cr) {
         strokeLines(cr, {{6, 6, 18, 18}, {18, 6, 6, 18}}, 2, kBlack);
       }},
      {"menu", 24, 24,
       [](cairo_t* cr) {
         strokeLines(cr, {{4, 6, 20, 6}, {4, 12, 20, 12}, {4, 18, 20, 18}}, 2, kBlack);
       }},
      {"close_buuble_button", 36, 36,
       [](cairo_t* cr) {
         disc(cr, 18, 18, 13, {0.45, 0.45, 0.45}, 0.9);
         strokeLines(cr, {{13, 13, 23, 23}, {23, 13, 13, 23}}, 2, kWhite);
       }},
      {"paperplane", 24, 24,
       [](cairo_t* cr) {
         setColor(cr, kBlack);
         cairo_move_to(cr, 3, 11);
         cairo_line_to(cr, 21, 3);
         cairo_line_to(cr, 14, 21);
         cairo_line_to(cr, 11, 13);
         cairo_close_path(cr);
         cairo_fill(cr);
       }},
      {"question-circle-sm", 18, 18,
       [](cairo_t* cr) {
         setColor(cr, kBlack);
         cairo_set_line_width(cr, 1.5);
         cairo_arc(cr, 9, 9, 7.5, 0, 2 * kPi);
         cairo_stroke(cr);
         centredText(cr, "?", 9, 9, 11, kBlack);
       }},
      {"logo_v", 56, 14, [](cairo_t* cr) { centredText(cr, "vantor", 28, 7, 12, kWhite); }},
      {"logo_wb", 64, 14, [](cairo_t* cr) { centredText(cr, "wombat", 32, 7, 12, kWhite); }},
      {"back", 24, 24,
       [](cairo_t* cr) {
         strokeLines(cr, {{15, 5, 8, 12, 15, 19}}, 2.2, kBlack);
       }},
      {"widget-pencil-icon", 56, 56,
       [=](cairo_t* cr) {
         disc(cr, 28, 28, 28, brandWombat);
         pencil(cr, 28, 28, 26, kWhite);
       }},
      {"widget-chat-icon-wb", 56, 56,
       [=](cairo_t* cr) {
         disc(cr, 28, 28, 28, brandWombat);
         chatBubble(cr, 16, 17, 24, kWhite);
       }},
      {"widget-chat-icon-vantor", 56, 56,
       [=](cairo_t* cr) {
         disc(cr, 28, 28, 28, brandVantor);
         chatBubble(cr, 16, 17, 24, kWhite);
       }},
      letterMark("VK", "VK"),
      letterMark("Viber", "Vi"),
      letterMark("Facebook", "f"),
      letterMark("Telegram", "T"),
  };
}

bool writeImage(const Glyph& glyph, int scale, const std::string& folder) {
  const int width = static_cast<int>(std::lround(glyph.width * scale));
  const int height = static_cast<int>(std::lround(glyph.height * scale));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  glyph.draw(cr);
  cairo_destroy(cr);
  const std::string suffix = scale == 1 ? "" : "@" + std::to_string(scale) + "x";
  const std::string path = folder + "/" + glyph.name + suffix + ".png";
  const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!written) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return written;
}

}  // namespace

// Fontconfig keeps its caches until the process ends; in sanitizer builds they would be reported
// as leaks of this short-lived tool.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  bool ok = true;
  for (const auto& glyph : glyphs()) {
    for (int scale : {1, 2, 3}) ok = writeImage(glyph, scale, argv[1]) && ok;
  }
  return ok ? 0 : 1;
}
