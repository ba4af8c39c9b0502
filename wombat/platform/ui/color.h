#pragma once

#include <cstdint>

namespace wombat::ui {

/// An RGBA colour (red, green, blue, alpha) with components from 0 to 1, as views and layers store it.
struct Color {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 1;
  friend bool operator==(const Color&, const Color&) = default;

  /// A colour from 0-255 components and an alpha from 0 to 1.
  static Color rgb255(int red, int green, int blue, double alpha = 1) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha};
  }
  /// A grey of the given white level.
  static Color white(double level, double alpha = 1) { return {level, level, level, alpha}; }

  Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
  /// Each component rounded to 0-255, for comparisons and pixels.
  std::uint8_t red8() const { return to8(r); }
  std::uint8_t green8() const { return to8(g); }
  std::uint8_t blue8() const { return to8(b); }
  std::uint8_t alpha8() const { return to8(a); }

  // The platform's named colours that the screens use.
  static Color black() { return {0, 0, 0, 1}; }
  static Color white() { return {1, 1, 1, 1}; }
  static Color clear() { return {0, 0, 0, 0}; }
  static Color red() { return {1, 0, 0, 1}; }
  static Color green() { return {0, 1, 0, 1}; }
  static Color blue() { return {0, 0, 1, 1}; }
  static Color gray() { return white(0.5); }
  static Color lightGray() { return white(2.0 / 3.0); }
  static Color darkGray() { return white(1.0 / 3.0); }
  /// The default tint of views that have no tint of their own.
  static Color systemBlue() { return rgb255(0, 122, 255); }
  /// The background of grouped tables, also used behind the message composer.
  static Color groupTableViewBackground() { return rgb255(242, 242, 247); }

 private:
  static std::uint8_t to8(double v) {
    if (v <= 0) return 0;
    if (v >= 1) return 255;
    return static_cast<std::uint8_t>(v * 255 + 0.5);
  }
};

}  // namespace wombat::ui
