/*
 * Checks the exact text `formEncode` produces for each kind of value, and that invalid UTF-8
 * yields no result at all.
 */
#include "wombat/platform/http/parameters.h"

#include <gtest/gtest.h>

namespace wombat::http {
namespace {

TEST(FormEncodeTest, WritesPairsInKeyOrder) {
  using Array = ParameterValue::Array;
  using Dictionary = ParameterValue::Dictionary;
  struct Case {
    const char* name;
    Parameters parameters;
    const char* expected;
  };
  // Order is by byte, so "B" (0x42) precedes "a" (0x61). In the array case 1 and true both become
  // "1", and a space is written as %20, not as a plus sign.
  const Case cases[] = {
      {"empty", {}, ""},
      {"key order", {{"b", "2"}, {"a", "1"}, {"B", "3"}, {"a_b", "4"}}, "B=3&a=1&a_b=4&b=2"},
      {"booleans", {{"t", true}, {"f", false}}, "f=0&t=1"},
      {"numbers", {{"i", 42}, {"n", std::int64_t{-7}}, {"d", 1.5}, {"w", 2.0}}, "d=1.5&i=42&n=-7&w=2.0"},
      {"array", {{"ids", Array{1, "x y", true}}}, "ids%5B%5D=1&ids%5B%5D=x%20y&ids%5B%5D=1"},
      {"dictionary",
       {{"user", Dictionary{{"name", "Ann"}, {"age", 3}, {"tags", Array{"a"}}}}},
       "user%5Bage%5D=3&user%5Bname%5D=Ann&user%5Btags%5D%5B%5D=a"},
      {"escapes", {{"q", "a+b=c&d/e?f~g h%"}}, "q=a%2Bb%3Dc%26d/e?f~g%20h%25"},
      {"unicode", {{"ключ", "é"}}, "%D0%BA%D0%BB%D1%8E%D1%87=%C3%A9"},
      {"empty value", {{"user_agent", ""}}, "user_agent="},
  };
  for (const auto& c : cases) EXPECT_EQ(formEncode(c.parameters), c.expected) << c.name;
}

TEST(FormEncodeTest, FailsOnTextThatIsNotUtf8) {
  EXPECT_FALSE(formEncode({{"k", "\xff"}}));
  EXPECT_FALSE(formEncode({{"\xc3", "v"}}));
  // The bad element follows a good one, so this also checks that a pair already written is not
  // returned as a partial result.
  EXPECT_FALSE(formEncode({{"k", ParameterValue::Array{"ok", "\xfe"}}}));
}

}  // namespace
}  // namespace wombat::http
