/*
 * Converts a Dialog between JSON and its record form. Decoding reads the members through one
 * reader chain, which settles for each member whether a bad value fails the whole dialog. Encoding
 * writes the same members under the same keys in the same order, so a new field has to be added to
 * both chains.
 */
#include "wombat/model/dialog.h"

#include "wombat/model/coding_keys.h"
#include "wombat/platform/json/json_coding.h"

namespace wombat {

// The expiration time is not a parameter, so a dialog built this way keeps that field's default
// until it is set separately. The last part and last admin arrive as shared pointers, so a caller
// that keeps a copy refers to the same objects.
Dialog::Dialog(std::string id, std::int64_t created, bool replied, std::optional<std::string> message, std::string type,
               std::string replyType, std::shared_ptr<Message> partLast, std::int64_t partsCount,
               std::shared_ptr<Admin> lastAdmin, std::int64_t lastUpdate, std::int64_t unreadPartsCount,
               std::optional<JsonValue> bodyJson, std::int64_t userUnreadCount)
    : id(std::move(id)),
      created(created),
      replied(replied),
      message(std::move(message)),
      type(std::move(type)),
      replyType(std::move(replyType)),
      partLast(std::move(partLast)),
      partsCount(partsCount),
      lastAdmin(std::move(lastAdmin)),
      lastUpdate(lastUpdate),
      unreadPartsCount(unreadPartsCount),
      bodyJson(std::move(bodyJson)),
      userUnreadCount(userUnreadCount) {}

Decoded<Dialog> Dialog::decode(const JsonNode& value) {
  Dialog d;
  ObjectReader r(value);
  // The chain writes straight into the local dialog. A bad replied flag falls back to false, and
  // the JSON body and expiration time are read leniently too, while members marked required must
  // be present and well formed.
  r.required(CodingKeys::id, d.id)
      .required(CodingKeys::created, d.created)
      .lenient(CodingKeys::replied, d.replied, false)
      .optional(CodingKeys::message, d.message)
      .required(CodingKeys::type, d.type)
      .required(CodingKeys::replyType, d.replyType)
      .required(CodingKeys::partLast, d.partLast)
      .required(CodingKeys::partsCount, d.partsCount)
      .required(CodingKeys::lastAdmin, d.lastAdmin)
      .required(CodingKeys::lastUpdate, d.lastUpdate)
      .required(CodingKeys::unreadPartsCount, d.unreadPartsCount)
      .lenient(CodingKeys::bodyJson, d.bodyJson)
      .required(CodingKeys::userUnreadCount, d.userUnreadCount)
      .lenient(CodingKeys::expirationTime, d.expirationTime);
  return r.finish(std::move(d));
}

JsonValue Dialog::encode() const {
  // The 14 matches the number of members added below and should change with them.
  return ObjectBuilder(14)
      .add(CodingKeys::id, id)
      .add(CodingKeys::created, created)
      .add(CodingKeys::replied, replied)
      .add(CodingKeys::message, message)
      .add(CodingKeys::type, type)
      .add(CodingKeys::replyType, replyType)
      .add(CodingKeys::partLast, partLast)
      .add(CodingKeys::partsCount, partsCount)
      .add(CodingKeys::lastAdmin, lastAdmin)
      .add(CodingKeys::lastUpdate, lastUpdate)
      .add(CodingKeys::unreadPartsCount, unreadPartsCount)
      .add(CodingKeys::bodyJson, bodyJson)
      .add(CodingKeys::userUnreadCount, userUnreadCount)
      .add(CodingKeys::expirationTime, expirationTime)
      .build();
}

}  // namespace wombat
