/*
 * Draws 100 UUIDs and checks the layout of each and that no two are equal.
 */
#include "wombat/platform/crypto/uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace wombat::crypto {
namespace {

TEST(UuidTest, IsAVersionFourUuidInUpperCaseAndNeverRepeats) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string uuid = randomUuidString();
    ASSERT_EQ(uuid.size(), 36u);
    for (std::size_t at : {8u, 13u, 18u, 23u}) EXPECT_EQ(uuid[at], '-') << uuid;
    EXPECT_EQ(uuid[14], '4') << uuid;
    // The top two bits of this byte are fixed at 10, so its first digit is 8, 9, A or B.
    EXPECT_NE(std::string("89AB").find(uuid[19]), std::string::npos) << uuid;
    EXPECT_EQ(uuid.find_first_not_of("0123456789ABCDEF-"), std::string::npos) << uuid;
    EXPECT_TRUE(seen.insert(uuid).second);
  }
}

}  // namespace
}  // namespace wombat::crypto
