#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wombat::web {

/// The parts of a URL of the form "scheme://[user@]host[:port][/path][?query][#fragment]", as
/// written: the host keeps its case, since for schemes other than http(s) it is an opaque name.
struct UrlParts {
  std::string scheme;  // lower-cased: schemes are case-insensitive
  std::string host;
  std::optional<std::string> port;
  std::optional<std::string> query;
};

/// The parts of `url`; none when it has no scheme followed by "//".
std::optional<UrlParts> splitUrl(std::string_view url);

/// The web origin of `url`: "scheme://host" with scheme and host lower-cased and the port kept
/// unless it is the scheme's default; none for a URL without a host.
std::optional<std::string> originOf(std::string_view url);

}  // namespace wombat::web
