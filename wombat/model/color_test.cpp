/*
 * Tests hex parsing, 0-255 scaling and dynamic colours, together with the symmetric array
 * difference, which has its test here too.
 */
#include "wombat/model/color.h"

#include <gtest/gtest.h>

#include "wombat/model/array_difference.h"

namespace wombat {
namespace {

TEST(ColorTest, FromHex) {
  struct Case {
    const char* text;
    std::optional<Color> color;
  };
  // Pairs are read separately: "#f z000" splits into "f ", "z0" and "00", giving 15, 0 and 0. In
  // "-1FFFFFF" the signed pair is the alpha, so the colour is white but fully transparent.
  const Case cases[] = {
      {"#abc", Color(0xAA / 255.0, 0xBB / 255.0, 0xCC / 255.0, 1.0)},
      {"abc", Color(0xAA / 255.0, 0xBB / 255.0, 0xCC / 255.0, 1.0)},
      {"#FF8000", Color(1.0, 0x80 / 255.0, 0.0, 1.0)},
      {"80FF0000", Color(1.0, 0.0, 0.0, 128 / 255.0)},
      {"#zz0000", Color(0.0, 0.0, 0.0, 1.0)},  // a pair without hexadecimal digits reads as 0
      {"#f z000", Color(15 / 255.0, 0.0, 0.0, 1.0)},
      // A signed pair is held within 0..255 instead of wrapping around.
      {"#-1-1-1", Color(0.0, 0.0, 0.0, 1.0)},
      {"-1FFFFFF", Color(1.0, 1.0, 1.0, 0.0)},
      {"#+f0000", Color(15 / 255.0, 0.0, 0.0, 1.0)},
      {"#ééé", Color(0.0, 0.0, 0.0, 1.0)},  // three characters, though six bytes
      {"#abcde", std::nullopt},
      {"#abcdefa", std::nullopt},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"##abc", std::nullopt},
  };
  for (const auto& c : cases) {
    // Exact comparison of doubles works because the expected values come from the same division by
    // 255.
    EXPECT_EQ(Color::fromHex(c.text), c.color) << c.text;
  }
}

TEST(ColorTest, ScalesAndResolvesDynamicColours) {
  EXPECT_EQ(Color::fromRgb255(255, 51, 0, 0.5), Color(1.0, 0.2, 0.0, 0.5));
  Color light(1, 1, 1, 1);
  Color dark(0, 0, 0, 1);
  Color both = Color::dynamic(light, dark);
  EXPECT_TRUE(both.isDynamic());
  EXPECT_EQ(both.resolved(false), light);
  EXPECT_EQ(both.resolved(true), dark);
  // The plain colour matches the light half, yet the two differ because only one has a dark
  // colour.
  EXPECT_FALSE(both == light);
  EXPECT_EQ(light.resolved(true), light);
}

TEST(ArrayDifferenceTest, SymmetricDifferenceCountsDuplicatesOnce) {
  // The difference comes out of hash sets in no fixed order, so results are sorted before
  // comparing.
  auto sorted = [](std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(difference<int>({1, 2, 3}, {1, 2, 3}), std::vector<int>{});
  // The 2 occurs on both sides and drops out; the repeated 1 and 3 appear once each.
  EXPECT_EQ(sorted(difference<int>({1, 1, 2, 5}, {2, 3, 3})), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(sorted(difference<int>({}, {4, 4})), std::vector<int>{4});
}

}  // namespace
}  // namespace wombat
