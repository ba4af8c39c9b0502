/*
 * Converts between short codes and glyphs in one pass from left to right, using the shared lookup
 * indexes. Both directions copy unchanged text in whole runs and append a replacement only at a
 * match, so input without one comes back as a plain copy.
 */
#include "wombat/emoji/emoji_text_conversion.h"

#include <cstring>

#include "wombat/emoji/emoji_glyph_index.h"
#include "wombat/emoji/emoji_shortcode_index.h"
#include "wombat/emoji/emoji_tables.h"

namespace wombat {

std::string emojiUnescapedString(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  const auto* open = static_cast<const char*>(std::memchr(p, ':', text.size()));
  if (open == nullptr) return std::string(text);

  const EmojiShortcodeIndex& index = EmojiShortcodeIndex::shared();
  std::string out;
  out.reserve(text.size());
  while (open != nullptr) {
    const auto* close = static_cast<const char*>(std::memchr(open + 1, ':', end - open - 1));
    if (close == nullptr) break;
    if (auto found = index.find(std::string_view(open + 1, close - open - 1))) {
      // Everything since the last replacement is still pending at p, including colons that led to
      // no name.
      out.append(p, open);
      out.append(emoji_tables::glyphRow(*found).front());
      p = close + 1;
      open = p < end ? static_cast<const char*>(std::memchr(p, ':', end - p)) : nullptr;
    } else {
      // In "::poop:" the empty name fails, and the second colon then opens ":poop:".
      open = close;  // the closing colon may open the next short code
    }
  }
  out.append(p, end);
  return out;
}

std::string emojiEscapedString(std::string_view text) {
  const EmojiGlyphIndex& index = EmojiGlyphIndex::shared();
  const std::size_t size = text.size();

  std::string out;
  std::size_t copied = 0;  // text[copied, i) is still to be copied unchanged
  for (std::size_t i = index.nextCandidate(text, 0); i < size; i = index.nextCandidate(text, i)) {
    auto match = index.longestPrefix(text.substr(i));
    if (match.length == 0) {
      // Without this step nextCandidate would return the same position forever.
      ++i;
      continue;
    }
    if (copied == 0) out.reserve(size + size / 2);  // short codes are mostly longer than their glyphs
    out.append(text.data() + copied, i - copied);
    std::string_view name = emoji_tables::shortcodeRow(match.caseIndex).front();
    out += ':';
    out.append(name);
    out += ':';
    i += match.length;
    copied = i;
  }
  // A match is at least one byte long, so zero here means that nothing was replaced.
  if (copied == 0) return std::string(text);
  out.append(text.data() + copied, size - copied);
  return out;
}

}  // namespace wombat
