/*
 * Checks Emoji as a small value type whose identity is its case index: enumeration, equality,
 * hashing and use in constant expressions all have to agree on that index.
 */
#include "wombat/emoji/emoji.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace wombat {
namespace {

TEST(EmojiTest, AllCasesListsEveryCaseInDeclarationOrder) {
  auto cases = Emoji::allCases();
  ASSERT_EQ(cases.size(), 2800u);
  EXPECT_EQ(cases.front(), Emoji::pound_symbol);
  EXPECT_EQ(cases.back(), Emoji::nazar_amulet);
  EXPECT_EQ(cases[1853], Emoji::grinning);
  EXPECT_EQ(cases[1], Emoji::hash);
  EXPECT_EQ(cases[245], Emoji::new_);
  // The glyph and short-code indexes store bare row numbers, so a case's position and its index()
  // have to match.
  for (std::size_t i = 0; i < cases.size(); ++i) ASSERT_EQ(cases[i].index(), i);
}

TEST(EmojiTest, TwoReadsOfAllCasesAreEqual) { EXPECT_EQ(Emoji::allCases(), Emoji::allCases()); }

TEST(EmojiTest, EqualityAndHashFollowTheCaseIndex) {
  EXPECT_NE(Emoji::zero, Emoji::digit_zero);
  Emoji copy = Emoji::zero;
  EXPECT_EQ(copy, Emoji::zero);
  std::hash<Emoji> hasher;
  EXPECT_EQ(hasher(copy), hasher(Emoji::zero));
  // The hash must equal that of the bare index, here 1853 for grinning.
  EXPECT_EQ(hasher(Emoji::grinning), std::hash<std::uint16_t>{}(1853));

  std::unordered_set<Emoji> set;
  for (Emoji e : Emoji::allCases()) set.insert(e);
  EXPECT_EQ(set.size(), 2800u);
  EXPECT_TRUE(set.contains(Emoji::flag_us));
}

TEST(EmojiTest, CasesAreConstantExpressions) {
  constexpr Emoji e = Emoji::thumbsup;
  static_assert(e == Emoji::thumbsup);
  // Indexes start at 0, so the last of 2800 cases is 2799.
  static_assert(Emoji::nazar_amulet.index() == 2799);
  static_assert(sizeof(Emoji) == 2);
  EXPECT_EQ(e.shortcodes().front(), "thumbsup");
}

}  // namespace
}  // namespace wombat
