#include "wombat/platform/text/grapheme_clusters.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "wombat/platform/text/utf8.h"

namespace wombat::text {

namespace {

bool isAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Two ASCII characters are always two clusters, except a CR followed by a LF: no ASCII character
// extends, prepends to or joins another. Most places in a text are decided this way, without ICU.
bool isAsciiBoundary(std::string_view text, std::size_t position) {
  const char before = text[position - 1];
  const char after = text[position];
  return isAscii(before) && isAscii(after) && !(before == '\r' && after == '\n');
}

std::size_t codePointStart(std::string_view text, std::size_t position) {
  while (position > 0 && isUtf8ContinuationByte(text[position])) --position;
  return position;
}

std::size_t nextCodePoint(std::string_view text, std::size_t position) {
  if (position < text.size()) ++position;
  while (position < text.size() && isUtf8ContinuationByte(text[position])) ++position;
  return position;
}

// Runs `use` with ICU's character break iterator over `text`; a value of -1 when ICU fails.
template <typename Use>
int64_t withCharacterBreaks(std::string_view text, Use use) {
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  int64_t result = -1;
  if (U_SUCCESS(status) && breaks) {
    breaks->setText(utext, status);
    if (U_SUCCESS(status)) result = use(*breaks);
  }
  breaks.reset();
  utext_close(utext);
  return result;
}

// ICU's iterator counts in 32 bits: of a text longer than that, the last 2 GB before `end` stand for it.
std::size_t readableFrom(std::string_view text, std::size_t end) {
  constexpr auto most = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
  return end > most ? nextCodePoint(text, end - most) : 0;
}

}  // namespace

std::size_t graphemeClusterStart(std::string_view text, std::size_t position) {
  if (position >= text.size()) return text.size();
  position = codePointStart(text, position);
  if (position == 0 || isAsciiBoundary(text, position)) return position;
  const std::size_t end = nextCodePoint(text, position);
  const std::size_t from = readableFrom(text, end);
  const auto local = static_cast<int32_t>(position - from);
  const int64_t found = withCharacterBreaks(text.substr(from, end - from), [local](icu::BreakIterator& breaks) {
    if (breaks.isBoundary(local)) return static_cast<int64_t>(local);
    const int32_t before = breaks.preceding(local);
    return static_cast<int64_t>(before == icu::BreakIterator::DONE ? 0 : before);
  });
  // Without ICU's rules a code point stands for a character.
  return found < 0 ? position : from + static_cast<std::size_t>(found);
}

std::size_t graphemeClusterEnd(std::string_view text, std::size_t position) {
  if (position >= text.size()) return text.size();
  position = codePointStart(text, position);
  const std::size_t next = nextCodePoint(text, position);
  if (next == text.size() || isAsciiBoundary(text, next)) return next;
  const std::size_t from = position > 0 ? graphemeClusterStart(text, position) : 0;
  const std::size_t to = std::min(text.size(), from + static_cast<std::size_t>(std::numeric_limits<int32_t>::max()));
  const int64_t found = withCharacterBreaks(
      text.substr(from, to - from), [local = static_cast<int32_t>(position - from)](icu::BreakIterator& breaks) {
        const int32_t after = breaks.following(local);
        return static_cast<int64_t>(after == icu::BreakIterator::DONE ? breaks.last() : after);
      });
  return found < 0 ? next : from + static_cast<std::size_t>(found);
}

}  // namespace wombat::text
