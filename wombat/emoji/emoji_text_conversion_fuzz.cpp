// Checks both emoji text conversions against a slow, obviously correct reference on arbitrary bytes and
// on texts assembled from real short codes, glyphs and fragments of them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "wombat/emoji/emoji.h"
#include "wombat/emoji/emoji_text_conversion.h"

namespace {

using wombat::Emoji;

struct Reference {
  std::map<std::string, std::string, std::less<>> glyphByName;
  std::map<std::string, std::string, std::less<>> nameByGlyph;
  std::size_t longestGlyph = 0;
  bool firstByteOfSomeGlyph[256] = {};

  Reference() {
    for (Emoji e : Emoji::allCases()) {
      auto glyphs = e.glyphs();
      auto names = e.shortcodes();
      for (auto name : names) glyphByName[std::string(name)] = std::string(glyphs.front());
      for (auto glyph : glyphs) {
        nameByGlyph[std::string(glyph)] = ":" + std::string(names.front()) + ":";
        longestGlyph = std::max(longestGlyph, glyph.size());
        firstByteOfSomeGlyph[static_cast<unsigned char>(glyph[0])] = true;
      }
    }
  }

  // Tries a short code at every position, left to right.
  std::string unescape(std::string_view s) const {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
      if (s[i] == ':') {
        std::size_t close = s.find(':', i + 1);
        if (close != std::string_view::npos) {
          auto found = glyphByName.find(s.substr(i + 1, close - i - 1));
          if (found != glyphByName.end()) {
            out += found->second;
            i = close + 1;
            continue;
          }
        }
      }
      out += s[i++];
    }
    return out;
  }

  // Tries every glyph length, longest first, at every position.
  std::string escape(std::string_view s) const {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
      bool candidate = firstByteOfSomeGlyph[static_cast<unsigned char>(s[i])];
      std::size_t length = candidate ? std::min(longestGlyph, s.size() - i) : 0;
      for (; length > 0; --length) {
        auto found = nameByGlyph.find(s.substr(i, length));
        if (found != nameByGlyph.end()) {
          out += found->second;
          break;
        }
      }
      if (length == 0) {
        out += s[i++];
      } else {
        i += length;
      }
    }
    return out;
  }
};

// Builds a text from the input: plain bytes pass, and three-byte commands insert a short code (with or
// without its colons) or a glyph (whole or cut short) of a case chosen by the input.
std::string assemble(const std::uint8_t* data, std::size_t size) {
  static const std::vector<Emoji> cases = Emoji::allCases();
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    std::uint8_t b = data[i];
    if (b < 0xC0 || i + 2 >= size) {
      text += static_cast<char>(b);
      continue;
    }
    Emoji e = cases[((data[i + 1] << 8) | data[i + 2]) % cases.size()];
    i += 2;
    if (b < 0xE0) {
      auto names = e.shortcodes();
      std::string name(names[(b >> 1) % names.size()]);
      text += (b & 1) ? ":" + name + ":" : name;
    } else {
      auto glyphs = e.glyphs();
      std::string glyph(glyphs[(b & 7) % glyphs.size()]);
      if (b & 8) glyph.pop_back();
      text += glyph;
    }
  }
  return text;
}

void check(const Reference& reference, std::string_view text) {
  if (wombat::emojiUnescapedString(text) != reference.unescape(text)) {
    std::fprintf(stderr, "emojiUnescapedString differs from the reference\n");
    std::abort();
  }
  std::string escaped = wombat::emojiEscapedString(text);
  if (escaped != reference.escape(text)) {
    std::fprintf(stderr, "emojiEscapedString differs from the reference\n");
    std::abort();
  }
  if (wombat::emojiUnescapedString(escaped) != reference.unescape(escaped)) {
    std::fprintf(stderr, "emojiUnescapedString differs from the reference after escaping\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Reference reference;
  check(reference, std::string_view(reinterpret_cast<const char*>(data), size));
  check(reference, assemble(data, size));
  return 0;
}
