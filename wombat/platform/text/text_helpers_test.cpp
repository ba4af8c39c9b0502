#include <gtest/gtest.h>

#include <string>

#include "wombat/platform/text/enum_names.h"
#include "wombat/platform/text/hex.h"
#include "wombat/platform/text/utf16.h"
#include "wombat/platform/text/utf8.h"

namespace wombat::text {
namespace {

TEST(Hex, WritesAndReadsBothCases) {
  const unsigned char bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
  EXPECT_EQ(hexString(bytes, sizeof bytes, HexCase::lower), "000fa5ff");
  EXPECT_EQ(hexString(bytes, sizeof bytes, HexCase::upper), "000FA5FF");
  EXPECT_EQ(hexByteAt("%a5", 1), 0xA5);
  EXPECT_EQ(hexByteAt("%A5", 1), 0xA5);
  EXPECT_EQ(hexByteAt("%g5", 1), -1);
  EXPECT_EQ(hexByteAt("%5", 1), -1);  // one digit left
  EXPECT_EQ(hexValue('/'), -1);
  EXPECT_EQ(hexValue(':'), -1);
}

TEST(Utf8, SequenceLengthsAndMalformedForms) {
  struct Case {
    std::string text;
    std::size_t length;  // of the sequence at index 0
  };
  const Case cases[] = {
      {"a", 1},
      {"\xC3\xA9", 2},          // é
      {"\xE2\x82\xAC", 3},      // €
      {"\xF0\x9F\x98\x80", 4},  // U+1F600
      {"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF, the last code point
      {"\x80", 0},              // stray continuation byte
      {"\xC0\xAF", 0},          // overlong "/"
      {"\xC1\xBF", 0},          // overlong
      {"\xE0\x80\xAF", 0},      // overlong three-byte form
      {"\xF0\x80\x80\xAF", 0},  // overlong four-byte form
      {"\xED\xA0\x80", 0},      // surrogate U+D800
      {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 0},  // lead byte that never starts a sequence
      {"\xE2\x82", 0},          // truncated at the end of the text
      {"\xE2\x41\xAC", 0},      // ASCII where a continuation byte belongs
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8SequenceLength(c.text, 0), c.length) << testing::PrintToString(c.text);
    EXPECT_EQ(isValidUtf8(c.text), c.length != 0) << testing::PrintToString(c.text);
  }
  EXPECT_TRUE(isValidUtf8(""));
  EXPECT_TRUE(isValidUtf8("caf\xC3\xA9 \xE2\x82\xAC"));
  EXPECT_FALSE(isValidUtf8("caf\xC3"));  // broken only at the very end
}

enum class Sample { first, second };
constexpr std::array<std::string_view, 2> kSampleNames = {"first", "second_name"};

TEST(EnumNames, BothDirections) {
  EXPECT_EQ(enumName(kSampleNames, Sample::second), "second_name");
  EXPECT_EQ(enumName(kSampleNames, static_cast<Sample>(7)), "");
  EXPECT_EQ(enumFromName<Sample>(kSampleNames, "first"), Sample::first);
  EXPECT_EQ(enumFromName<Sample>(kSampleNames, "First"), std::nullopt);
  EXPECT_EQ(enumFromName<Sample>(kSampleNames, ""), std::nullopt);
}

// Both directions, with what is not well-formed on either side written as U+FFFD.
TEST(Utf16, ConvertsBothWaysAndReplacesWhatIsNotWellFormed) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  };
  const Case wellFormed[] = {
      {"empty", "", u""},
      {"ASCII with a NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
      {"beyond U+FFFF as a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const auto& c : wellFormed) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8);
  }
  EXPECT_EQ(utf8ToUtf16("a\xFF"
                        "b"),
            u"a\uFFFDb");
  EXPECT_EQ(utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD") << "a truncated sequence, byte by byte";
  EXPECT_EQ(utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD") << "an encoded surrogate";
  EXPECT_EQ(utf16ToUtf8(std::u16string{u'x', char16_t(0xD800)}), "x\xEF\xBF\xBD") << "a lone high surrogate";
  EXPECT_EQ(utf16ToUtf8(std::u16string{char16_t(0xDC00), u'y'}), "\xEF\xBF\xBDy") << "a lone low surrogate";
}

}  // namespace
}  // namespace wombat::text
