/*
 * Turns whole texts into numbers, or into an absent result rather than a partial reading. The
 * double reader leaves the conversion to the C library under a fixed locale and then checks that
 * every byte was consumed; the integer reader goes digit by digit with its own range check. Both
 * treat an absent text like an empty one.
 */
#include "wombat/model/number_parsing.h"

#include <locale.h>

#include <cstdlib>
#include <limits>

namespace wombat {
namespace {

// Made once on first use and kept, so the decimal point is a dot whatever locale the process has
// set.
locale_t cLocale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

std::optional<double> doubleFromText(const std::optional<std::string>& text) {
  const std::string value = text.value_or("");
  if (value.empty()) return std::nullopt;
  // strtod_l skips leading white space by itself, so the end check below would not notice it.
  char first = value.front();
  if (first == ' ' || first == '\t' || first == '\n' || first == '\v' || first == '\f' || first == '\r' ||
      first == '\0') {
    return std::nullopt;
  }
  char* end = nullptr;
  double number = strtod_l(value.c_str(), &end, cLocale());
  // A NUL inside the text stops the reading early, so it never counts as whole.
  if (end != value.c_str() + value.size()) return std::nullopt;
  return number;
}

std::optional<std::int64_t> intFromText(const std::optional<std::string>& text) {
  const std::string value = text.value_or("");
  size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    negative = value[i] == '-';
    ++i;
  }
  if (i == value.size()) return std::nullopt;
  // Built as a negative number so that the smallest value fits too.
  std::int64_t result = 0;
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  for (; i < value.size(); ++i) {
    char c = value[i];
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    // For digit 8 the bound is -922337203685477580, which just lets the minimum through; for digit
    // 9 it is one nearer to zero, so the same prefix is refused before it can overflow.
    if (result < (kMin + digit) / 10) return std::nullopt;
    result = result * 10 - digit;
  }
  if (negative) return result;
  // The minimum has no positive counterpart, so an unsigned 9223372036854775808 stops here instead
  // of overflowing in the negation.
  if (result == kMin) return std::nullopt;
  return -result;
}

}  // namespace wombat
