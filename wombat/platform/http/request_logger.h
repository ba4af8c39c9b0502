#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "wombat/platform/http/plugin.h"

namespace wombat::http {

/// The verbose request logger: method, URL, headers and body of each request and the status
/// and body of each answer. Secrets (auth_token, api_key, hash, token and the like, in the
/// query, a form or JSON body, or an authorization header) are written as "***".
class RequestLogger final : public Plugin {
 public:
  using Sink = std::function<void(const std::string&)>;

  /// Writes to the system log unless given another sink.
  explicit RequestLogger(Sink sink = {});

  void willSend(const HttpRequest& request) override;
  void didReceive(const HttpResult& result, const HttpRequest& request) override;

  /// True for parameter and JSON member names whose values are never logged, however they are
  /// written: in any case, with "_", "-" or "." between words, or in camelCase.
  static bool isSecretName(std::string_view name);
  /// `name` in lower case with "_" between its words ("userAuthKey" and "User-Auth-Key" give
  /// "user_auth_key").
  static std::string normalizedName(std::string_view name);
  /// `text` (a URL, a form body or a JSON body) with every secret value replaced by "***". A
  /// parameter's value that holds a secret inside (JSON, a form or a URL, percent-encoded or
  /// escaped as a JSON string, up to four layers deep) is replaced whole.
  static std::string redact(std::string_view text);

 private:
  Sink sink_;
};

}  // namespace wombat::http
