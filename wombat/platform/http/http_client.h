#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "wombat/platform/http/http_types.h"

namespace wombat::http {

class HttpClient;

/// A request in flight. Cancelling ends the transfer; the completion then gets `cancelled`
/// unless the answer was already delivered.
class HttpTask {
 public:
  HttpTask() = default;
  /// Safe from any thread; the completion never runs inside this call.
  void cancel() const;
  /// True once the completion has run (or will run with the result already decided).
  bool isFinished() const;

  struct State;  // shared with the transfer; opaque outside http_client.cpp

 private:
  friend class HttpClient;
  explicit HttpTask(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

/// The HTTP client: libcurl's multi interface driven from the main queue's own loop (curl's
/// sockets and time-outs wait in the queue's epoll set), so a request costs no thread hand-off.
/// Every answer, whatever its status, and every transport failure reaches the completion once,
/// on the main queue that was installed when the request was sent; a request the client drops
/// unanswered (the client destroyed) ends with `cancelled`. TLS certificates and host names are
/// always verified, bodies are capped (`HttpRequest::maxBodyBytes`), and redirects follow
/// `RedirectRule::sameOrigin`, or `anyOriginWithoutCredentials` for downloads.
class HttpClient {
 public:
  using Completion = std::function<void(HttpResult)>;

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  /// The process-wide client.
  static HttpClient& shared();

  /// Starts `request`; `completion` runs on the main queue with the answer or the failure.
  /// Safe from any thread; the transfer starts on the main queue's thread.
  HttpTask send(HttpRequest request, Completion completion);
  /// Hands `error` to `completion` on the main queue, as a request that failed before it could
  /// be sent (the completion never runs inside this call).
  void fail(HttpError error, Completion completion);

  struct Impl;  // opaque outside http_client.cpp

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace wombat::http
