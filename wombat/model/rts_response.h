#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/text/enum_names.h"

namespace wombat {

/// One text frame of the real-time channel as the socket reads it: the event's number, its
/// channel, its payload and the server's resume point ("tag" and "time").
class RtsResponse {
 public:
  enum class RootKeys { id, channel, message, tag, time };
  static constexpr std::array<std::string_view, 5> kRootKeys = {"id", "channel", "message", "tag", "time"};
  friend std::string_view rawValue(RootKeys key) { return text::enumName(kRootKeys, key); }
  static std::optional<RootKeys> rootKeysFromRawValue(std::string_view text) {
    return text::enumFromName<RootKeys>(kRootKeys, text);
  }

  /// Reads a frame object: "id" a 64-bit integer, "channel", "tag" and "time" strings, "message"
  /// any JSON value (null included); all five required, other members ignored.
  static Decoded<RtsResponse> decode(const JsonValue& value);
  /// Parses a frame's text and reads it; fails on anything that is not one JSON object.
  static Decoded<RtsResponse> decode(std::string_view text);

  std::int64_t id() const { return id_; }
  const std::string& channel() const { return channel_; }
  const JsonValue& message() const { return message_; }
  const std::string& tag() const { return tag_; }
  const std::string& time() const { return time_; }

  friend bool operator==(const RtsResponse&, const RtsResponse&) = default;

 private:
  std::int64_t id_ = 0;
  std::string channel_;
  JsonValue message_;
  std::string tag_;
  std::string time_;
};

}  // namespace wombat
