#pragma once

#include <string>
#include <vector>

#include "tools/local_service/http_types.h"
#include "tools/local_service/route_pattern.h"

namespace wombat::local_service {

// One answer of the stand-in, bound to a method and a route pattern.
struct RouteEntry {
  std::string method;
  RoutePattern pattern;
  Handler handler;
};

// Routes in the order of registration; lookups take the first match.
class RouteTable {
 public:
  void add(std::string method, std::string_view pattern, Handler handler) {
    entries_.push_back(RouteEntry{std::move(method), RoutePattern(pattern), std::move(handler)});
  }
  const Handler* find(const std::string& method, const std::vector<std::string>& segments) const {
    for (const auto& entry : entries_) {
      if (methodMatches(entry.method, method) && entry.pattern.matches(segments)) return &entry.handler;
    }
    return nullptr;
  }

 private:
  std::vector<RouteEntry> entries_;
};

// The service's error envelope: {"meta":{"status":..,"error":..,"error_message":..}}.
std::string errorEnvelope(int status, std::string_view error, std::string_view errorMessage);

}  // namespace wombat::local_service
