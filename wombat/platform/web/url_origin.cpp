#include "wombat/platform/web/url_origin.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace wombat::web {

namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};

// What RFC 3986 allows in an authority (user information, host, port) as written. A browser reads
// some other characters differently from RFC 3986 parsers: for it a backslash ends the host, so
// "https://evil\@trusted/" is a page of "evil", where GLib would report "trusted".
bool isAuthorityCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalnum(u)) return true;
  return std::string_view("-._~%!$&'()*+,;=:@[]").find(c) != std::string_view::npos;
}

// Whether the authority of `url` (after its "scheme://", up to the path, query or fragment) holds
// only characters on which every URL parser agrees, and the whole URL no blank or control byte.
bool isUnambiguous(std::string_view url) {
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return false;
  }
  const std::size_t start = url.find("://");
  if (start == std::string_view::npos) return true;
  const std::size_t end = url.find_first_of("/?#", start + 3);
  const std::string_view authority = url.substr(start + 3, end == std::string_view::npos ? url.npos : end - start - 3);
  return std::all_of(authority.begin(), authority.end(), isAuthorityCharacter);
}

// Whether the host GLib reports is one a browser reports the same way: an IPv6 literal of hex
// digits, colons and dots, or a name or IPv4 address without the authority's delimiters. GLib
// takes "[::1@@]" apart differently from a browser.
bool isPlainHost(std::string_view host) {
  if (host.find(':') != std::string_view::npos) {
    return std::all_of(host.begin(), host.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
  }
  return host.find_first_of("@[]") == std::string_view::npos;
}

}  // namespace

std::optional<UrlParts> splitUrl(std::string_view url) {
  if (url.find("://") == std::string_view::npos || !isUnambiguous(url)) return std::nullopt;
  const std::string text(url);
  // Encoded: the query and the host come back as written, escapes and case kept.
  std::unique_ptr<GUri, UriDeleter> uri(
      g_uri_parse(text.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), nullptr));
  if (!uri) return std::nullopt;
  const char* host = g_uri_get_host(uri.get());
  if (!host || !isPlainHost(host)) return std::nullopt;
  UrlParts parts;
  parts.scheme = lowered(g_uri_get_scheme(uri.get()));
  parts.host = host;
  // GLib gives an IPv6 literal without its brackets; an origin writes them.
  if (parts.host.find(':') != std::string::npos) parts.host = "[" + parts.host + "]";
  if (const int port = g_uri_get_port(uri.get()); port >= 0) parts.port = std::to_string(port);
  if (const char* query = g_uri_get_query(uri.get())) parts.query = query;
  return parts;
}

std::optional<std::string> originOf(std::string_view url) {
  auto parts = splitUrl(url);
  if (!parts || parts->host.empty()) return std::nullopt;
  std::string origin = parts->scheme + "://" + lowered(parts->host);
  const bool defaultPort = parts->port && ((parts->scheme == "http" && *parts->port == "80") ||
                                           (parts->scheme == "https" && *parts->port == "443"));
  if (parts->port && !defaultPort) origin += ":" + *parts->port;
  return origin;
}

}  // namespace wombat::web
