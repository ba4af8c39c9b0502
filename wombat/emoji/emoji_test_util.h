#pragma once

// UTF-8 helpers shared by the emoji tests: glyphs are compared and built as code-point sequences.

#include <string>
#include <string_view>

#include "wombat/platform/text/utf8.h"

namespace wombat::emoji_test {

// Decodes well-formed UTF-8 (the tables' own strings); stops at a truncated sequence.
inline std::u32string codePoints(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > text.size()) break;
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(cp);
    i += length;
  }
  return out;
}

// Encodes code points as UTF-8.
inline std::string utf8(std::u32string_view cps) {
  std::string out;
  for (char32_t c : cps) text::appendUtf8(out, c);
  return out;
}

}  // namespace wombat::emoji_test
