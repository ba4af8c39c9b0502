#pragma once

#include <memory>
#include <optional>
#include <string_view>

namespace wombat {

/// A colour with red, green, blue and alpha on a 0-1 scale; optionally dynamic, with a second
/// colour for a dark interface style.
class Color {
 public:
  Color() = default;
  Color(double red, double green, double blue, double alpha) : red(red), green(green), blue(blue), alpha(alpha) {}

  /// Red, green and blue on a 0-255 scale, alpha on a 0-1 scale.
  static Color fromRgb255(double red, double green, double blue, double alpha);
  /// A colour from "#RGB", "RGB", "#RRGGBB" or "#AARRGGBB" (the "#" optional); absent for any other
  /// number of characters. A pair without leading hexadecimal digits reads as 0, a signed pair is
  /// held within 0..255.
  static std::optional<Color> fromHex(std::string_view text);
  /// A colour that shows `dark` in a dark interface style and `light` otherwise.
  static Color dynamic(const Color& light, const Color& dark);

  /// The colour to draw for the given interface style.
  Color resolved(bool darkStyle) const;
  bool isDynamic() const { return dark_ != nullptr; }

  bool operator==(const Color& other) const;

  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

 private:
  std::shared_ptr<const Color> dark_;
};

}  // namespace wombat
