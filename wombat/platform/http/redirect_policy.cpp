#include "wombat/platform/http/redirect_policy.h"

#include <strings.h>

namespace wombat::http {

namespace {
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

int effectivePort(const Url& url) {
  if (url.port()) return *url.port();
  return equalsIgnoringCase(url.scheme(), "https") ? 443 : 80;
}

bool isHttps(const Url& url) { return equalsIgnoringCase(url.scheme(), "https"); }
bool isHttp(const Url& url) { return equalsIgnoringCase(url.scheme(), "http"); }
}  // namespace

bool sameOrigin(const Url& a, const Url& b) {
  return equalsIgnoringCase(a.scheme(), b.scheme()) && equalsIgnoringCase(a.host(), b.host()) &&
         effectivePort(a) == effectivePort(b);
}

std::optional<RedirectHop> nextRedirect(RedirectRule rule, const Url& first, const Url& current, long status,
                                        std::string_view location, HttpMethod method) {
  if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return std::nullopt;
  const auto target = Url::parse(location);
  if (!target || !(isHttp(*target) || isHttps(*target))) return std::nullopt;
  // Never from an encrypted connection down to a plain one, where anyone on the path could read
  // or change what follows.
  if ((isHttps(current) || isHttps(first)) && !isHttps(*target)) return std::nullopt;
  const bool toFirstOrigin = sameOrigin(first, *target);
  if (rule == RedirectRule::sameOrigin && !toFirstOrigin) return std::nullopt;

  RedirectHop hop;
  hop.url = target->absoluteString();
  hop.method = method;
  hop.keepsBody = status == 307 || status == 308;
  if (status == 303 && method != HttpMethod::head) hop.method = HttpMethod::get;
  if ((status == 301 || status == 302) && method == HttpMethod::post) hop.method = HttpMethod::get;
  hop.keepsCredentials = toFirstOrigin;
  if (!hop.keepsCredentials) hop.keepsBody = false;
  return hop;
}

}  // namespace wombat::http
