#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_value.h"

namespace wombat {

/// The dispatcher's own reading of a frame: the event's number, the plain channel name (the part
/// before the first "."), and the payload. Unlike the socket's record it needs no resume point.
struct RtsMessage {
  std::int64_t id = 0;
  std::string channel;
  JsonValue message;

  /// Reads a frame's text: "id" a JSON integer, "channel" a string with at least one non-empty
  /// "."-part, "message" any JSON value; other members are ignored.
  static Decoded<RtsMessage> decode(std::string_view text);
};

}  // namespace wombat
