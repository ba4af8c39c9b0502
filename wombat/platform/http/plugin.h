#pragma once

#include "wombat/platform/http/http_types.h"

namespace wombat::http {

/// A hook into every request of a provider: it may change a request before it is sent and
/// sees what is sent and what comes back.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual void prepare(HttpRequest& request) {}
  virtual void willSend(const HttpRequest& request) {}
  virtual void didReceive(const HttpResult& result, const HttpRequest& request) {}
};

}  // namespace wombat::http
