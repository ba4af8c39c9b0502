#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wombat::local_service {

// A route path below the API base: segments separated by "/", where "*" matches any one
// segment (also an empty one) and a final "**" matches the rest, however long.
class RoutePattern {
 public:
  explicit RoutePattern(std::string_view pattern);
  bool matches(const std::vector<std::string>& segments) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::vector<std::string> segments_;
};

// Whether a method filter ("GET", or "*" for any method) accepts `method`.
bool methodMatches(std::string_view filter, std::string_view method);

}  // namespace wombat::local_service
