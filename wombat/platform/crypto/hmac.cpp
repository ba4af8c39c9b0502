#include "wombat/platform/crypto/hmac.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace wombat::crypto {

std::string hmacSha256Hex(std::string_view key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A non-null key pointer is required even for an empty key.
  static const unsigned char empty = 0;
  const void* keyData = key.empty() ? static_cast<const void*>(&empty) : key.data();
  const auto* messageData =
      message.empty() ? &empty : reinterpret_cast<const unsigned char*>(message.data());
  if (HMAC(EVP_sha256(), keyData, static_cast<int>(key.size()), messageData, message.size(), digest,
           &length) == nullptr) {
    return {};
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 0x0f]);
  }
  return out;
}

}  // namespace wombat::crypto
