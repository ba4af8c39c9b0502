#pragma once

#include <cstdint>
#include <string>

#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_value.h"

namespace wombat {

/// A video meeting that the server created on request.
struct Meeting {
  std::string uuid;
  std::int64_t id = 0;
  std::string topic;
  /// The meeting host's start link.
  std::string startUrl;
  /// The participants' link.
  std::string joinUrl;
  std::string password;

  /// Reads the required object "meeting" and its six required members.
  static Decoded<Meeting> decode(const JsonValue& value);

  friend bool operator==(const Meeting&, const Meeting&) = default;
};

}  // namespace wombat
