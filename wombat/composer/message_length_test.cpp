/*
 * Checks how fitMessageLength cuts an edit, first with a limit of 10 that can be counted by hand,
 * then with the default limit and characters made of several code points, and last with a very
 * large paste. The limit counts code points while the accepted length is in bytes, so the expected
 * values differ from the character counts wherever the text is not ASCII.
 */
#include "wombat/composer/message_length.h"

#include <gtest/gtest.h>

#include <string>

namespace wombat {
namespace {

// Ranges are byte offsets too: eight two-byte letters end at 16, and the room for 2 more accepts 4
// bytes. For a text of 12, replacing 2 leaves 10 and no free room, yet 2 characters may go in
// because 2 came out.
TEST(MessageLengthTest, AnEditTakesWhatFitsEndingBetweenCharactersAsTheUserSeesThem) {
  struct Case {
    const char* name;
    std::string text;
    ui::TextRange range;
    std::string replacement;
    std::size_t accepted;
    bool whole;
  };
  // 18 bytes but 5 code points. After "abcdefgh" and "x" only one of them would fit, so the cut
  // moves back to the byte after "x".
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // 3 people joined
  const std::string accented = "e\xCC\x81";                                        // e and a combining acute accent
  // A limit of 10 characters.
  const Case cases[] = {
      {"fits", "abc", {3, 0}, "defg", 4, true},
      {"fills the limit exactly", "abc", {3, 0}, "defghij", 7, true},
      {"one too many", "abc", {3, 0}, "defghijk", 7, false},
      {"a full text refuses a character", "abcdefghij", {10, 0}, "k", 0, false},
      {"a replacement counts what it removes", "abcdefghij", {0, 3}, "xyz", 3, true},
      {"a shorter replacement of a text over the limit", "abcdefghijkl", {0, 5}, "xy", 2, true},
      {"a longer one is cut to what it removes", "abcdefghijkl", {0, 2}, "wxyz", 2, false},
      {"characters, not bytes", "жжжжжжжж", {16, 0}, "жжж", 4, false},
      {"a cluster is not split", "abcdefgh", {8, 0}, "x" + family, 1, false},
      {"nor a combining accent", "abcdefgh", {8, 0}, "x" + accented, 1, false},
      {"a range past the end is the end", "abc", {99, 5}, "defghijk", 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FittedEdit fitted = fitMessageLength(c.text, c.range, c.replacement, 10);
    EXPECT_EQ(fitted.acceptedBytes, c.accepted);
    EXPECT_EQ(fitted.whole, c.whole);
    // The longest character in the table has 5 code points, below the limit of 10, so even one
    // that is left out could fit in another message.
    EXPECT_FALSE(fitted.characterTooLong);
  }
}

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// The edit is an insertion at the end of the text, and every paste is too long, so the cases
// differ only in where the cut lands and in whether the character there exceeds a whole message.
TEST(MessageLengthTest, AtTheLimitNoCharacterIsCutInTwoAndOneLongerThanAMessageIsLeftOut) {
  const std::string indicatorU = "\xF0\x9F\x87\xBA";
  // Two code points in 8 bytes. After "x" there is room for 9,999 indicators, which is 4,999 flags
  // and a half; the half is dropped. With one indicator already in the text, the 9,999 that fit
  // complete 5,000 pairs and nothing is dropped.
  const std::string flag = indicatorU + "\xF0\x9F\x87\xB8";  // two regional indicators
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // 5 code points
  const std::string thumbsUpDark = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBF";             // with a skin tone
  const std::string acute = "\xCC\x81";
  const std::string hangulJamo = "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8";  // L V T: one syllable
  const std::string hangulLvAndT = "\xEA\xB0\x80\xE1\x86\xA8";            // LV and T: one syllable
  // 524,288 marks of 2 bytes each, far over the limit. After "abc" they extend the "c", so the
  // character starts before the edit and the accepted length is 0 rather than negative.
  const std::string megabyteOfMarks = repeated(acute, 512 * 1024);
  const std::size_t limit = kMaxMessageCharacters;
  struct Case {
    const char* name;
    std::string text;  // the edit goes at its end
    std::string paste;
    std::size_t accepted;
    bool characterTooLong;
  };
  // The last case tells the two refusals apart: 5,000 letters leave room for 5,000, and the pasted
  // character has 5,001 code points. It is left out whole, but it is under 10,000, so
  // characterTooLong stays false.
  const Case cases[] = {
      {"a letter and 6,000 flags keep whole flags", "", "x" + repeated(flag, 6000), 1 + 4999 * flag.size(), false},
      {"half a flag before the edit pairs with the first indicator", indicatorU, repeated(flag, 6000),
       (limit - 1) * indicatorU.size(), false},
      {"a family joined by zero-width joiners", "", repeated("x", limit - 2) + family, limit - 2, false},
      {"a skin tone stays on its hand", "", repeated("x", limit - 1) + thumbsUpDark, limit - 1, false},
      {"Hangul jamo of one syllable", "", repeated("x", limit - 2) + hangulJamo, limit - 2, false},
      {"a precomposed syllable and its final jamo", "", repeated("x", limit - 1) + hangulLvAndT, limit - 1, false},
      {"a letter with a megabyte of marks is refused whole", "", "a" + ("e" + megabyteOfMarks), 1, true},
      {"marks that belong to the text's last letter", "abc", megabyteOfMarks, 0, true},
      {"a long character that a shorter message could take", repeated("x", limit / 2), "e" + repeated(acute, limit / 2),
       0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No limit is passed, so this also ties the expectations to kMaxMessageCharacters as the
    // default.
    const FittedEdit fitted = fitMessageLength(c.text, {c.text.size(), 0}, c.paste);
    EXPECT_EQ(fitted.acceptedBytes, c.accepted);
    EXPECT_FALSE(fitted.whole);
    EXPECT_EQ(fitted.characterTooLong, c.characterTooLong);
  }
}

// Each "a" is one byte, one code point and one character, so the accepted bytes equal the limit
// exactly and the cut needs no moving back.
TEST(MessageLengthTest, AHugePasteIsCountedOnlyAsFarAsItFits) {
  const std::string paste(10 * 1024 * 1024, 'a');
  const FittedEdit fitted = fitMessageLength("", {0, 0}, paste);
  EXPECT_EQ(fitted.acceptedBytes, kMaxMessageCharacters);
  EXPECT_FALSE(fitted.whole);
}

}  // namespace
}  // namespace wombat
