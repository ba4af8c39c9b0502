#pragma once

#include <string>
#include <variant>

#include "wombat/platform/http/http_types.h"
#include "wombat/platform/http/request_task.h"

namespace wombat::http {

/// A target turned into what is sent: the URL text, the method, the task and the headers.
struct Endpoint {
  std::string url;
  HttpMethod method = HttpMethod::get;
  RequestTask task;
  HttpHeaders headers;
};

/// The request of `endpoint`: the task's parameters encoded into the query or the body, its
/// body, parts or download destination set. Fails with `badUrl` when the URL text does not
/// parse and with `encodingFailed` when a parameter cannot be encoded.
std::variant<HttpRequest, HttpError> makeRequest(const Endpoint& endpoint);

}  // namespace wombat::http
