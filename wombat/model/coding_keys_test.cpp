/*
 * Verifies the key table by walking all enum values in both directions, then spot-checks single
 * keys and refusals.
 */
#include "wombat/model/coding_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

namespace wombat {
namespace {

TEST(CodingKeys, RawValuesRoundTripAndAreUnique) {
  std::set<std::string_view> seen;
  // Casting the counter reaches each case without listing them. An empty text would reveal a table
  // shorter than the enum, and a failed insert a text used twice.
  for (std::size_t i = 0; i < kCodingKeysCount; ++i) {
    const auto key = static_cast<CodingKeys>(i);
    const std::string_view text = rawValue(key);
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(seen.insert(text).second) << text;
    EXPECT_EQ(codingKeysFromRawValue(text), key);
    EXPECT_EQ(codingKeysFromStringValue(stringValue(key)), key);
    EXPECT_EQ(intValue(key), std::nullopt);
  }
  EXPECT_EQ(seen.size(), 76u);
}

TEST(CodingKeys, SpotChecksAndRefusals) {
  EXPECT_EQ(rawValue(CodingKeys::id), "id");
  EXPECT_EQ(rawValue(CodingKeys::replyType), "reply_type");
  EXPECT_EQ(rawValue(CodingKeys::nextBeforePosition), "next_before_position");
  EXPECT_EQ(rawValue(CodingKeys::removed), "removed");
  EXPECT_EQ(codingKeysFromRawValue("paginate_include"), CodingKeys::paginateIncluding);
  // Lookup goes by the JSON text, not the case name: paginateIncluding is spelled
  // "paginate_include". Case matters as well, so "ID" finds nothing.
  EXPECT_EQ(codingKeysFromRawValue("paginate_including"), std::nullopt);
  EXPECT_EQ(codingKeysFromRawValue("ID"), std::nullopt);
  EXPECT_EQ(codingKeysFromRawValue("replyType"), std::nullopt);
  EXPECT_EQ(codingKeysFromIntValue(0), std::nullopt);
  std::unordered_set<CodingKeys> hashed{CodingKeys::id, *codingKeysFromRawValue("id")};
  EXPECT_EQ(hashed.size(), 1u);
}

}  // namespace
}  // namespace wombat
