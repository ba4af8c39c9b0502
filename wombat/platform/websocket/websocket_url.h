#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wombat::websocket {

/// The parts of a ws:// or wss:// URL that the opening handshake needs.
struct WebSocketUrl {
  bool secure = false;
  std::string host;    // without brackets for an IPv6 literal
  std::string port;    // explicit (without leading zeros) or the scheme's default
  std::string target;  // path and query, at least "/"
  /// The Host header value: the host, and the port when it is not the scheme's default.
  std::string hostField() const;
};

/// Splits a ws:// or wss:// URL; gives none for any other scheme, a missing or malformed host
/// (a name with ":" or brackets, a bracketed literal that is not IPv6), user information, a bad
/// port, or any byte that is not visible ASCII (spaces, control and non-ASCII bytes must come
/// percent-encoded). The port is kept as its canonical number.
std::optional<WebSocketUrl> parseWebSocketUrl(std::string_view url);

}  // namespace wombat::websocket
