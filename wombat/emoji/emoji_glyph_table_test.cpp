/*
 * Pins the contents of the glyph table: its totals, the order of cases, the spelling variants
 * within a row and a set of rows written out in full. Glyphs are decoded to code points first, so
 * the checks can add or remove U+FE0F and U+200D as single elements. The tests share helpers but
 * no state, and several of their totals depend on each other, so a changed row usually has to be
 * reflected in more than one of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "wombat/emoji/emoji.h"
#include "wombat/emoji/emoji_test_util.h"

namespace wombat {
namespace {

using emoji_test::codePoints;
using emoji_test::utf8;

constexpr char32_t kVs16 = 0xFE0F;
constexpr char32_t kZwj = 0x200D;
constexpr char32_t kKeycap = 0x20E3;

bool isModifier(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }

std::u32string without(std::u32string s, char32_t c) {
  std::erase(s, c);
  return s;
}

// Removes what may differ between spellings of one emoji: {26F9 FE0F 200D 2640 FE0F} becomes {26F9
// 2640}. Skin tone modifiers stay, so each tone keeps a base of its own.
std::u32string baseSequence(std::u32string s) { return without(without(std::move(s), kVs16), kZwj); }

std::vector<std::u32string> glyphCodePoints(Emoji e) {
  std::vector<std::u32string> out;
  for (auto g : e.glyphs()) out.push_back(codePoints(g));
  return out;
}

bool contains(const std::u32string& s, char32_t c) { return s.find(c) != std::u32string::npos; }

// The first short code serves as the name; the flag and skin tone tests also parse it, so they
// depend on which name leads the row.
std::string caseName(Emoji e) { return std::string(e.shortcodes().front()); }

TEST(EmojiGlyphTableTest, CountsAndUniqueness) {
  std::map<std::size_t, int> casesByRowSize;
  std::set<std::string_view> all;
  std::size_t total = 0;
  for (Emoji e : Emoji::allCases()) {
    auto glyphs = e.glyphs();
    casesByRowSize[glyphs.size()]++;
    for (auto g : glyphs) {
      ++total;
      all.insert(g);
      auto cps = codePoints(g);
      EXPECT_GE(cps.size(), 1u);
      EXPECT_LE(cps.size(), 8u);
      // The tagged flags reach this limit: a black flag, five tag letters and the end tag are
      // seven code points of four bytes each.
      EXPECT_LE(g.size(), 28u);
      // The decoder stops silently at a truncated sequence, so encoding again proves that no bytes
      // were lost.
      EXPECT_EQ(utf8(cps), g);
    }
  }
  EXPECT_EQ(total, 4533u);
  EXPECT_EQ(all.size(), 4533u) << "a glyph belongs to two cases or stands twice in a row";
  // The row sizes account for both totals: 1670 + 585 + 496 + 40 + 9 is 2800 cases, and 1670 +
  // 2*585 + 3*496 + 4*40 + 5*9 is 4533 glyphs.
  EXPECT_EQ(casesByRowSize, (std::map<std::size_t, int>{{1, 1670}, {2, 585}, {3, 496}, {4, 40}, {5, 9}}));
}

TEST(EmojiGlyphTableTest, GlyphsOfACaseShareOneBaseSequenceAndBasesAscend) {
  std::u32string previous;
  for (Emoji e : Emoji::allCases()) {
    auto glyphs = glyphCodePoints(e);
    auto base = baseSequence(glyphs.front());
    for (const auto& g : glyphs) EXPECT_EQ(baseSequence(g), base) << e.index();
    if (e.index() > 0) {
      // The comparison is strict, so no two cases may share a base. A prefix sorts first:
      // pound_symbol with {23} comes before hash with {23 20E3}.
      EXPECT_LT(previous, base) << "case " << e.index() << " is out of order";
    }
    previous = base;
  }
}

// Which of the row patterns a case's glyphs follow; an empty result means none.
std::string rowPattern(const std::vector<std::u32string>& g) {
  // Patterns are told apart by the first glyph, and the order of the others counts too. The first
  // matters most, as it is the one emojiUnescapedString writes.
  const auto& first = g.front();
  bool vs = contains(first, kVs16), zwj = contains(first, kZwj);
  switch (g.size()) {
    case 1:
      return zwj ? "" : (first.back() == kVs16 ? "single ending in FE0F" : "single");
    case 2:
      // The plain form leads here, as in heart {2764} | {2764 FE0F}; chess_pawn has the same two
      // forms the other way round and falls under "with FE0F | without".
      if (first.size() == 1 && g[1] == first + kVs16) return "X | X FE0F";
      if (first.size() == 2 && isModifier(first[1]) && g[1] == std::u32string{first[0], kVs16, first[1]})
        return "X M | X FE0F M";
      if (zwj && !vs && g[1] == without(first, kZwj)) return "joined | unjoined";
      if (vs && !zwj && g[1] == without(first, kVs16)) return "with FE0F | without";
      return "";
    case 3:
      // For woman_running, {1F3C3 200D 2640 FE0F} is followed by the form without FE0F and then
      // the form without U+200D, which keeps its FE0F.
      if (vs && zwj && g[1] == without(first, kVs16) && g[2] == without(first, kZwj)) return "three";
      return "";
    case 4: {
      bool shape = first.size() == 5 && isModifier(first[1]) && first[2] == kZwj &&
                   (first[3] == 0x2640 || first[3] == 0x2642) && first[4] == kVs16;
      // The third glyph has a further FE0F between the base and the modifier: {26F9 1F3FB ...}
      // becomes {26F9 FE0F 1F3FB ...}. The fourth is the third without its joiner.
      auto third = first;
      third.insert(1, 1, kVs16);
      if (shape && g[1] == without(first, kVs16) && g[2] == third && g[3] == without(third, kZwj)) return "four";
      return "";
    }
    case 5: {
      bool shape = first.size() == 5 && first[1] == kVs16 && first[2] == kZwj &&
                   (first[3] == 0x2640 || first[3] == 0x2642 || first[3] == 0x1F5E8) && first[4] == kVs16;
      // The first glyph holds FE0F twice, so each is also removed alone, by position, where
      // without() would take both. These edits run even when shape is false and need just one code
      // point to be valid.
      auto noFirstVs = first, noLastVs = first;
      noFirstVs.erase(1, 1);
      noLastVs.pop_back();
      if (shape && g[1] == without(first, kVs16) && g[2] == without(first, kZwj) && g[3] == noFirstVs &&
          g[4] == noLastVs)
        return "five";
      return "";
    }
  }
  return "";
}

TEST(EmojiGlyphTableTest, EveryRowFollowsItsPattern) {
  std::map<std::string, int> counts;
  for (Emoji e : Emoji::allCases()) {
    auto pattern = rowPattern(glyphCodePoints(e));
    EXPECT_FALSE(pattern.empty()) << caseName(e);
    // A row without a pattern is counted under the empty string, so the comparison of the counts
    // fails as well.
    counts[pattern]++;
  }
  // These split the row sizes further: 1617 + 53 are the 1670 single rows, and 297 + 45 + 229 + 14
  // are the 585 pairs.
  EXPECT_EQ(counts, (std::map<std::string, int>{{"single", 1617},
                                                {"single ending in FE0F", 53},
                                                {"X | X FE0F", 297},
                                                {"X M | X FE0F M", 45},
                                                {"joined | unjoined", 229},
                                                {"with FE0F | without", 14},
                                                {"three", 496},
                                                {"four", 40},
                                                {"five", 9}}));
}

TEST(EmojiGlyphTableTest, FormsWithAndWithoutVariationSelector) {
  int withSelector = 0, alsoWithout = 0;
  for (Emoji e : Emoji::allCases()) {
    auto glyphs = glyphCodePoints(e);
    for (const auto& g : glyphs) {
      if (!contains(g, kVs16)) continue;
      ++withSelector;
      // All selectors are removed at once, and the result must stand in the same row. For the
      // third glyph of a "three" row it does not, since that glyph has lost its joiner too.
      alsoWithout += std::find(glyphs.begin(), glyphs.end(), without(g, kVs16)) != glyphs.end();
    }
  }
  // Follows from the patterns: 53 + 297 + 45 + 14 from the one- and two-glyph rows, 2*496 from
  // "three", 3*40 from "four" and 4*9 from "five" give 1557. Of these, 297 + 45 + 14 + 496 + 2*40
  // + 3*9 = 959 have their bare form in the row.
  EXPECT_EQ(withSelector, 1557);
  EXPECT_EQ(alsoWithout, 959);
}

TEST(EmojiGlyphTableTest, Keycaps) {
  const std::vector<std::pair<Emoji, Emoji>> keycaps = {
      {Emoji::hash, Emoji::pound_symbol}, {Emoji::keycap_asterisk, Emoji::keycap_asterisk},
      {Emoji::zero, Emoji::digit_zero},   {Emoji::one, Emoji::digit_one},
      {Emoji::two, Emoji::digit_two},     {Emoji::three, Emoji::digit_three},
      {Emoji::four, Emoji::digit_four},   {Emoji::five, Emoji::digit_five},
      {Emoji::six, Emoji::digit_six},     {Emoji::seven, Emoji::digit_seven},
      {Emoji::eight, Emoji::digit_eight}, {Emoji::nine, Emoji::digit_nine}};
  const std::string chars = "#*0123456789";
  int keycapGlyphs = 0;
  for (std::size_t i = 0; i < keycaps.size(); ++i) {
    // The characters stand in the same order as the pairs above, so one index serves both.
    char32_t c = chars[i];
    EXPECT_EQ(glyphCodePoints(keycaps[i].first), (std::vector<std::u32string>{{c, kVs16, kKeycap}, {c, kKeycap}}));
    // The asterisk is paired with itself because it has no separate plain case to check.
    if (keycaps[i].second != keycaps[i].first) {
      EXPECT_EQ(glyphCodePoints(keycaps[i].second), (std::vector<std::u32string>{{c}, {c, kVs16}}));
    }
  }
  for (Emoji e : Emoji::allCases())
    for (const auto& g : glyphCodePoints(e)) keycapGlyphs += contains(g, kKeycap);
  EXPECT_EQ(keycapGlyphs, 24) << "no case other than the twelve keycaps contains U+20E3";
}

TEST(EmojiGlyphTableTest, Flags) {
  int regionFlags = 0;
  for (Emoji e : Emoji::allCases()) {
    std::string name = caseName(e);
    // Seven characters leave room for exactly two letters after "flag_", which keeps out longer
    // names such as flag_white.
    if (name.size() != 7 || name.rfind("flag_", 0) != 0) continue;
    ++regionFlags;
    // Each letter maps to its regional indicator by its distance from 'a': "us" gives 1F1E6 + 20 =
    // 1F1FA and 1F1E6 + 18 = 1F1F8.
    EXPECT_EQ(glyphCodePoints(e),
              (std::vector<std::u32string>{{char32_t(0x1F1E6 + name[5] - 'a'), char32_t(0x1F1E6 + name[6] - 'a')}}))
        << name;
  }
  EXPECT_EQ(regionFlags, 257);
  EXPECT_EQ(glyphCodePoints(Emoji::united_nations), (std::vector<std::u32string>{{0x1F1FA, 0x1F1F3}}));
  EXPECT_EQ(glyphCodePoints(Emoji::flag_white), (std::vector<std::u32string>{{0x1F3F3}, {0x1F3F3, kVs16}}));
  EXPECT_EQ(glyphCodePoints(Emoji::flag_black), (std::vector<std::u32string>{{0x1F3F4}}));

  auto tagged = [](std::string_view letters) {
    std::u32string s{0x1F3F4};
    // Tag characters mirror ASCII at an offset of E0000, so 'g' (67) becomes E0067; E007F ends the
    // sequence.
    for (char c : letters) s += char32_t(0xE0000 + c);
    return std::vector<std::u32string>{s + char32_t(0xE007F)};
  };
  EXPECT_EQ(glyphCodePoints(Emoji::england), tagged("gbeng"));
  EXPECT_EQ(glyphCodePoints(Emoji::scotland), tagged("gbsct"));
  EXPECT_EQ(glyphCodePoints(Emoji::wales), tagged("gbwls"));
}

TEST(EmojiGlyphTableTest, SkinTones) {
  int variants = 0;
  for (Emoji e : Emoji::allCases()) {
    std::string name = caseName(e);
    auto first = glyphCodePoints(e).front();
    auto modifiers = std::count_if(first.begin(), first.end(), isModifier);
    // The length test comes first so that size() - 6 cannot wrap around. The final digit picks the
    // modifier below: '1' gives 1F3FA + 1 = 1F3FB.
    bool variant = name.size() > 6 && name.compare(name.size() - 6, 5, "_tone") == 0;
    bool modifierAlone = name.size() == 5 && name.rfind("tone", 0) == 0;
    if (variant) {
      ++variants;
      // Looking at the first glyph is enough for a variant, because all glyphs of a row share a
      // base sequence and that keeps the modifiers.
      ASSERT_EQ(modifiers, 1) << name;
      EXPECT_TRUE(contains(first, char32_t(0x1F3FA + name.back() - '0'))) << name;
    } else if (modifierAlone) {
      EXPECT_EQ(first, std::u32string{char32_t(0x1F3FA + name.back() - '0')});
    } else {
      for (const auto& g : glyphCodePoints(e)) EXPECT_EQ(std::count_if(g.begin(), g.end(), isModifier), 0) << name;
    }
  }
  EXPECT_EQ(variants, 1140);
}

TEST(EmojiGlyphTableTest, TellingRows) {
  using Row = std::vector<std::u32string>;
  const std::vector<std::pair<Emoji, Row>> rows = {
      {Emoji::pound_symbol, {{0x23}, {0x23, kVs16}}},
      {Emoji::digit_zero, {{0x30}, {0x30, kVs16}}},
      {Emoji::zero, {{0x30, kVs16, kKeycap}, {0x30, kKeycap}}},
      {Emoji::copyright, {{0xA9, kVs16}}},
      {Emoji::chess_pawn, {{0x265F, kVs16}, {0x265F}}},
      {Emoji::heart, {{0x2764}, {0x2764, kVs16}}},
      {Emoji::relaxed, {{0x263A}, {0x263A, kVs16}}},
      {Emoji::grinning, {{0x1F600}}},
      {Emoji::flag_us, {{0x1F1FA, 0x1F1F8}}},
      {Emoji::point_up_tone1, {{0x261D, 0x1F3FB}, {0x261D, kVs16, 0x1F3FB}}},
      {Emoji::man_technologist_tone3, {{0x1F468, 0x1F3FD, kZwj, 0x1F4BB}, {0x1F468, 0x1F3FD, 0x1F4BB}}},
      {Emoji::family_mwgb,
       {{0x1F468, kZwj, 0x1F469, kZwj, 0x1F467, kZwj, 0x1F466}, {0x1F468, 0x1F469, 0x1F467, 0x1F466}}},
      {Emoji::woman_running, {{0x1F3C3, kZwj, 0x2640, kVs16}, {0x1F3C3, kZwj, 0x2640}, {0x1F3C3, 0x2640, kVs16}}},
      {Emoji::woman_bouncing_ball_tone1,
       {{0x26F9, 0x1F3FB, kZwj, 0x2640, kVs16},
        {0x26F9, 0x1F3FB, kZwj, 0x2640},
        {0x26F9, kVs16, 0x1F3FB, kZwj, 0x2640, kVs16},
        {0x26F9, kVs16, 0x1F3FB, 0x2640, kVs16}}},
      {Emoji::woman_bouncing_ball,
       {{0x26F9, kVs16, kZwj, 0x2640, kVs16},
        {0x26F9, kZwj, 0x2640},
        {0x26F9, kVs16, 0x2640, kVs16},
        {0x26F9, kZwj, 0x2640, kVs16},
        {0x26F9, kVs16, kZwj, 0x2640}}},
      {Emoji::nazar_amulet, {{0x1F9FF}}},
  };
  // Rows compare as vectors, so a changed order within a row fails just like a changed glyph.
  for (const auto& [emoji, row] : rows) EXPECT_EQ(glyphCodePoints(emoji), row) << caseName(emoji);
}

}  // namespace
}  // namespace wombat
