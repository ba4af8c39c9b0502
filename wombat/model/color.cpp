/*
 * Parses, scales and compares colours, including dynamic ones that carry a second colour for the
 * dark style. Hex text is split into characters, expanded to four pairs, and each pair is read as
 * a number from 0 to 255.
 */
#include "wombat/model/color.h"

#include <string>
#include <vector>

#include "wombat/model/text_helpers.h"
#include "wombat/platform/text/hex.h"

namespace wombat {
namespace {

// Reads a pair as C's strtoul does in base 16 (leading blanks, a sign, an optional "0x", then
// hexadecimal digits; none read gives 0), except that a negative value is held at 0 rather than
// wrapping around.
int readPair(const std::string& pair) {
  size_t i = 0;
  while (i < pair.size() && (pair[i] == ' ' || (pair[i] >= '\t' && pair[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < pair.size() && (pair[i] == '+' || pair[i] == '-')) {
    negative = pair[i] == '-';
    ++i;
  }
  // The prefix is skipped only if a hexadecimal digit follows it, so a bare "0x" reads as 0 from
  // its first digit.
  if (i + 2 < pair.size() && pair[i] == '0' && (pair[i + 1] == 'x' || pair[i + 1] == 'X') &&
      text::hexValue(pair[i + 2]) >= 0) {
    i += 2;
  }
  int value = 0;
  for (; i < pair.size() && text::hexValue(pair[i]) >= 0; ++i) value = value * 16 + text::hexValue(pair[i]);
  if (negative && value != 0) return 0;
  return value > 255 ? 255 : value;
}

}  // namespace

Color Color::fromRgb255(double red, double green, double blue, double alpha) {
  return Color(red / 255.0, green / 255.0, blue / 255.0, alpha);
}

std::optional<Color> Color::fromHex(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // Counting characters rather than bytes decides which form the text has. Only one "#" was
  // removed, so "##abc" has four characters here and is refused.
  std::vector<std::string> characters = graphemeClusters(text);
  if (characters.size() == 3) {
    // The short form repeats each digit: "abc" becomes "aabbcc".
    std::vector<std::string> doubled;
    for (const auto& c : characters) {
      doubled.push_back(c);
      doubled.push_back(c);
    }
    characters = std::move(doubled);
  }
  // Six digits carry no alpha, so "FF" in front makes the colour opaque.
  if (characters.size() == 6) characters.insert(characters.begin(), {"F", "F"});
  if (characters.size() != 8) return std::nullopt;
  int parts[4];
  for (int i = 0; i < 4; ++i) parts[i] = readPair(characters[2 * i] + characters[2 * i + 1]);
  // Alpha comes first in the text but last in the constructor: "80FF0000" gives the parts 128,
  // 255, 0, 0, a red at 128/255 alpha.
  return Color(parts[1] / 255.0, parts[2] / 255.0, parts[3] / 255.0, parts[0] / 255.0);
}

Color Color::dynamic(const Color& light, const Color& dark) {
  // Resolving both inputs first drops any second colour they carry, so a dynamic colour is one
  // level deep.
  Color result = light.resolved(false);
  result.dark_ = std::make_shared<const Color>(dark.resolved(true));
  return result;
}

Color Color::resolved(bool darkStyle) const {
  if (darkStyle && dark_) return *dark_;
  return Color(red, green, blue, alpha);
}

bool Color::operator==(const Color& other) const {
  if (red != other.red || green != other.green || blue != other.blue || alpha != other.alpha) return false;
  // Dark colours are compared by value, not by pointer; a dynamic colour never equals a plain one.
  if (!dark_ || !other.dark_) return !dark_ && !other.dark_;
  return *dark_ == *other.dark_;
}

}  // namespace wombat
