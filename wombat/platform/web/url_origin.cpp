#include "wombat/platform/web/url_origin.h"

#include <algorithm>
#include <cctype>

namespace wombat::web {

namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool isSchemeCharacter(char c, bool first) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalpha(u)) return true;
  return !first && (std::isdigit(u) || c == '+' || c == '-' || c == '.');
}

}  // namespace

std::optional<UrlParts> splitUrl(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!isSchemeCharacter(url[i], i == 0)) return std::nullopt;
  }
  if (url.substr(colon + 1, 2) != "//") return std::nullopt;
  UrlParts parts;
  parts.scheme = lowered(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 3);
  const std::size_t fragment = rest.find('#');
  if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);
  const std::size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    parts.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  std::string_view authority = rest.substr(0, rest.find('/'));
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  // A port is the digits after the last ":" that is not inside an IPv6 literal.
  const std::size_t portColon = authority.rfind(':');
  const std::size_t bracket = authority.rfind(']');
  if (portColon != std::string_view::npos && (bracket == std::string_view::npos || portColon > bracket)) {
    parts.port = std::string(authority.substr(portColon + 1));
    authority = authority.substr(0, portColon);
  }
  parts.host = std::string(authority);
  return parts;
}

std::optional<std::string> originOf(std::string_view url) {
  auto parts = splitUrl(url);
  if (!parts || parts->host.empty()) return std::nullopt;
  std::string origin = parts->scheme + "://" + lowered(parts->host);
  const bool defaultPort = parts->port && ((parts->scheme == "http" && *parts->port == "80") ||
                                           (parts->scheme == "https" && *parts->port == "443"));
  if (parts->port && !parts->port->empty() && !defaultPort) origin += ":" + *parts->port;
  return origin;
}

}  // namespace wombat::web
