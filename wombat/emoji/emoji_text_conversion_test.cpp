/*
 * Checks both directions of the emoji text conversion: names between colons turning into glyphs,
 * and glyphs turning into names between colons. Two tables of input and expected text pin the edge
 * cases, such as shared colons, partial sequences and malformed UTF-8. Two further tests walk the
 * whole emoji catalogue, so names and glyphs absent from the tables are exercised too. The last
 * test queries the two lookup indexes directly and fixes their sizes.
 */
#include "wombat/emoji/emoji_text_conversion.h"

#include <gtest/gtest.h>

#include "wombat/emoji/emoji.h"
#include "wombat/emoji/emoji_glyph_index.h"
#include "wombat/emoji/emoji_shortcode_index.h"

namespace wombat {
namespace {

struct Conversion {
  std::string input;
  std::string expected;
};

const std::string kSmile = "\U0001F604";
const std::string kThumbsUp = "\U0001F44D";

// The colon cases pin how the scan moves on. The colon that ends an unknown name can still open
// the next one, so ":foo:smile:" keeps ":foo" and converts the rest. The colon that ends a known
// name is used up, so ":smile:smile:" gives one glyph followed by "smile:".
TEST(EmojiTextConversionTest, UnescapeShortcodes) {
  // The input with NUL bytes passes its length, 11, to the string constructor, which would
  // otherwise stop at the first NUL, right after "a".
  const std::vector<Conversion> cases = {
      {"", ""},
      {"no colon at all", "no colon at all"},
      {":smile:", kSmile},
      {":Smile:", ":Smile:"},
      {":notaname:", ":notaname:"},
      {":thumbsup:", kThumbsUp},
      {":+1:", kThumbsUp},
      {":thumbup:", kThumbsUp},
      {":+1_tone1:", kThumbsUp + "\U0001F3FB"},
      {":tone1:", "\U0001F3FB"},
      {":8ball:", "\U0001F3B1"},
      {":e-mail:", "\U0001F4E7"},
      {":100:", "\U0001F4AF"},
      {":hash:", "#\uFE0F\u20E3"},
      {":copyright:", "\u00A9\uFE0F"},
      {":relaxed:", "\u263A"},
      {":flag_us: :us:", "\U0001F1FA\U0001F1F8 \U0001F1FA\U0001F1F8"},
      {":smile::smile:", kSmile + kSmile},
      {":smile:smile:", kSmile + "smile:"},
      {"::smile::", ":" + kSmile + ":"},
      {":foo:smile:", ":foo" + kSmile},
      {"10:30:45", "10:30:45"},
      {"at 10:30 :smile: ok", "at 10:30 " + kSmile + " ok"},
      {"http://host:8080/a:b", "http://host:8080/a:b"},
      {":", ":"},
      {":::", ":::"},
      {"say :smile", "say :smile"},
      {"\xFF:smile:\xC0", "\xFF" + kSmile + "\xC0"},
      {":smile\xFF:", ":smile\xFF:"},
      {std::string("a\0:smile:\0b", 11), std::string("a\0", 2) + kSmile + std::string("\0b", 2)},
  };
  for (const auto& c : cases) EXPECT_EQ(emojiUnescapedString(c.input), c.expected) << c.input;
}

// The longest known sequence wins: a runner, joiner and female sign give one name, while a runner
// with a lone joiner gives ":person_running:" and leaves the joiner in the text. Digits and "#"
// are glyphs as well, so text that already holds ":100:" does not survive escaping unchanged.
TEST(EmojiTextConversionTest, EscapeGlyphs) {
  const std::vector<Conversion> cases = {
      {"", ""},
      {"plain text, no emoji", "plain text, no emoji"},
      {kSmile, ":smile:"},
      {kThumbsUp, ":thumbsup:"},
      {kThumbsUp + "\uFE0F", ":thumbsup:"},
      {"\U0001F3B1", ":8ball:"},
      {kThumbsUp + "\U0001F3FB", ":thumbsup_tone1:"},
      {"\U0001F3FB", ":tone1:"},
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", ":family_mwgb:"},
      {"\U0001F3C3\u200D\u2640\uFE0F", ":woman_running:"},
      {"\U0001F3C3\u2640\uFE0F", ":woman_running:"},
      {"\U0001F3C3\u200D", ":person_running:\u200D"},
      {"Order #12", "Order :pound_symbol::digit_one::digit_two:"},
      {":100:", "::digit_one::digit_zero::digit_zero::"},
      {"1\uFE0F\u20E3", ":one:"},
      {"#\u20E3", ":hash:"},
      {"\u263A", ":relaxed:"},
      {"\u263A\uFE0F", ":relaxed:"},
      {"\u00A9\uFE0F", ":copyright:"},
      {"\u00A9", "\u00A9"},
      {"\U0001F600\uFE0F", ":grinning:\uFE0F"},
      {"\U0001F1FA\U0001F1F8\U0001F1EB\U0001F1F7", ":flag_us::flag_fr:"},
      {"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", ":england:"},
      {"\U0001F3F4\U000E0067", ":flag_black:\U000E0067"},
      {"caf\u00E9 " + kSmile + "!", "caf\u00E9 :smile:!"},
      {"\xF0\x9F\x98", "\xF0\x9F\x98"},
      {"\x80\x80\xFE", "\x80\x80\xFE"},
      {kSmile + "\xFF", ":smile:\xFF"},
      {"\xF0" + kSmile, "\xF0:smile:"},
  };
  for (const auto& c : cases) EXPECT_EQ(emojiEscapedString(c.input), c.expected) << c.input;
}

// The round trip normalises instead of restoring the input: several glyphs share one name, and the
// name leads back to the first of them. Here one input loses its variation selector and the other
// gains a joiner.
TEST(EmojiTextConversionTest, EscapingThenUnescapingGivesTheFirstGlyph) {
  EXPECT_EQ(emojiUnescapedString(emojiEscapedString("\u263A\uFE0F")), "\u263A");
  EXPECT_EQ(emojiUnescapedString(emojiEscapedString("hi \U0001F3C3\u2640\uFE0F!")), "hi \U0001F3C3\u200D\u2640\uFE0F!");
}

// `text` between `before` and `after`. Appended, as GCC 12 misreports an overlap in "x" + text (GCC bug 105329).
std::string between(std::string_view before, std::string_view text, std::string_view after) {
  return std::string(before).append(text).append(after);
}

TEST(EmojiTextConversionTest, EveryNameGivesTheFirstGlyphOfItsCase) {
  for (Emoji e : Emoji::allCases()) {
    std::string first(e.glyphs().front());
    for (auto name : e.shortcodes()) {
      // ASSERT ends the test at the first mismatch, so a broken lookup does not print a failure
      // for thousands of names.
      ASSERT_EQ(emojiUnescapedString(between(":", name, ":")), first) << name;
    }
  }
}

TEST(EmojiTextConversionTest, EveryGlyphGivesTheCanonicalNameOfItsCase) {
  for (Emoji e : Emoji::allCases()) {
    std::string shortcode = between(":", e.shortcodes().front(), ":");
    for (auto glyph : e.glyphs()) {
      ASSERT_EQ(emojiEscapedString(glyph), shortcode) << e.index();
      // The letters on both sides show that a match takes exactly the glyph's bytes and leaves its
      // neighbours alone.
      ASSERT_EQ(emojiEscapedString(between("x", glyph, "y")), between("x", shortcode, "y")) << e.index();
    }
  }
}

TEST(EmojiTextConversionTest, IndexesHoldEveryNameAndGlyph) {
  // These totals change with the emoji data, so adding or removing a name or glyph means updating
  // them.
  EXPECT_EQ(EmojiShortcodeIndex::shared().size(), 4250u);
  EXPECT_EQ(EmojiGlyphIndex::shared().glyphCount(), 4533u);
  EXPECT_FALSE(EmojiShortcodeIndex::shared().find(""));
  EXPECT_FALSE(EmojiShortcodeIndex::shared().find(std::string(300, 'a')));
  EXPECT_EQ(EmojiShortcodeIndex::shared().find("poo"), Emoji::poop.index());
  // Digits and "#" are left out of this list because they do begin glyphs, as the keycap cases
  // above show.
  for (unsigned char c : std::string("abcXYZ :;,.!?\n\t")) EXPECT_FALSE(EmojiGlyphIndex::shared().canStartGlyph(c));
}

}  // namespace
}  // namespace wombat
