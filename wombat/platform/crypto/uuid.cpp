#include "wombat/platform/crypto/uuid.h"

#include <openssl/rand.h>

#include <array>
#include <random>

#include "wombat/platform/text/hex.h"

namespace wombat::crypto {

std::string randomUuidString() {
  std::array<unsigned char, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    std::random_device device;  // OpenSSL's generator failing is rare; the kernel's is enough
    for (auto& b : bytes) b = static_cast<unsigned char>(device());
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    text::appendHexByte(out, bytes[i], text::HexCase::upper);
  }
  return out;
}

}  // namespace wombat::crypto
