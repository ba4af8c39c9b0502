#pragma once

#include <string>

namespace wombat::ui {

/// The stroke weight of a font, as the system font offers it.
enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

/// A font by family, size in points and weight; the empty family is the system font.
struct Font {
  std::string family;
  double pointSize = 17;
  FontWeight weight = FontWeight::regular;
  bool italic = false;
  friend bool operator==(const Font&, const Font&) = default;

  static Font systemFont(double size, FontWeight weight = FontWeight::regular) { return {"", size, weight, false}; }
  static Font boldSystemFont(double size) { return systemFont(size, FontWeight::bold); }
  Font withSize(double size) const {
    Font f = *this;
    f.pointSize = size;
    return f;
  }
};

}  // namespace wombat::ui
