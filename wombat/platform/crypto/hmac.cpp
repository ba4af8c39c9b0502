/*
 * Computes an HMAC-SHA256 with OpenSSL's one-shot call and returns it as lower-case hex, starting
 * OpenSSL first so that its set-up takes place without the exit-time clean-up.
 */
#include "wombat/platform/crypto/hmac.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "wombat/platform/crypto/openssl_start.h"
#include "wombat/platform/text/hex.h"

namespace wombat::crypto {

std::string hmacSha256Hex(std::string_view key, std::string_view message) {
  startOpenSsl();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A non-null key pointer is required even for an empty key.
  static const unsigned char empty = 0;
  const void* keyData = key.empty() ? static_cast<const void*>(&empty) : key.data();
  const auto* messageData = message.empty() ? &empty : reinterpret_cast<const unsigned char*>(message.data());
  if (HMAC(EVP_sha256(), keyData, static_cast<int>(key.size()), messageData, message.size(), digest, &length) ==
      nullptr) {
    // An empty string is the only sign of failure, since a digest gives 64 digits.
    return {};
  }
  return text::hexString(digest, length, text::HexCase::lower);
}

}  // namespace wombat::crypto
