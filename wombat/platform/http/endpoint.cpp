/*
 * Turns an endpoint into a request in one pass. The URL is parsed first, then the task's kind
 * decides which of the local helpers place parameters in the query or the body and which payload
 * fields are copied. The helpers share `url` and `request` by reference and report failure as
 * false, so the URL text is written out only after the last append.
 */
#include "wombat/platform/http/endpoint.h"

#include "wombat/platform/http/url.h"

namespace wombat::http {

namespace {

bool goesInQuery(FormEncoding encoding, HttpMethod method) {
  switch (encoding.destination) {
    case FormEncoding::Destination::query:
      return true;
    case FormEncoding::Destination::body:
      return false;
    case FormEncoding::Destination::byMethod:
      // GET, HEAD and DELETE put their parameters in the query; another method, such as POST,
      // sends them as the body.
      return method == HttpMethod::get || method == HttpMethod::head || method == HttpMethod::delete_;
  }
  return true;
}

HttpError encodingError() { return HttpError(HttpError::Kind::encodingFailed, "parameters could not be form-encoded"); }

}  // namespace

std::variant<HttpRequest, HttpError> makeRequest(const Endpoint& endpoint) {
  auto url = Url::parse(endpoint.url);
  if (!url) return HttpError(HttpError::Kind::badUrl, "bad URL: " + endpoint.url);

  HttpRequest request;
  request.method = endpoint.method;
  request.headers = endpoint.headers;

  auto addToQuery = [&](const Parameters& parameters) -> bool {
    const auto pairs = formEncode(parameters);
    if (!pairs) return false;
    // Appending keeps a query the URL already has: `?k=v` with a=1 becomes `?k=v&a=1`.
    url = url->appendingQuery(*pairs);
    return true;
  };
  auto addAsBody = [&](const Parameters& parameters) -> bool {
    const auto pairs = formEncode(parameters);
    if (!pairs) return false;
    // The lookup ignores case, so a type the endpoint gave in any spelling is kept and no second
    // header is added.
    if (!request.header("Content-Type")) request.headers.emplace_back("Content-Type", kFormContentType);
    request.body = *pairs;
    return true;
  };
  auto addPerEncoding = [&](const Parameters& parameters, FormEncoding encoding) -> bool {
    return goesInQuery(encoding, endpoint.method) ? addToQuery(parameters) : addAsBody(parameters);
  };

  const RequestTask& task = endpoint.task;
  bool encoded = true;
  switch (task.kind) {
    case RequestTask::Kind::plain:
      break;
    case RequestTask::Kind::parameters:
      encoded = addPerEncoding(task.parameters, task.encoding);
      break;
    case RequestTask::Kind::bodyDataWithQuery:
      request.body = task.bodyData;
      encoded = addToQuery(task.urlParameters);
      break;
    case RequestTask::Kind::bodyParametersWithQuery:
      // When the encoding also chooses the query, both sets land there, `parameters` first. A
      // failure in the first skips the second.
      encoded = addPerEncoding(task.parameters, task.encoding) && addToQuery(task.urlParameters);
      break;
    case RequestTask::Kind::multipartWithQuery:
      request.multipart = task.parts;
      encoded = addToQuery(task.urlParameters);
      break;
    case RequestTask::Kind::downloadWithParameters:
      request.downloadDestination = task.destination;
      encoded = addPerEncoding(task.parameters, task.encoding);
      break;
    case RequestTask::Kind::data:
      request.body = task.bodyData;
      break;
    case RequestTask::Kind::uploadMultipart:
      request.multipart = task.parts;
      break;
    case RequestTask::Kind::download:
      request.downloadDestination = task.destination;
      break;
  }
  if (!encoded) return encodingError();
  request.url = url->absoluteString();
  return request;
}

}  // namespace wombat::http
