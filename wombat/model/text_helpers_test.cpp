/*
 * Pins the text helpers with literal inputs and expected results, mostly as tables whose loop
 * prints the failing input. The cases concentrate on what byte-wise code would get wrong:
 * multi-byte characters, joined emoji, Unicode blanks and invalid UTF-8. HTML is compared as final
 * text, so parser and collector are tested together.
 */
#include "wombat/model/text_helpers.h"

#include <gtest/gtest.h>

namespace wombat {
namespace {

using Groups = std::vector<std::string>;

TEST(TextHelpersTest, URLEncodeKeepsPercentSlashAndQuestionMark) {
  EXPECT_EQ(URLEncode("a b:#[]@!$&'()*+,;=/?%~-._"), "a%20b%3A%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D/?%~-._");
  // One character of two bytes gives two escapes.
  EXPECT_EQ(URLEncode("é"), "%C3%A9");
  EXPECT_EQ(URLEncode(""), "");
}

TEST(TextHelpersTest, GroupCountsGraphemeClusters) {
  EXPECT_EQ(group("abcde", 2), (Groups{"ab", "cd", "e"}));
  EXPECT_EQ(group("abcde", 0), Groups{});
  EXPECT_EQ(group("abcde", -3), Groups{});
  EXPECT_EQ(group("", 2), Groups{});
  // A size beyond the length gives one short group, not an empty result.
  EXPECT_EQ(group("abc", 5), Groups{"abc"});
  // A family emoji and a flag are one character each; e with a combining accent too.
  EXPECT_EQ(group("👨‍👩‍👧🇩🇪e\u0301x", 1), (Groups{"👨‍👩‍👧", "🇩🇪", "e\u0301", "x"}));
}

TEST(TextHelpersTest, TrimRemovesUnicodeWhiteSpaceAndLineBreaksAtBothEnds) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  // The second row is made up of blanks alone, where both walks of trim meet. In the last row the
  // blanks lie inside the broken bytes, so nothing is removed.
  const Case cases[] = {
      {"  a b \n", "a b"},
      {"\t\r\n\v\f", ""},
      {"\u00A0\u2003x\u2028\u3000", "x"},  // no-break, em space, line separator, ideographic space
      {"\u0085y\u0085", "y"},
      {"\u200Bz", "\u200Bz"},  // zero-width space is no white space
      {"", ""},
      {"\xFF a \xFF", "\xFF a \xFF"},  // broken bytes are kept, never crash
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim(c.text), c.trimmed) << c.text;
  }
  EXPECT_TRUE(isEmpty(" \n\u3000"));
  EXPECT_FALSE(isEmpty(" . "));
}

TEST(TextHelpersTest, HtmlToPlainText) {
  struct Case {
    std::string html;
    std::optional<std::string> text;
  };
  // A blank run at the start vanishes while one at the end leaves a single space. An absent result
  // stands for invalid UTF-8, whereas an empty text or a lone image gives "".
  const Case cases[] = {
      {"&#128512;", "😀"},
      {"&#x1F4DA;", "📚"},
      {"📚", "📚"},
      {"plain text", "plain text"},
      {"<b>bold</b> &amp; <i>it</i>", "bold & it"},
      {"<p>one</p><p>two</p>", "one\ntwo"},
      {"a<br>b", "a\nb"},
      {"<script>alert(1)</script>x", "x"},
      {"  spaced \n  out ", "spaced out "},
      {"<img src=\"http://example.com/x.png\">", ""},
      {"", ""},
      {"\xC3\x28", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(htmlToPlainText(c.html), c.text) << c.html;
  }
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<div>";
  deep += "x";
  // Tests only that a result is present, not that it contains the "x", which sits deeper than the
  // collector descends.
  EXPECT_TRUE(htmlToPlainText(deep));
}

}  // namespace
}  // namespace wombat
