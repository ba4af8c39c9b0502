#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "tools/local_service/recorded_request.h"

namespace wombat::local_service {

// An answer of the stand-in to one HTTP request.
struct Response {
  int status = 200;
  std::string body;
  std::string contentType = "application/json; charset=utf-8";
  Pairs headers;  // extra header fields

  static Response json(int status, std::string body) {
    Response response;
    response.status = status;
    response.body = std::move(body);
    return response;
  }
};

// A route's own answer: gets the recorded request, returns the response.
using Handler = std::function<Response(const RecordedRequest&)>;

// How the stand-in misbehaves for requests that match a fault's route.
// A fault that replaces status or body, drops the connection or never answers skips the
// route itself, so the in-memory world does not change; a delay or a truncation keeps it.
struct Fault {
  std::optional<int> status;        // answer with this status instead of the route's
  std::optional<std::string> body;  // answer with this body instead of the route's
  std::optional<std::string> contentType;
  Pairs headers;                // extra header fields of the answer (Location, Content-Encoding)
  bool endlessBody = false;     // a chunked body that never ends, until the client hangs up
  bool truncateBody = false;    // announce the full length, send half the body, close
  bool dropConnection = false;  // close the connection without any answer
  bool neverAnswer = false;     // keep the connection open and silent (time-out tests)
  // Send the head (full length announced) and this many bytes of the body, then the rest only
  // as the test releases it with LocalService::releaseHeldBodies (slow and stalled transfers).
  std::optional<size_t> heldBody;
  std::chrono::milliseconds delay{0};  // answer, drop or truncate only after this time
  int remaining = -1;                  // matching requests it still applies to; -1 for all

  // A given status with a given body (empty by default).
  static Fault withStatus(int status, std::string body = "");
  // A given status with the service's error envelope:
  // {"meta":{"status":..,"error":..,"error_message":..},"data":null}.
  static Fault errorEnvelope(int status, std::string error, std::string errorMessage);
  // A body that is not JSON, with the given status.
  static Fault notJson(int status = 200, std::string body = "<html>Bad gateway</html>");
  // The route's answer, cut in half, then the connection closes.
  static Fault truncated();
  // The connection closes right after the request was read.
  static Fault dropped();
  // The route's answer after a delay.
  static Fault delayed(std::chrono::milliseconds delay);
  // No answer at all, until the client gives up or the stand-in stops.
  static Fault silent();
  // A redirect (301, 302, 303, 307 or 308) to `location`.
  static Fault redirect(int status, std::string location);
  // A small gzip body that inflates to `inflatedBytes` zero bytes.
  static Fault gzipBomb(size_t inflatedBytes);
  // A 200 whose chunked body never ends.
  static Fault endlessChunked();
  // The route's answer, of which only the head and the first `firstBytes` of the body go out
  // until the test releases more (LocalService::releaseHeldBodies).
  static Fault held(size_t firstBytes);

  // Limits the fault to the next `count` matching requests.
  Fault& times(int count) {
    remaining = count;
    return *this;
  }
  // Adds a delay before the fault acts.
  Fault& after(std::chrono::milliseconds wait) {
    delay = wait;
    return *this;
  }
};

}  // namespace wombat::local_service
