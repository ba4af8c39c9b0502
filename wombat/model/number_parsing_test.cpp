/*
 * Runs both text-to-number readers over tables of texts, each paired with the expected number or
 * with an absent value for a refusal. The tables cover signs, range limits, stray characters and
 * absent input; not-a-number is checked apart from them.
 */
#include "wombat/model/number_parsing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wombat {
namespace {

// An exponent too large for a double, as in 1e999, gives infinity rather than a refusal. The NUL
// cases pass an explicit length so the bytes after the NUL are kept, and their literals are split
// so that the digit is not read as part of the octal escape.
TEST(NumberParsingTest, DoubleFromText) {
  struct Case {
    std::optional<std::string> text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"1.5", 1.5},
      {"-2e3", -2000.0},
      {"0x1p4", 16.0},
      {"+7", 7.0},
      {".5", 0.5},
      {"1e999", INFINITY},
      {"inf", INFINITY},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"\t1", std::nullopt},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
      {"1,5", std::nullopt},
      {"abc", std::nullopt},
      {std::string("1\0"
                   "2",
                   3),
       std::nullopt},
      {std::string("\0"
                   "1",
                   2),
       std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(doubleFromText(c.text), c.value) << c.text.value_or("<absent>");
  }
  // Not-a-number is unequal even to itself, so an equality check in the table could not pass.
  auto nan = doubleFromText(std::string("nan"));
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
}

// 9223372036854775808 fits while it is built as a negative and is refused only when the sign is
// turned; with a minus, a final 9 is refused before it is added.
TEST(NumberParsingTest, IntFromText) {
  struct Case {
    std::optional<std::string> text;
    std::optional<std::int64_t> value;
  };
  const Case cases[] = {
      {"+7", 7},
      {"007", 7},
      {"-0", 0},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"10000000000000000000", std::nullopt},
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"1 2", std::nullopt},
      {" 1", std::nullopt},
      {"1.0", std::nullopt},
      {"1_000", std::nullopt},
      {"0x10", std::nullopt},
      {"١٢", std::nullopt},  // digits of other scripts are no ASCII digits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(intFromText(c.text), c.value) << c.text.value_or("<absent>");
  }
}

}  // namespace
}  // namespace wombat
