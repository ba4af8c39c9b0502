#include "wombat/platform/crypto/openssl_start.h"

#include <openssl/crypto.h>

namespace wombat::crypto {

void startOpenSsl() {
  // OpenSSL decides on its exit handler at the first initialisation only; later calls (curl's,
  // Boost.Asio's) find it started and register none.
  static const bool started = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
  (void)started;
}

}  // namespace wombat::crypto
