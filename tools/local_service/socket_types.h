#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/local_service/recorded_request.h"

namespace wombat::local_service {

// One opening handshake that reached the stand-in's socket path.
struct SocketHandshake {
  size_t connection = 0;              // the connection's number, to aim frames at it (1, 2, ...)
  std::string target;                 // the request target as sent, undecoded
  std::string path;                   // its path part, undecoded
  std::string rawQuery;               // its query part without "?", undecoded
  Pairs query;                        // the query, decoded: "auth_token", "tag", "time", ...
  std::vector<std::string> channels;  // the path segments below the socket path, each decoded
  Pairs headers;                      // header fields, names as sent
  bool refused = false;               // a handshake fault refused it
  bool ended = false;                 // the connection has ended (closed, dropped, refused or abandoned)

  std::optional<std::string> queryValue(std::string_view name) const { return findValue(query, name); }
};

// A close frame that a client sent.
struct SocketClose {
  size_t connection = 0;
  int code = 0;  // 1005 when the frame carried no code
  std::string reason;
  bool answeringServer = false;  // the client answered a close the stand-in had started
};

// How the stand-in treats the next opening handshakes.
struct HandshakeFault {
  std::optional<int> refuseStatus;     // answer this HTTP status instead of switching protocols
  bool silent = false;                 // never answer the handshake
  std::chrono::milliseconds delay{0};  // answer (accept or refuse) only after this time
  int remaining = -1;                  // handshakes it still applies to; -1 for all

  static HandshakeFault refused(int status = 403) {
    HandshakeFault fault;
    fault.refuseStatus = status;
    return fault;
  }
  static HandshakeFault delayed(std::chrono::milliseconds delay) {
    HandshakeFault fault;
    fault.delay = delay;
    return fault;
  }
  static HandshakeFault unanswered() {
    HandshakeFault fault;
    fault.silent = true;
    return fault;
  }
  HandshakeFault& times(int count) {
    remaining = count;
    return *this;
  }
};

// Text of a well-formed frame: {"id":..,"channel":..,"message":..,"tag":..,"time":..}.
// `messageJson` is JSON text and is inserted as it is.
std::string socketFrame(int64_t id, std::string_view channel, std::string_view messageJson, std::string_view tag,
                        std::string_view time);
// The same frame without "tag" and "time".
std::string socketFrameWithoutResumePoint(int64_t id, std::string_view channel, std::string_view messageJson);

}  // namespace wombat::local_service
