#include "wombat/platform/crypto/uuid.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <random>

#include "wombat/platform/text/hex.h"

namespace wombat::crypto {

std::string randomUuidString() {
  // Straight from the kernel: OpenSSL's generator would first set itself up (a few milliseconds
  // of the first call, which falls in the library's setup), and 16 bytes need none of it.
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled < bytes.size()) {
    std::random_device device;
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
