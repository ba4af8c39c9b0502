#include "wombat/emoji/emoji.h"

#include "wombat/emoji/emoji_tables.h"

namespace wombat {

static_assert(Emoji::caseCount == emoji_tables::kCaseCount);
static_assert(sizeof(Emoji) == 2);
// The glyph table spells code points as universal character names; they must come out as UTF-8.
static_assert(std::string_view("\u00A9\U0001F600") == "\xC2\xA9\xF0\x9F\x98\x80");

std::vector<Emoji> Emoji::allCases() {
  std::vector<Emoji> cases;
  cases.reserve(caseCount);
  for (std::size_t i = 0; i < caseCount; ++i) cases.push_back(Emoji(static_cast<std::uint16_t>(i)));
  return cases;
}

std::vector<std::string_view> Emoji::glyphs() const {
  auto row = emoji_tables::glyphRow(index_);
  return {row.begin(), row.end()};
}

std::vector<std::string_view> Emoji::shortcodes() const {
  auto row = emoji_tables::shortcodeRow(index_);
  return {row.begin(), row.end()};
}

}  // namespace wombat
