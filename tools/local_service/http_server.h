#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "tools/local_service/http_types.h"
#include "tools/local_service/recorded_request.h"

namespace wombat::local_service {

// What the server does with one request: the answer and how to deliver it.
struct Plan {
  Response response;
  bool dropConnection = false;
  bool neverAnswer = false;
  bool truncateBody = false;
  std::chrono::milliseconds delay{0};
};

// Decides the answers; called on the server's I/O thread.
class HttpServerDelegate {
 public:
  virtual ~HttpServerDelegate() = default;
  // Gets method, target, headers and body filled in; returns what to answer.
  virtual Plan handleHttp(RecordedRequest request) = 0;
};

// The listening socket and the connections, on one I/O thread (Boost.Beast lives in the .cpp).
class HttpServer {
 public:
  explicit HttpServer(HttpServerDelegate& delegate);
  ~HttpServer();
  uint16_t start();
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
  HttpServerDelegate& delegate_;
};

}  // namespace wombat::local_service
