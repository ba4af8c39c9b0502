/*
 * Turns stored messages into the entities that the chat page shows. Most fields pass straight
 * through; the attachments are decoded from JSON into records first and then take the caller's
 * status. The stream form applies the same conversion to a list, with empty statuses.
 */
#include "wombat/webscreens/messages/message_entity_conversion.h"

#include <optional>

#include "wombat/platform/json/json_node.h"

namespace wombat {
namespace {

/// The attachments JSON read as a list of records through its encoded text, so a value built in
/// code (a model value included) reads as the page would receive it.
std::optional<std::vector<AttachmentEntity>> attachmentRecords(const std::optional<JsonValue>& attachments) {
  if (!attachments) return std::nullopt;
  const auto text = attachments->asString();
  if (!text) return std::nullopt;
  std::optional<std::vector<AttachmentEntity>> records;
  // Neither `error` nor the result of the parse is looked at: the outcome travels in `records`
  // alone, which stays unset unless the callback fills it.
  DecodeError error;
  JsonNode::parse(
      *text,
      [&](const JsonNode& root) {
        if (!root.isArray()) return;
        std::vector<AttachmentEntity> list;
        // `list` keeps what was decoded before a bad element, so for one good and one bad record
        // it holds one entry; this flag stops that part from passing as the whole.
        bool complete = true;
        root.forEachElement([&](const JsonNode& element) {
          auto decoded = AttachmentEntity::decode(element);
          if (!decoded) {
            complete = false;
            return false;
          }
          list.push_back(std::move(decoded.value()));
          return true;
        });
        // An empty array leaves `complete` true and gives an empty list, which callers can tell
        // from no list.
        if (complete) records = std::move(list);
      },
      error);
  return records;
}

}  // namespace

std::shared_ptr<MessageEntity> makeEntity(const Message& message, const std::string& attachmentStatus,
                                          const std::string& status) {
  auto attachments = attachmentRecords(message.attachments);
  if (attachments) {
    // Replaces any status that came with the JSON.
    for (auto& attachment : *attachments) attachment.status = attachmentStatus;
  }
  return std::make_shared<MessageEntity>(status, message.id, message.randomId, message.body, message.type,
                                         message.created, message.direction, message.read, message.sentVia,
                                         message.replyType, message.from, message.conversation, message.bodyJson,
                                         message.metaData, std::move(attachments), message.edited, message.removed);
}

rx::Observable<std::vector<std::shared_ptr<MessageEntity>>> makeEntities(
    std::vector<std::shared_ptr<Message>> messages) {
  using Entities = std::vector<std::shared_ptr<MessageEntity>>;
  // The closure shares the messages instead of copying them, so changes made before subscription
  // show in the entities.
  return rx::Observable<Entities>::deferred([messages = std::move(messages)] {
    Entities entities;
    entities.reserve(messages.size());
    for (const auto& message : messages) {
      // Null entries are skipped, so the result can be shorter than the input and its indexes need
      // not match.
      if (message) entities.push_back(makeEntity(*message, "", ""));
    }
    return rx::Observable<Entities>::just(std::move(entities));
  });
}

}  // namespace wombat
