/*
 * Converts chat messages between JSON and the shared Message object, and finds a message in a
 * list. Decoding settles the id first, reads the other members in one chain, and applies the
 * article rule last, once type, body and structured body are known. Encoding writes fewer members
 * than decoding reads, so a message that goes through both does not keep them all.
 */
#include "wombat/model/message.h"

#include "wombat/model/coding_keys.h"
#include "wombat/platform/json/json_coding.h"
#include "wombat/platform/text/number_text.h"

namespace wombat {

// Strings and JSON values are taken by value and moved into the members. The parameters share the
// members' names, so code added to the body would see the moved-from parameters.
Message::Message(std::string id, std::int64_t randomId, std::string body, std::string type, std::int64_t created,
                 std::string direction, bool read, std::string sentVia, std::string replyType, JsonValue from,
                 std::optional<std::string> conversation, std::optional<JsonValue> bodyJson,
                 std::optional<JsonValue> metaData, std::optional<JsonValue> attachments,
                 std::optional<std::int64_t> expirationTime, std::optional<std::int64_t> edited,
                 std::optional<std::int64_t> removed)
    : id(std::move(id)),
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
      expirationTime(expirationTime),
      edited(edited),
      removed(removed) {}

namespace {

// An id sent as a string is kept; one sent as an integer becomes its decimal text; anything else
// gives the empty text.
std::string idText(ObjectReader& r) {
  // Read without a requirement, so a missing or unusable id does not fail the message. The string
  // 42 and the integer 42 both end up as the text "42".
  auto id = r.value(CodingKeys::id);
  if (!id) return {};
  if (auto text = id->string()) return std::string(*text);
  if (auto number = id->integer()) return integerDescription(*number);
  return {};
}

// An article's body is the "name" of its structured body, where that has a text form.
void applyArticleRule(Message& message) {
  // Other message types keep their body even when they carry a structured one.
  if (message.type != "article" || !message.bodyJson) return;
  const JsonObject* members = message.bodyJson->ifObject();
  if (!members) return;
  const std::optional<JsonValue>* name = members->find("name");
  // Two levels to check: the pointer is null when find has no entry for the key, and the entry
  // itself may hold no value.
  if (!name || !*name) return;
  // For an article with body "x" and a structured body {"name": "Refunds"}, the body becomes
  // "Refunds"; without a usable name it stays "x".
  if (auto text = (*name)->asStringValue()) message.body = std::move(*text);
}

}  // namespace

Decoded<std::shared_ptr<Message>> Message::decode(const JsonNode& value) {
  auto message = std::make_shared<Message>();
  // The reader fills the shared object in place; on an error the half-filled message is released
  // with its pointer.
  Message& m = *message;
  ObjectReader r(value);
  // Tested before the id is read, so a value that is not an object returns its error straight
  // away.
  if (!r.ok()) return r.error();
  m.id = idText(r);
  r.lenient(CodingKeys::randomId, m.randomId, 0)
      .required(CodingKeys::body, m.body)
      .required(CodingKeys::type, m.type)
      .required(CodingKeys::created, m.created)
      .required(CodingKeys::direction, m.direction)
      .lenient(CodingKeys::read, m.read, false)
      .required(CodingKeys::sentVia, m.sentVia)
      .required(CodingKeys::replyType, m.replyType)
      .required(CodingKeys::from, m.from)
      .optional(CodingKeys::conversation, m.conversation)
      .lenient(CodingKeys::bodyJson, m.bodyJson)
      .lenient(CodingKeys::metaData, m.metaData)
      .lenient(CodingKeys::attachments, m.attachments)
      .lenient(CodingKeys::expirationTime, m.expirationTime)
      .lenient(CodingKeys::actions, m.actions)
      .lenient(CodingKeys::edited, m.edited)
      .lenient(CodingKeys::removed, m.removed);
  if (!r.ok()) return r.error();
  // Must follow the check above, since it relies on the type and structured body just read. It
  // replaces the body only after the required "body" was read, so an article without that member
  // still fails.
  applyArticleRule(m);
  return message;
}

JsonValue Message::encode() const {
  // The argument equals the number of add calls below; keep the two in step when a member is added
  // or removed.
  return ObjectBuilder(14)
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
      .build();
}

std::shared_ptr<Message> find(const std::vector<std::shared_ptr<Message>>& list, const Message& message) {
  for (const auto& element : list) {
    if (!element) continue;
    // A local copy with random id 77 and type "text" matches an echo with the same pair although
    // their ids differ. Zero means no random id and is excluded, or unrelated messages would
    // match. List order decides: an earlier match by random id wins over a later one by id.
    if (element->id == message.id ||
        (element->randomId != 0 && element->randomId == message.randomId && element->type == message.type)) {
      return element;
    }
  }
  return nullptr;
}

}  // namespace wombat
