#include "wombat/platform/websocket/websocket_url.h"

#include <algorithm>
#include <cctype>

namespace wombat::websocket {

namespace {
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool isValidPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  const int value = std::stoi(std::string(port));
  return value > 0 && value <= 65535;
}
}  // namespace

std::string WebSocketUrl::hostField() const {
  const bool isDefaultPort = (secure && port == "443") || (!secure && port == "80");
  const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return isDefaultPort ? shownHost : shownHost + ":" + port;
}

std::optional<WebSocketUrl> parseWebSocketUrl(std::string_view url) {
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
  std::string_view port;
  if (authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    const auto after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
      if (!isValidPort(port)) return std::nullopt;
    }
  } else {
    const auto colon = authority.rfind(':');
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = authority.substr(colon + 1);
      if (!isValidPort(port)) return std::nullopt;
    }
  }
  if (host.empty()) return std::nullopt;
  parsed.host = std::string(host);
  parsed.port = port.empty() ? (parsed.secure ? "443" : "80") : std::string(port);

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
