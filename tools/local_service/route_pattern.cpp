/*
 * Splits a pattern into segments once, then compares them position by position with those of each
 * request.
 */
#include "tools/local_service/route_pattern.h"

#include "tools/local_service/form_parsing.h"

namespace wombat::local_service {

RoutePattern::RoutePattern(std::string_view pattern) : text_(pattern) {
  while (!pattern.empty() && pattern.front() == '/') pattern.remove_prefix(1);
  segments_ = splitPathSegments(pattern);
}

bool RoutePattern::matches(const std::vector<std::string>& segments) const {
  for (size_t i = 0; i < segments_.size(); ++i) {
    if (segments_[i] == "**" && i + 1 == segments_.size()) return true;
    if (i >= segments.size()) return false;
    if (segments_[i] != "*" && segments_[i] != segments[i]) return false;
  }
  // Without a final "**", a request with extra segments fails here.
  return segments.size() == segments_.size();
}

bool methodMatches(std::string_view filter, std::string_view method) { return filter == "*" || filter == method; }

}  // namespace wombat::local_service
