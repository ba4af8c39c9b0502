#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/local_service/http_types.h"
#include "tools/local_service/prepared_frames.h"
#include "tools/local_service/recorded_request.h"

namespace wombat::local_service {

// What the server does with one request: the answer and how to deliver it.
struct Plan {
  Response response;
  bool dropConnection = false;
  bool neverAnswer = false;
  bool truncateBody = false;
  bool endlessBody = false;        // the head of a chunked answer, then chunks until the client leaves
  bool closeAfterAnswer = false;   // answer with "Connection: close" and close
  std::optional<size_t> heldBody;  // body bytes sent at once; the rest waits for releaseHeldBodies
  std::chrono::milliseconds delay{0};
};

// What the server does with one WebSocket opening handshake.
struct SocketPlan {
  std::optional<int> refuseStatus;  // answer this status and close instead of accepting
  bool silent = false;              // never answer
  std::chrono::milliseconds delay{0};
  std::vector<std::string> initialFrames;  // texts sent right after the handshake
  bool serverNoContextTakeover = false;    // compress each message on its own
};

// Decides the answers and hears about sockets; called on the server's I/O thread.
class HttpServerDelegate {
 public:
  virtual ~HttpServerDelegate() = default;
  // Gets method, target, headers and body filled in; returns what to answer.
  virtual Plan handleHttp(RecordedRequest request) = 0;
  // An upgrade request; `connection` is the number the socket will have.
  virtual SocketPlan handleHandshake(size_t connection, RecordedRequest request) = 0;
  virtual void socketOpened(size_t connection) = 0;
  // The client's close frame (code 1005 without a code).
  virtual void socketClosedByClient(size_t connection, int code, std::string reason, bool answeringServer) = 0;
  // The connection is gone, however it ended.
  virtual void socketEnded(size_t connection) = 0;
  virtual void socketMessage(size_t connection, std::string data, bool binary) = 0;
  virtual void socketPong(size_t connection) = 0;
};

// The listening socket and the connections, on one I/O thread (Boost.Beast lives in the .cpp).
class HttpServer {
 public:
  explicit HttpServer(HttpServerDelegate& delegate);
  ~HttpServer();
  // Listens on 127.0.0.1:`port` (0: a free port the system picks); returns the port.
  uint16_t start(uint16_t port = 0);
  void stop();
  // Closes the keep-alive connections that wait for their next request; returns when done.
  void closeIdleConnections();
  // Sends up to `bytes` more of every held body (all that is left for SIZE_MAX); returns when the
  // I/O thread has queued them. A body sent to its end closes its connection.
  void releaseHeldBodies(size_t bytes);

  // Socket operations, carried out on the I/O thread in the order they were asked for.
  // `connection` 0 means every socket. Frames asked for during a handshake go out after it.
  void socketSend(size_t connection, std::string data, bool binary);
  void socketSendAll(size_t connection, std::vector<std::string> texts);
  // Written as they are where the socket compresses each message on its own and the client
  // asked for no other window; through the stream (compressed as they go) elsewhere.
  void socketSendPrepared(size_t connection, std::shared_ptr<const PreparedSocketTexts> prepared);
  // How many batches of prepared frames went out as they are.
  size_t preparedWrites() const;
  void socketClose(size_t connection, uint16_t code, std::string reason);
  void socketDrop(size_t connection);
  void socketPing(size_t connection);

 private:
  struct State;
  std::unique_ptr<State> state_;
  HttpServerDelegate& delegate_;
};

}  // namespace wombat::local_service
