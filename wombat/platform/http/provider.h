#pragma once

#include <memory>
#include <string>
#include <vector>

#include "wombat/platform/http/endpoint.h"
#include "wombat/platform/http/http_client.h"
#include "wombat/platform/http/plugin.h"
#include "wombat/platform/http/url.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/rx/observable.h"

namespace wombat::http {

/// What a target type describes for each of its values: an endpoint of an HTTP API.
template <class T>
concept TargetType = requires(const T& target) {
  { target.baseURL() } -> std::convertible_to<std::string>;
  { target.path() } -> std::convertible_to<std::string>;
  { target.method() } -> std::convertible_to<HttpMethod>;
  { target.task() } -> std::convertible_to<RequestTask>;
  { target.headers() } -> std::convertible_to<HttpHeaders>;
};

/// Sends the requests of the targets `Target`: maps a target to its endpoint, the endpoint to a
/// request, passes the request through the plugins and hands it to the HTTP client. Answers and
/// failures arrive on the main queue.
template <TargetType Target>
class Provider : public std::enable_shared_from_this<Provider<Target>> {
 public:
  explicit Provider(std::vector<std::shared_ptr<Plugin>> plugins = {}, HttpClient& client = HttpClient::shared())
      : plugins_(std::move(plugins)), client_(&client) {}
  virtual ~Provider() = default;
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;

  /// The endpoint of `target`: its base URL with its path appended, its method, task and headers.
  virtual Endpoint endpoint(const Target& target) const {
    const std::string base = target.baseURL();
    const auto url = Url::parse(base);
    return Endpoint{url ? url->appendingPath(target.path()).absoluteString() : base, target.method(), target.task(),
                    target.headers()};
  }

  /// Sends `target`; `completion` runs once on the main queue with the answer of any status or
  /// the transport failure (a request that cannot be built fails with `badUrl` or
  /// `encodingFailed`).
  HttpTask send(const Target& target, HttpClient::Completion completion) const {
    auto made = makeRequest(endpoint(target));
    if (auto* error = std::get_if<HttpError>(&made)) {
      client_->fail(std::move(*error), std::move(completion));
      return HttpTask();
    }
    HttpRequest request = std::move(std::get<HttpRequest>(made));
    request.timeout = timeout_;
    for (const auto& plugin : plugins_) plugin->prepare(request);
    for (const auto& plugin : plugins_) plugin->willSend(request);
    if (plugins_.empty()) return client_->send(std::move(request), std::move(completion));
    return client_->send(request, [plugins = plugins_, request, completion = std::move(completion)](HttpResult result) {
      for (const auto& plugin : plugins) plugin->didReceive(result, request);
      completion(std::move(result));
    });
  }

  /// A cold stream that sends `target` on each subscription through `provider`, held weakly:
  /// when the provider is gone by then, nothing is sent and the stream ends at once with a
  /// `cancelled` error, so a caller never waits for an answer that cannot come. The answer (any status) comes as one
  /// value, then completion; a transport failure ends the stream with its `HttpError`; disposing cancels the transfer.
  static rx::Observable<HttpResponse> request(std::weak_ptr<const Provider> provider, Target target) {
    return rx::Observable<HttpResponse>::create(
        [provider = std::move(provider), target = std::move(target)](rx::Observer<HttpResponse> observer) {
          const auto strong = provider.lock();
          if (!strong) {
            observer.onError(std::make_exception_ptr(
                HttpError(HttpError::Kind::cancelled, "the provider is gone: the request was not sent")));
            return rx::Disposable();
          }
          const HttpTask task = strong->send(target, [observer](HttpResult result) {
            if (auto* response = std::get_if<HttpResponse>(&result)) {
              observer.onNext(*response);
              observer.onCompleted();
            } else {
              observer.onError(std::make_exception_ptr(std::get<HttpError>(std::move(result))));
            }
          });
          return rx::Disposable::create([task] { task.cancel(); });
        });
  }

  /// `request` through this provider, which must be owned by a `std::shared_ptr`.
  rx::Observable<HttpResponse> request(Target target) const {
    return request(this->weak_from_this(), std::move(target));
  }

  const std::vector<std::shared_ptr<Plugin>>& plugins() const { return plugins_; }

  /// How long each request may take in all (the client's default unless set).
  void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

 private:
  std::chrono::milliseconds timeout_ = HttpRequest{}.timeout;
  std::vector<std::shared_ptr<Plugin>> plugins_;
  HttpClient* client_;
};

}  // namespace wombat::http
