/*
 * Turns the HTTP enums into fixed text and looks up header fields for requests and responses
 * alike. Both `header` methods go through one helper, so a name matches by the same rule on either
 * side of an exchange.
 */
#include "wombat/platform/http/http_types.h"

#include <strings.h>

namespace wombat::http {

namespace {
// Returns a copy of the first match, so later fields of the same name are ignored. No value means
// the field is absent; a field that is present but empty gives an empty string.
std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    // The lengths must agree first: `strncasecmp` compares only `name.size()` characters, so
    // without that check "X-Auth" would match "X-Auth-Extra".
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) {
      return value;
    }
  }
  return std::nullopt;
}
}  // namespace

const char* methodName(HttpMethod method) {
  switch (method) {
    case HttpMethod::get:
      return "GET";
    case HttpMethod::post:
      return "POST";
    case HttpMethod::put:
      return "PUT";
    case HttpMethod::patch:
      return "PATCH";
    case HttpMethod::delete_:
      return "DELETE";
    case HttpMethod::head:
      return "HEAD";
  }
  // Reached only by a value outside the enumerators.
  return "GET";
}

const char* kindName(HttpError::Kind kind) {
  switch (kind) {
    case HttpError::Kind::noConnection:
      return "noConnection";
    case HttpError::Kind::timedOut:
      return "timedOut";
    case HttpError::Kind::badUrl:
      return "badUrl";
    case HttpError::Kind::encodingFailed:
      return "encodingFailed";
    case HttpError::Kind::cancelled:
      return "cancelled";
    case HttpError::Kind::connectionLost:
      return "connectionLost";
    case HttpError::Kind::tlsFailure:
      return "tlsFailure";
    case HttpError::Kind::fileError:
      return "fileError";
    case HttpError::Kind::responseTooLarge:
      return "responseTooLarge";
    case HttpError::Kind::other:
      return "other";
  }
  return "other";
}

std::optional<std::string> HttpRequest::header(std::string_view name) const { return findHeader(headers, name); }

std::optional<std::string> HttpResponse::header(std::string_view name) const { return findHeader(headers, name); }

}  // namespace wombat::http
