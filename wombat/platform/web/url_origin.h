#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wombat::web {

/// The parts of a URL of the form "scheme://[user@]host[:port][/path][?query][#fragment]", as
/// GLib's URI parser (RFC 3986) reports them: the host keeps its case and escapes, since for
/// schemes other than http(s) it is an opaque name; the query stays as written.
struct UrlParts {
  std::string scheme;  // lower-cased: schemes are case-insensitive
  std::string host;
  std::optional<std::string> port;
  std::optional<std::string> query;
};

/// The parts of `url`; none when it has no scheme followed by "//", does not parse, holds a
/// blank or control byte, or writes its authority with a character outside RFC 3986's (such as
/// a backslash, which browsers and RFC 3986 parsers read differently).
std::optional<UrlParts> splitUrl(std::string_view url);

/// The web origin of `url`: "scheme://host" with scheme and host lower-cased and the port kept
/// unless it is the scheme's default; none for a URL without a host.
std::optional<std::string> originOf(std::string_view url);

}  // namespace wombat::web
