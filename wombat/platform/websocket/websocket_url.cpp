#include "wombat/platform/websocket/websocket_url.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace wombat::websocket {

namespace {
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The port as the canonical number (no leading zeros) when `port` is 1 to 65535 in decimal.
std::optional<std::string> canonicalPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return std::nullopt;
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  const int value = std::stoi(std::string(port));
  if (value <= 0 || value > 65535) return std::nullopt;
  return std::to_string(value);
}

// Everything here ends up in the handshake's request line and Host header: a space, a control
// byte or a non-ASCII byte there would end the line early or smuggle in a header of its own.
bool isVisibleAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// A host name or IPv4 address: no ":" (that would be a second port separator) and no brackets.
bool isValidNameHost(std::string_view host) {
  return !host.empty() && host.find_first_of(":[]") == std::string_view::npos;
}

// The inside of "[...]": an IPv6 address of hexadecimal digits, ":" and ".".
bool isValidIpv6Literal(std::string_view host) {
  return host.find(':') != std::string_view::npos && std::all_of(host.begin(), host.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
         });
}
}  // namespace

std::string WebSocketUrl::hostField() const {
  const bool isDefaultPort = (secure && port == "443") || (!secure && port == "80");
  const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return isDefaultPort ? shownHost : shownHost + ":" + port;
}

std::optional<WebSocketUrl> parseWebSocketUrl(std::string_view url) {
  if (!isVisibleAscii(url)) return std::nullopt;
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  WebSocketUrl parsed;
  const auto scheme = url.substr(0, schemeEnd);
  if (equalsIgnoringCase(scheme, "wss")) {
    parsed.secure = true;
  } else if (!equalsIgnoringCase(scheme, "ws")) {
    return std::nullopt;
  }
  auto rest = url.substr(schemeEnd + 3);
  const auto authorityEnd = rest.find_first_of("/?#");
  const auto authority = rest.substr(0, authorityEnd);
  auto remainder = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;

  std::string_view host;
  std::string_view afterHost;
  if (authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    if (!isValidIpv6Literal(host)) return std::nullopt;
    afterHost = authority.substr(close + 1);
  } else {
    const auto colon = authority.find(':');
    host = authority.substr(0, colon);
    if (!isValidNameHost(host)) return std::nullopt;
    afterHost = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
  }
  if (afterHost.empty()) {
    parsed.port = parsed.secure ? "443" : "80";
  } else {
    if (afterHost.front() != ':') return std::nullopt;
    auto port = canonicalPort(afterHost.substr(1));
    if (!port) return std::nullopt;
    parsed.port = std::move(*port);
  }
  parsed.host = std::string(host);

  const auto fragment = remainder.find('#');
  if (fragment != std::string_view::npos) remainder = remainder.substr(0, fragment);
  if (remainder.empty() || remainder.front() == '?') {
    // Appended rather than "/" + text: GCC 12 misreports an overlap when it inlines copying a one-character
    // literal into a string (GCC bug 105329).
    parsed.target = std::string("/").append(remainder);
  } else {
    parsed.target = std::string(remainder);
  }
  return parsed;
}

}  // namespace wombat::websocket
