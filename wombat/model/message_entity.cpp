/*
 * Holds the entity forms of a message and its attachments, with their JSON conversion. A
 * MessageEntity becomes a Message by being encoded to JSON text and decoded again, so the keys
 * written by its encode must suit what Message::decode requires. A find overload looks up an
 * entity in a list by random id and type, or by id.
 */
#include "wombat/model/message_entity.h"

#include "wombat/model/coding_keys.h"
#include "wombat/model/message.h"
#include "wombat/platform/json/json_coding.h"
#include "wombat/platform/text/number_text.h"

namespace wombat {

Decoded<AttachmentEntity> AttachmentEntity::decode(const JsonNode& value) {
  AttachmentEntity a;
  ObjectReader r(value);
  if (!r.ok()) return r.error();
  // The id is a string or an integer; anything else fails as a string would.
  auto id = r.value(CodingKeys::id);
  // The conditional guards a missing id: without a value both branches get an empty optional and
  // control reaches the last else.
  if (auto text = id ? id->string() : std::nullopt) {
    a.id = std::string(*text);
  } else if (auto number = id ? id->integer() : std::nullopt) {
    a.id = integerDescription(*number);
  } else {
    // Reached only when the id is neither a string nor an integer, so this read is bound to fail;
    // it is there to record the error in the reader, which finish then returns.
    r.required(CodingKeys::id, a.id);
  }
  // Status is the one lenient member here and falls back to the empty text; a fault in another
  // member fails the attachment.
  r.required(CodingKeys::type, a.type)
      .required(CodingKeys::created, a.created)
      .required(CodingKeys::filename, a.filename)
      .required(CodingKeys::mimeType, a.mimeType)
      .required(CodingKeys::url, a.url)
      .required(CodingKeys::size, a.size)
      .lenient(CodingKeys::status, a.status, std::string());
  return r.finish(std::move(a));
}

JsonValue AttachmentEntity::encode() const {
  // Writes the members that decode reads, with the id as a string even if it arrived as an
  // integer; decode accepts both.
  return ObjectBuilder(8)
      .add(CodingKeys::id, id)
      .add(CodingKeys::created, created)
      .add(CodingKeys::type, type)
      .add(CodingKeys::filename, filename)
      .add(CodingKeys::mimeType, mimeType)
      .add(CodingKeys::url, url)
      .add(CodingKeys::size, size)
      .add(CodingKeys::status, status)
      .build();
}

// Takes typed attachments, where Message keeps them as raw JSON. Strings and containers are moved
// from the parameters, which share the members' names and must not be read afterwards.
MessageEntity::MessageEntity(std::string status, std::string id, std::int64_t randomId, std::string body,
                             std::string type, std::int64_t created, std::string direction, bool read,
                             std::string sentVia, std::string replyType, JsonValue from,
                             std::optional<std::string> conversation, std::optional<JsonValue> bodyJson,
                             std::optional<JsonValue> metaData,
                             std::optional<std::vector<AttachmentEntity>> attachments,
                             std::optional<std::int64_t> edited, std::optional<std::int64_t> removed)
    : status(std::move(status)),
      id(std::move(id)),
      randomId(randomId),
      body(std::move(body)),
      type(std::move(type)),
      created(created),
      direction(std::move(direction)),
      read(read),
      sentVia(std::move(sentVia)),
      replyType(std::move(replyType)),
      from(std::move(from)),
      conversation(std::move(conversation)),
      bodyJson(std::move(bodyJson)),
      metaData(std::move(metaData)),
      attachments(std::move(attachments)),
      edited(edited),
      removed(removed) {}

JsonValue MessageEntity::encode() const {
  // Unlike Message::encode, this also writes status, edited and removed. The last two are needed
  // by toMessage, which would otherwise lose them.
  return ObjectBuilder(17)
      .add(CodingKeys::id, id)
      .add(CodingKeys::randomId, randomId)
      .add(CodingKeys::body, body)
      .add(CodingKeys::type, type)
      .add(CodingKeys::created, created)
      .add(CodingKeys::direction, direction)
      .add(CodingKeys::read, read)
      .add(CodingKeys::sentVia, sentVia)
      .add(CodingKeys::replyType, replyType)
      .add(CodingKeys::from, from)
      .add(CodingKeys::conversation, conversation)
      .add(CodingKeys::bodyJson, bodyJson)
      .add(CodingKeys::metaData, metaData)
      .add(CodingKeys::attachments, attachments)
      .add(CodingKeys::status, status)
      .add(CodingKeys::edited, edited)
      .add(CodingKeys::removed, removed)
      .build();
}

// The result is a new object, so later changes to it do not reach the entity. Message::decode
// applies its own rules on the way: status is dropped because it is not read there, and an
// article's body is replaced by the name in its structured body.
std::shared_ptr<Message> MessageEntity::toMessage() const {
  // Through the text form, as the platform coder would: a value that cannot be written
  // (a non-finite double) gives none.
  std::optional<std::string> text = encode().asString();
  // A failure to write and a failure to decode look the same to the caller: both give null, so the
  // result must be checked before use.
  if (!text) return nullptr;
  auto decoded = decodeJsonText<std::shared_ptr<Message>>(*text);
  if (!decoded) return nullptr;
  return std::move(decoded).value();
}

// Returns the first match in list order, or null. Empty list entries are skipped.
std::shared_ptr<MessageEntity> find(const std::vector<std::shared_ptr<MessageEntity>>& list,
                                    const MessageEntity& entity) {
  for (const auto& element : list) {
    if (!element) continue;
    // Zero marks a missing random id, so two entities with 0 are compared by id alone. The type
    // must agree as well: random id 77 with type "text" does not match 77 with another type unless
    // the ids are equal.
    if ((element->randomId != 0 && element->randomId == entity.randomId && element->type == entity.type) ||
        element->id == entity.id) {
      return element;
    }
  }
  return nullptr;
}

}  // namespace wombat
