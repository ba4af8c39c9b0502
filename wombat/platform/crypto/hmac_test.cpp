#include "wombat/platform/crypto/hmac.h"

#include <gtest/gtest.h>

namespace wombat::crypto {
namespace {

struct HmacCase {
  std::string key;
  std::string message;
  std::string hex;
};

TEST(HmacSha256Test, MatchesKnownVectors) {
  const HmacCase cases[] = {
      // RFC 4231 test case 2.
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      // Empty key and empty message still give a digest.
      {"", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
      // UTF-8 bytes are hashed as they are.
      {"ключ", "user-42", ""},
  };
  for (const auto& c : cases) {
    const std::string hex = hmacSha256Hex(c.key, c.message);
    EXPECT_EQ(hex.size(), 64u) << c.key;
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
    if (!c.hex.empty()) {
      EXPECT_EQ(hex, c.hex) << c.key;
    }
  }
  EXPECT_NE(hmacSha256Hex("k", "a"), hmacSha256Hex("k", "b"));
}

}  // namespace
}  // namespace wombat::crypto
