#include "wombat/composer/message_length.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "wombat/platform/text/utf8.h"

namespace wombat {

namespace {

std::size_t codePoints(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !wombat::text::isUtf8ContinuationByte(c); }));
}

// The start of the grapheme cluster that `cut` falls in, looking at a few characters around it
// only; `cut` itself (a code point's start) when the cluster reaches past that window.
std::size_t clusterStart(std::string_view text, std::size_t cut) {
  if (cut == 0 || cut >= text.size()) return cut;
  constexpr std::size_t reach = 64;
  std::size_t from = cut > reach ? cut - reach : 0;
  while (from > 0 && wombat::text::isUtf8ContinuationByte(text[from])) --from;
  std::size_t to = std::min(text.size(), cut + reach);
  while (to < text.size() && wombat::text::isUtf8ContinuationByte(text[to])) ++to;
  UErrorCode status = U_ZERO_ERROR;
  UText* window = utext_openUTF8(nullptr, text.data() + from, static_cast<int64_t>(to - from), &status);
  std::unique_ptr<icu::BreakIterator> clusters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  std::size_t result = cut;
  if (U_SUCCESS(status)) {
    clusters->setText(window, status);
    const auto local = static_cast<int32_t>(cut - from);
    if (U_SUCCESS(status) && !clusters->isBoundary(local)) {
      const int32_t boundary = clusters->preceding(local);
      if (boundary > 0 || (boundary == 0 && from == 0)) result = from + static_cast<std::size_t>(boundary);
    }
  }
  utext_close(window);
  return result;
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
  std::size_t count = 0;
  std::size_t end = 0;
  while (end < replacement.size()) {
    if (!wombat::text::isUtf8ContinuationByte(replacement[end]) && count++ == room) break;
    ++end;
  }
  if (end == replacement.size()) return {replacement.size(), true};
  return {clusterStart(replacement, end), false};
}

}  // namespace wombat
