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
  void cancel() const;
  /// True once the completion has run (or will run with the result already decided).
  bool isFinished() const;

 struct State;  // shared with the worker; opaque outside http_client.cpp

 private:
  friend class HttpClient;
  explicit HttpTask(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

/// The HTTP client: libcurl's multi interface on one worker thread. Every answer, whatever
/// its status, and every transport failure reaches the completion once, on the main queue.
/// TLS certificates and host names are always verified.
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
  HttpTask send(HttpRequest request, Completion completion);

  struct Worker;  // the curl thread; opaque outside http_client.cpp

 private:
  std::shared_ptr<Worker> worker_;
};

}  // namespace wombat::http
