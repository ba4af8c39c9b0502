#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/local_service/host_settings.h"
#include "tools/local_service/http_types.h"
#include "tools/local_service/prepared_frames.h"
#include "tools/local_service/recorded_request.h"
#include "tools/local_service/service_config.h"
#include "tools/local_service/service_world.h"
#include "tools/local_service/socket_types.h"

namespace wombat::local_service {

// A stand-in of the messaging service on 127.0.0.1: the HTTP JSON API on a port the system
// chooses, served by its own I/O thread. Every public member is safe to call from any thread.
//
//   LocalService service;
//   service.start();
//   settings.apiUrl = service.baseUrl();   // "http://127.0.0.1:<port>/v1/"
//   ... run the client ...
//   auto sent = service.requests("POST", "conversations/*/reply");
//
// The WebSocket side listens on the same port: socketUrl() is the "wssUrl" base, and a client
// connects to socketUrl() + "/conversation_reply.<app>.<user>/...?auth_token=..&tag=..&time=..".
class LocalService {
 public:
  explicit LocalService(ServiceConfig config = {});
  ~LocalService();
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;

  // Binds 127.0.0.1 on a free port and starts serving; returns the port. Throws
  // std::runtime_error when it cannot listen. A second call returns the same port.
  uint16_t start();
  // Closes the listener and every connection and joins the I/O thread. Safe to call twice.
  void stop();
  bool isRunning() const;

  uint16_t port() const;
  std::string origin() const;   // "http://127.0.0.1:<port>"
  std::string baseUrl() const;  // origin + apiPath: the API base URL, ending in "/"
  // The widget pages' CDN base: origin + "/"; the pages lie below it at kWidgetPagesPath.
  std::string widgetBaseUrl() const;
  // The WebSocket base URL on the same port: "ws://127.0.0.1:<port>" + socketPath.
  std::string socketUrl() const;
  // The three addresses above as a host's bundle names them ("apiUrl", "wssUrl", "widgetUrl").
  HostSettings hostSettings() const;
  const ServiceConfig& config() const;

  // --- Record of requests (every request, also those that a fault answered) ---
  std::vector<RecordedRequest> requests() const;
  // Requests whose method matches (or "*") and whose route path matches a RoutePattern.
  std::vector<RecordedRequest> requests(std::string_view method, std::string_view pattern) const;
  std::optional<RecordedRequest> lastRequest() const;
  size_t requestCount() const;
  void clearRequests();
  // Recording is on by default; benchmarks turn it off so that memory stays flat.
  void setRecording(bool on);

  // --- Behaviour ---
  // Installs a fault for requests of `method` ("*" for any) whose route path matches
  // `pattern` ("conversations/*/reply", "**" for all). The newest matching fault wins.
  void setFault(std::string method, std::string pattern, Fault fault);
  void clearFaults();
  // Sends up to `bytes` more of each answer that a `Fault::held` holds back (SIZE_MAX: the rest).
  // The test paces a transfer with it, without any timer.
  void releaseHeldBodies(size_t bytes);
  // Installs an answer of the test's own; it takes precedence over the built-in routes.
  void setRoute(std::string method, std::string pattern, Handler handler);
  void clearRoutes();

  // The in-memory data behind the built-in routes (users, dialogs, messages, subscriptions).
  ServiceWorld& world();

  // --- WebSocket side (same port, below socketPath: one path segment per channel) ---
  // Every opening handshake, accepted or refused, in order.
  std::vector<SocketHandshake> handshakes() const;
  // Close frames that clients sent, in order.
  std::vector<SocketClose> clientCloses() const;
  // Text and binary messages that clients sent.
  std::vector<std::string> clientMessages() const;
  // Sockets whose handshake was accepted and that have not ended yet.
  size_t openSocketCount() const;
  size_t pongCount() const;
  // Applies to the next handshakes (newest first); refused ones are still recorded.
  void setHandshakeFault(HandshakeFault fault);
  void clearHandshakeFaults();
  // Scripted frames: any text (valid, malformed, ...) or bytes, to one connection or to all (0).
  void sendSocketText(std::string text, size_t connection = 0);
  void sendSocketBinary(std::string bytes, size_t connection = 0);
  // Many text frames at once, in order (for benchmarks: one hand-over to the I/O thread).
  void sendSocketTexts(std::vector<std::string> texts, size_t connection = 0);
  // The same with texts compressed once beforehand, so that sending them again and again costs
  // the stand-in no deflate: written as they are on sockets made with
  // `ServiceConfig::socketServerNoContextTakeover`, compressed as they go on others.
  void sendPreparedSocketTexts(std::shared_ptr<const PreparedSocketTexts> prepared, size_t connection = 0);
  // How many batches of prepared frames were written as they are (once per socket).
  size_t preparedSocketWrites() const;
  // A well-formed event with the next id, tag and time, to every socket that has a segment for
  // `channel` (its first "."-part); the frame names the socket's own segment. Returns the count
  // of sockets it went to. `messageJson` is JSON text.
  size_t sendSocketEvent(const std::string& channel, const std::string& messageJson);
  // A close frame with this code from the stand-in; the client's answer is recorded.
  void closeSockets(uint16_t code, std::string reason = "", size_t connection = 0);
  // Ends the TCP connection without a close frame.
  void dropSockets(size_t connection = 0);
  void pingSockets(size_t connection = 0);
  // When on (the default), a handshake with tag "t<n>" gets the events after n replayed first,
  // and one without a resume point gets its user's events that no socket has received yet.
  void setReplayOnResume(bool on);
  // Counts every event so far as received: the world's history that a test seeds before the
  // client connects, which a new socket then does not get.
  void markEventsDelivered();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace wombat::local_service
