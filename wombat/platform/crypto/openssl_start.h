#pragma once

namespace wombat::crypto {

/// Starts OpenSSL for the process, once, before any other use of it (libcurl, the WebSocket's TLS,
/// the HMAC): without its exit-time clean-up. The WebSocket I/O thread lives until the process ends
/// and may still be releasing a TLS session while exit handlers run; OpenSSL freeing its global
/// locks then would race with it. Its memory goes with the process instead. Thread-safe.
void startOpenSsl();

}  // namespace wombat::crypto
