#include "wombat/composer/message_length.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "wombat/platform/text/grapheme_clusters.h"
#include "wombat/platform/text/utf8.h"

namespace wombat {

namespace {

std::size_t codePoints(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !wombat::text::isUtf8ContinuationByte(c); }));
}

// The byte `count` code points after `from` (a code point's start), at most the end of `text`.
std::size_t afterCodePoints(std::string_view text, std::size_t from, std::size_t count) {
  std::size_t end = from;
  while (end < text.size()) {
    if (!wombat::text::isUtf8ContinuationByte(text[end]) && count-- == 0) break;
    ++end;
  }
  return end;
}

// Cuts the replacement at `end` (the code point past the room) back to the start of the
// character the cut falls in. The text before the edit is read with it: half a flag there pairs
// with the replacement's first indicator, and an accent at the replacement's start belongs to the
// text's last letter.
FittedEdit cutBetweenCharacters(std::string_view before, std::string_view replacement, std::size_t end,
                                std::size_t maxCharacters) {
  // As far as tells whether the character at the cut is longer than a whole message.
  std::string joined(before);
  joined.append(replacement.substr(0, afterCodePoints(replacement, end, maxCharacters + 1)));
  const std::size_t cut = before.size() + end;
  const std::size_t start = wombat::text::graphemeClusterStart(joined, cut);
  FittedEdit fitted{start > before.size() ? start - before.size() : 0, false};
  if (start < cut) {
    const std::size_t limit = afterCodePoints(joined, start, maxCharacters);
    fitted.characterTooLong = wombat::text::graphemeClusterEnd(joined, start) > limit;
  }
  return fitted;
}

}  // namespace

FittedEdit fitMessageLength(const std::string& text, ui::TextRange range, const std::string& replacement,
                            std::size_t maxCharacters) {
  range.location = std::min(range.location, text.size());
  range.length = std::min(range.length, text.size() - range.location);
  const std::string_view kept(text);
  const std::size_t removed = codePoints(kept.substr(range.location, range.length));
  const std::size_t remaining = codePoints(kept) - removed;
  // A replacement no longer than what it replaces never makes the text longer: a text over the
  // limit (set in code) can still be edited down.
  const std::size_t room = std::max(remaining < maxCharacters ? maxCharacters - remaining : 0, removed);
  // Counts the replacement's characters only as far as the room goes.
  const std::size_t end = afterCodePoints(replacement, 0, room);
  if (end == replacement.size()) return {replacement.size(), true};
  return cutBetweenCharacters(kept.substr(0, range.location), replacement, end, maxCharacters);
}

}  // namespace wombat
