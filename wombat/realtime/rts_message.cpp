/*
 * Checks a frame's members in the order id, channel, message and returns the first failure, with
 * the member's key put in front of the error.
 */
#include "wombat/realtime/rts_message.h"

namespace wombat {

namespace {
DecodeError at(DecodeError error, std::string_view key) {
  error.prefixed(key);
  return error;
}
}  // namespace

Decoded<RtsMessage> RtsMessage::decode(std::string_view text) {
  auto parsed = JsonValue::parse(text);
  if (!parsed) return parsed.error();
  const JsonObject* root = parsed->ifObject();
  if (!root) return DecodeError::typeMismatch("an object");

  RtsMessage frame;
  const auto* id = root->find("id");
  if (!id) return at(DecodeError::keyNotFound(), "id");
  // find gives a null pointer for an absent key and an empty value for JSON null, so the two get
  // different errors.
  if (!*id) return at(DecodeError::valueNotFound("an integer"), "id");
  const auto kind = (*id)->kind();
  const auto number = (*id)->ifInteger();
  if ((kind != JsonValue::Kind::int_ && kind != JsonValue::Kind::int64) || !number) {
    return at(DecodeError::typeMismatch("an integer"), "id");
  }
  frame.id = *number;

  const auto* channel = root->find("channel");
  if (!channel) return at(DecodeError::keyNotFound(), "channel");
  if (!*channel) return at(DecodeError::valueNotFound("a string"), "channel");
  const std::string* name = (*channel)->ifString();
  if (!name) return at(DecodeError::typeMismatch("a string"), "channel");
  // Sockets name their channels with the application and user ids behind dots; only the first
  // non-empty part is the channel.
  std::string_view rest = *name;
  // ".ping" first yields an empty part, so the loop goes on to "ping"; ".." runs out of text with
  // the channel still empty.
  while (!rest.empty() && frame.channel.empty()) {
    const auto dot = rest.find('.');
    frame.channel = std::string(rest.substr(0, dot));
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  }
  if (frame.channel.empty()) return at(DecodeError::dataCorrupted("a channel name without any part"), "channel");

  const auto* message = root->find("message");
  if (!message) return at(DecodeError::keyNotFound(), "message");
  // JSON null passes here, unlike for the two members above; an absent key does not.
  frame.message = *message ? **message : JsonValue::empty();
  return frame;
}

}  // namespace wombat
