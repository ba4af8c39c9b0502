/*
 * Reads a real-time frame in two steps: the text overload parses and passes a parse error on
 * unchanged, then hands the value to the other overload, which fills the five private fields and
 * returns the frame or the reader's error.
 */
#include "wombat/model/rts_response.h"

#include "wombat/platform/json/json_coding.h"

namespace wombat {

Decoded<RtsResponse> RtsResponse::decode(const JsonValue& value) {
  RtsResponse frame;
  ObjectReader reader(value);
  reader.required(rawValue(RootKeys::id), frame.id_)
      .required(rawValue(RootKeys::channel), frame.channel_)
      .required(rawValue(RootKeys::message), frame.message_)
      .required(rawValue(RootKeys::tag), frame.tag_)
      .required(rawValue(RootKeys::time), frame.time_);
  return reader.finish(std::move(frame));
}

Decoded<RtsResponse> RtsResponse::decode(std::string_view text) {
  auto parsed = JsonValue::parse(text);
  if (!parsed) return parsed.error();
  return decode(*parsed);
}

}  // namespace wombat
