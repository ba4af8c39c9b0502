/*
 * Checks the parser on texts held in memory: a table of small inputs with the expected map for
 * each, then one text encoded as UTF-16 in both byte orders. Accepted and refused forms go through
 * the same comparison.
 */
#include "wombat/platform/bundle/strings_table.h"

#include <gtest/gtest.h>

namespace wombat::bundle {
namespace {

// An absent `expected` means the input is refused, which differs from the empty table that an
// empty file gives.
struct StringsCase {
  const char* name;
  std::string input;
  std::optional<StringsTable> expected;
};

TEST(StringsTableTest, ReadsTheFormsOfStringsFiles) {
  // In the raw literals the backslashes reach the parser as written; the ordinary ones hold real
  // newlines or bytes. The literal "\xC3\xA9" is apart from "A" because a C++ hex escape would
  // take the "A" as another digit.
  const std::vector<StringsCase> cases = {
      {"plain pair", R"("a" = "b";)", StringsTable{{"a", "b"}}},
      {"comments and blank lines", "/* note */\n\"a\" = \"b\"; // tail\n\n// whole line\n\"c\"=\"d\";",
       StringsTable{{"a", "b"}, {"c", "d"}}},
      {"escapes", R"("k" = "line\nnext\t\"q\" \\ \'";)", StringsTable{{"k", "line\nnext\t\"q\" \\ '"}}},
      {"unicode escape", R"("k" = "\U00e9\u0041";)",
       StringsTable{{"k",
                     "\xC3\xA9"
                     "A"}}},
      {"surrogate pair escape", R"("k" = "\UD83D\UDE00";)", StringsTable{{"k", "\xF0\x9F\x98\x80"}}},
      {"octal escape", R"("k" = "\101";)", StringsTable{{"k", "A"}}},
      {"unquoted key and value", "wb_lib.retry = Retry;", StringsTable{{"wb_lib.retry", "Retry"}}},
      {"key alone", R"("same";)", StringsTable{{"same", "same"}}},
      {"later pair wins", R"("a" = "1"; "a" = "2";)", StringsTable{{"a", "2"}}},
      {"raw UTF-8 kept", "\"k\" = \"Нет сети\";", StringsTable{{"k", "Нет сети"}}},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF\"a\" = \"b\";", StringsTable{{"a", "b"}}},
      {"empty file", "", StringsTable{}},
      {"missing semicolon", R"("a" = "b")", std::nullopt},
      {"unterminated string", R"("a" = "b;)", std::nullopt},
      {"unterminated comment", R"("a" = "b"; /* open)", std::nullopt},
      {"missing value", R"("a" = ;)", std::nullopt},
      {"stray text", R"("a" = "b"; ?)", std::nullopt},
      {"bad unicode escape", R"("a" = "\Uzz";)", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseStringsTable(c.input), c.expected) << c.name;
  }
}

TEST(StringsTableTest, ReadsUtf16WithByteOrderMark) {
  // The emoji needs two UTF-16 units, so this also covers a surrogate pair in the encoding itself,
  // not in an escape.
  const std::u16string text = u"\"wb_lib.no_internet\" = \"Нет сети 😀\";";
  std::string little("\xFF\xFE", 2);
  std::string big("\xFE\xFF", 2);
  for (char16_t unit : text) {
    little.push_back(static_cast<char>(unit & 0xFF));
    little.push_back(static_cast<char>(unit >> 8));
    big.push_back(static_cast<char>(unit >> 8));
    big.push_back(static_cast<char>(unit & 0xFF));
  }
  const StringsTable expected{{"wb_lib.no_internet", "Нет сети 😀"}};
  EXPECT_EQ(parseStringsTable(little), expected);
  EXPECT_EQ(parseStringsTable(big), expected);
  // Without its last byte the text has an odd length and is refused before any parsing.
  EXPECT_EQ(parseStringsTable(little.substr(0, little.size() - 1)), std::nullopt);
}

}  // namespace
}  // namespace wombat::bundle
