/*
 * Turns numbers into text with std::to_chars, which ignores the locale, so the decimal mark is a
 * point everywhere.
 */
#include "wombat/platform/text/number_text.h"

#include <charconv>
#include <cmath>

namespace wombat {

namespace {
constexpr double kFixedLow = 1e-4;
// Up to this magnitude every whole number has an exact double.
constexpr double kFixedHigh = 9007199254740992.0;  // 2^53
}  // namespace

void appendDoubleDescription(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  char buf[64];
  const double magnitude = std::fabs(value);
  const bool fixed = magnitude == 0.0 || (magnitude >= kFixedLow && magnitude <= kFixedHigh);
  auto result =
      std::to_chars(buf, buf + sizeof buf, value, fixed ? std::chars_format::fixed : std::chars_format::scientific);
  std::string_view text(buf, static_cast<std::size_t>(result.ptr - buf));
  out += text;
  // to_chars writes 3.0 as "3" and negative zero as "-0"; the suffix makes them "3.0" and "-0.0".
  // Exponent forms such as "1e+16" stay as they are.
  if (fixed && text.find('.') == std::string_view::npos) out += ".0";
}

std::string doubleDescription(double value) {
  std::string out;
  appendDoubleDescription(out, value);
  return out;
}

std::string integerDescription(std::int64_t value) {
  // The longest value, the minimum, takes 20 characters with its sign.
  char buf[24];
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, result.ptr);
}

}  // namespace wombat
