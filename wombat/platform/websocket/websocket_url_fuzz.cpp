// Feeds arbitrary bytes to the WebSocket URL splitter. What it accepts goes straight into the
// opening handshake's request line and Host header, so beyond not crashing: every part must be
// visible ASCII, the port a canonical number in 1..65535, the target a path, and the URL rebuilt
// from the Host header and the target must split into the same parts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "wombat/platform/websocket/websocket_url.h"

namespace {

void fail(const char* why, std::string_view input) {
  std::fprintf(stderr, "%s: %.*s\n", why, static_cast<int>(input.size()), input.data());
  std::abort();
}

bool isVisibleAscii(std::string_view text) {
  for (const char c : text) {
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using wombat::websocket::parseWebSocketUrl;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto url = parseWebSocketUrl(input);
  if (!url) return 0;

  if (url->host.empty() || !isVisibleAscii(url->host) || !isVisibleAscii(url->target)) {
    fail("host or target holds a byte a request line cannot carry", input);
  }
  if (url->host.find_first_of("/?#@[]") != std::string::npos) fail("host holds a delimiter", input);
  if (url->target.front() != '/' || url->target.find('#') != std::string::npos) fail("target is not a path", input);
  const std::string port = url->port;
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
      port.front() == '0' || std::stoi(port) > 65535) {
    fail("port is not a canonical number in 1..65535", input);
  }

  const std::string rebuilt = std::string(url->secure ? "wss" : "ws") + "://" + url->hostField() + url->target;
  const auto again = parseWebSocketUrl(rebuilt);
  if (!again || again->secure != url->secure || again->host != url->host || again->port != url->port ||
      again->target != url->target) {
    fail("the URL rebuilt from the Host header and target splits differently", input);
  }
  return 0;
}
