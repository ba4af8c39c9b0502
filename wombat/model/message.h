#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/model/action_message.h"
#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_node.h"
#include "wombat/platform/json/model.h"

namespace wombat {

/// One chat message, as the service sends it and as the library builds it for the user's own
/// messages. Shared between holders: a change through one is seen by all.
class Message : public Model {
 public:
  Message() = default;
  /// Stores the given values; `actions` stays absent.
  Message(std::string id, std::int64_t randomId, std::string body, std::string type, std::int64_t created,
          std::string direction, bool read, std::string sentVia, std::string replyType, JsonValue from,
          std::optional<std::string> conversation, std::optional<JsonValue> bodyJson, std::optional<JsonValue> metaData,
          std::optional<JsonValue> attachments, std::optional<std::int64_t> expirationTime,
          std::optional<std::int64_t> edited, std::optional<std::int64_t> removed);

  /// Reads a message. Fails when the value is not an object, when "body", "type", "created",
  /// "direction", "sent_via", "reply_type" or "from" is missing or mistyped, or when
  /// "conversation" is neither a string nor null; every other member falls back to its default.
  static Decoded<std::shared_ptr<Message>> decode(const JsonNode& value);
  /// The fourteen members the pages read; `expirationTime`, `actions`, `edited`, `removed` are
  /// not written, absent optionals are null.
  JsonValue encode() const override;

  /// The id as text (the service sends a string or a number).
  std::string id;
  /// The id the sender chose for a message it sent; 0 when there is none.
  std::int64_t randomId = 0;
  std::string body;
  std::string type;
  /// Unix time in whole seconds.
  std::int64_t created = 0;
  std::string direction;
  bool read = false;
  std::string sentVia;
  std::string replyType;
  /// The author as the service sends it (as an object, in the `Person` form).
  JsonValue from;
  std::optional<std::string> conversation;
  std::optional<JsonValue> bodyJson;
  std::optional<JsonValue> metaData;
  std::optional<JsonValue> attachments;
  std::optional<std::int64_t> expirationTime;
  std::optional<std::vector<std::shared_ptr<ActionMessage>>> actions;
  std::optional<std::int64_t> edited;
  std::optional<std::int64_t> removed;
};

/// Messages are the same message when their ids are equal; nothing else counts.
inline bool operator==(const Message& a, const Message& b) { return a.id == b.id; }

/// The first message of `list` that is `message`: the same id, or the same non-zero random id and
/// the same type (how the echo of a sent message finds its local copy). Null when none matches.
std::shared_ptr<Message> find(const std::vector<std::shared_ptr<Message>>& list, const Message& message);

}  // namespace wombat

template <>
struct std::hash<wombat::Message> {
  std::size_t operator()(const wombat::Message& message) const noexcept { return std::hash<std::string>()(message.id); }
};
