#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "wombat/platform/http/http_types.h"
#include "wombat/platform/http/url.h"

namespace wombat::http {

/// Which redirects a request may follow.
enum class RedirectRule {
  /// API calls: only within the origin they were sent to. Their bodies and header fields carry
  /// the app's key and the user's token, which must never reach another host.
  sameOrigin,
  /// Downloads: anywhere (files often live on another host), but the request's own header
  /// fields and body go only to the origin they were meant for.
  anyOriginWithoutCredentials,
};

/// The next request of a redirect chain.
struct RedirectHop {
  std::string url;
  HttpMethod method = HttpMethod::get;
  /// Whether the body goes along (307 and 308 keep it; 303, and 301 or 302 after POST, drop it).
  bool keepsBody = false;
  /// Whether the request's own header fields (and body) may go along: only to its first origin.
  bool keepsCredentials = false;
};

/// Whether two URLs have one origin: scheme, host and port (the scheme's default when none).
bool sameOrigin(const Url& a, const Url& b);

/// What follows an answer of `status` with the resolved `location` to a request of `method`
/// for `current`, first sent to `first`; none when the answer is final: not a redirect, no
/// usable location, another origin under `sameOrigin`, or a step from https down to http.
std::optional<RedirectHop> nextRedirect(RedirectRule rule, const Url& first, const Url& current, long status,
                                        std::string_view location, HttpMethod method);

}  // namespace wombat::http
