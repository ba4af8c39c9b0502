#include "wombat/composer/message_length.h"

#include <gtest/gtest.h>

#include <string>

namespace wombat {
namespace {

TEST(MessageLengthTest, AnEditTakesWhatFitsEndingBetweenCharactersAsTheUserSeesThem) {
  struct Case {
    const char* name;
    std::string text;
    ui::TextRange range;
    std::string replacement;
    std::size_t accepted;
    bool whole;
  };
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
  }
}

TEST(MessageLengthTest, AHugePasteIsCountedOnlyAsFarAsItFits) {
  const std::string paste(10 * 1024 * 1024, 'a');
  const FittedEdit fitted = fitMessageLength("", {0, 0}, paste);
  EXPECT_EQ(fitted.acceptedBytes, kMaxMessageCharacters);
  EXPECT_FALSE(fitted.whole);
}

}  // namespace
}  // namespace wombat
