#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_node.h"
#include "wombat/platform/json/json_value.h"

namespace wombat {

class Message;

/// One file attached to a message, with its display status in the chat page.
struct AttachmentEntity {
  /// The file's id as text (the service sends a string or a number).
  std::string id;
  std::int64_t created = 0;
  std::string type;
  std::string filename;
  std::string mimeType;
  std::string url;
  /// Size in bytes.
  std::int64_t size = 0;
  /// Display state in the chat page ("loaded", "warning", ...); empty when the service sent none.
  std::string status;

  /// Fails when "id" is neither a string nor an integer, or when "type", "created", "filename",
  /// "mime_type", "url" or "size" is missing or mistyped.
  static Decoded<AttachmentEntity> decode(const JsonNode& value);
  /// All eight members, "id" always as a string.
  JsonValue encode() const;

  friend bool operator==(const AttachmentEntity&, const AttachmentEntity&) = default;
};

/// The display form of a message that the message list keeps and hands to the chat page: the
/// fields of a `Message`, a display `status`, and typed attachments. Shared between holders.
class MessageEntity {
 public:
  MessageEntity() = default;
  MessageEntity(std::string status, std::string id, std::int64_t randomId, std::string body, std::string type,
                std::int64_t created, std::string direction, bool read, std::string sentVia, std::string replyType,
                JsonValue from, std::optional<std::string> conversation, std::optional<JsonValue> bodyJson,
                std::optional<JsonValue> metaData, std::optional<std::vector<AttachmentEntity>> attachments,
                std::optional<std::int64_t> edited, std::optional<std::int64_t> removed);

  /// The seventeen members the page reads; absent optionals are null.
  JsonValue encode() const;
  /// The equivalent `Message` (through its JSON form, so the message rules apply again); null when
  /// the entity cannot be encoded or its form does not read as a message.
  std::shared_ptr<Message> toMessage() const;

  /// "loading" while sending, "warning" after a failed send, "" once sent.
  std::string status;
  std::string id;
  std::int64_t randomId = 0;
  std::string body;
  std::string type;
  std::int64_t created = 0;
  std::string direction;
  bool read = false;
  std::string sentVia;
  std::string replyType;
  JsonValue from;
  std::optional<std::string> conversation;
  std::optional<JsonValue> bodyJson;
  std::optional<JsonValue> metaData;
  std::optional<std::vector<AttachmentEntity>> attachments;
  std::optional<std::int64_t> edited;
  std::optional<std::int64_t> removed;
};

/// The first entity of `list` that is `entity`: the same non-zero random id and type, or the same
/// id. Null when none matches.
std::shared_ptr<MessageEntity> find(const std::vector<std::shared_ptr<MessageEntity>>& list,
                                    const MessageEntity& entity);

}  // namespace wombat
