/*
 * Pins the short-code table: how many names there are, which characters and lengths they use, and
 * the exact names of chosen cases. One test scans every row for totals and uniqueness, while the
 * other compares whole rows, order included. The first name of a row carries weight beyond lookup,
 * since emojiEscapedString writes that one.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "wombat/emoji/emoji.h"

namespace wombat {
namespace {

using Names = std::vector<std::string_view>;

TEST(EmojiShortcodeTableTest, CountsAlphabetAndUniqueness) {
  std::map<std::size_t, int> rowsBySize;
  std::set<std::string_view> all;
  std::size_t total = 0, longest = 0, shortest = 100;
  for (Emoji e : Emoji::allCases()) {
    auto names = e.shortcodes();
    rowsBySize[names.size()]++;
    for (auto name : names) {
      ++total;
      all.insert(name);
      longest = std::max(longest, name.size());
      shortest = std::min(shortest, name.size());
      // A colon must stay out of the alphabet: the conversion looks up the text between two
      // neighbouring colons, so a name holding one could never be found.
      EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-+"), std::string_view::npos) << name;
    }
  }
  EXPECT_EQ(total, 4250u);
  EXPECT_EQ(all.size(), 4250u) << "a name belongs to two cases or stands twice in a row";
  // The row sizes add up to both totals: 1403 + 1345 + 51 + 1 is 2800 cases, and 1403 + 2*1345 +
  // 3*51 + 4 is 4250 names.
  EXPECT_EQ(rowsBySize, (std::map<std::size_t, int>{{1, 1403}, {2, 1345}, {3, 51}, {4, 1}}));
  EXPECT_EQ(shortest, 1u);
  // EmojiShortcodeIndex keeps a length in one byte and skips names above 255, so this maximum
  // leaves ample room.
  EXPECT_EQ(longest, 59u);
  EXPECT_TRUE(all.contains("raised_hand_with_part_between_middle_and_ring_fingers_tone1"));
}

TEST(EmojiShortcodeTableTest, Rows) {
  // Several constants differ from their names because a C++ identifier cannot start with a digit,
  // contain a hyphen or be a keyword: height_ball is "8ball", e_mail is "e-mail" and new_ is
  // "new".
  const std::vector<std::pair<Emoji, Names>> rows = {
      {Emoji::thumbsup, {"thumbsup", "+1", "thumbup"}},
      {Emoji::thumbsup_tone3, {"thumbsup_tone3", "+1_tone3", "thumbup_tone3"}},
      {Emoji::levitate_tone2,
       {"levitate_tone2", "man_in_business_suit_levitating_tone2",
        "man_in_business_suit_levitating_medium_light_skin_tone"}},
      {Emoji::blond_haired_woman_tone2, {"blond-haired_woman_tone2", "blond-haired_woman_medium_light_skin_tone"}},
      {Emoji::blond_haired_person_tone5, {"blond_haired_person_tone5", "person_with_blond_hair_tone5"}},
      {Emoji::person_golfing_tone1, {"person_golfing_tone1", "person_golfing_light_skin_tone"}},
      {Emoji::person_in_bed_tone4, {"person_in_bed_tone4", "person_in_bed_medium_dark_skin_tone"}},
      {Emoji::fingers_crossed, {"fingers_crossed", "hand_with_index_and_middle_finger_crossed"}},
      {Emoji::fingers_crossed_tone2, {"fingers_crossed_tone2", "hand_with_index_and_middle_fingers_crossed_tone2"}},
      {Emoji::man_in_tuxedo, {"man_in_tuxedo"}},
      {Emoji::man_in_tuxedo_tone5, {"man_in_tuxedo_tone5", "tuxedo_tone5"}},
      {Emoji::flag_us, {"flag_us", "us"}},
      {Emoji::flag_tm, {"flag_tm", "turkmenistan"}},
      {Emoji::flag_sa, {"flag_sa", "saudiarabia", "saudi"}},
      {Emoji::tm, {"tm"}},
      {Emoji::height_ball, {"8ball"}},
      {Emoji::hundred, {"100"}},
      {Emoji::e_mail, {"e-mail", "email"}},
      {Emoji::fleur_de_lis, {"fleur-de-lis"}},
      {Emoji::tone1, {"tone1"}},
      {Emoji::poop, {"poop", "shit", "hankey", "poo"}},
      {Emoji::grinning, {"grinning"}},
      {Emoji::new_, {"new"}},
  };
  for (const auto& [emoji, names] : rows) EXPECT_EQ(emoji.shortcodes(), names) << names.front();
}

}  // namespace
}  // namespace wombat
