#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "wombat/model/message.h"
#include "wombat/model/person.h"
#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_node.h"
#include "wombat/platform/json/json_value.h"

namespace wombat {

/// The summary of one conversation: id, kind, counters, last message and last operator. A value:
/// every holder has its own copy, but the last message and operator records are shared.
struct Dialog {
  Dialog() = default;
  /// Stores the given values; `expirationTime` is absent.
  Dialog(std::string id, std::int64_t created, bool replied, std::optional<std::string> message, std::string type,
         std::string replyType, std::shared_ptr<Message> partLast, std::int64_t partsCount,
         std::shared_ptr<Admin> lastAdmin, std::int64_t lastUpdate, std::int64_t unreadPartsCount,
         std::optional<JsonValue> bodyJson, std::int64_t userUnreadCount);

  /// Reads a dialog; the first failing required member ends it (see the member list below).
  static Decoded<Dialog> decode(const JsonNode& value);
  /// All fourteen members, absent optionals as null.
  JsonValue encode() const;

  std::string id;
  std::int64_t created = 0;
  bool replied = false;
  std::optional<std::string> message;
  /// "popup_chat" marks the conversation of a pop-up campaign.
  std::string type;
  std::string replyType;
  std::shared_ptr<Message> partLast;
  std::int64_t partsCount = 0;
  std::shared_ptr<Admin> lastAdmin;
  /// Time of the last change; conversations are ordered by it.
  std::int64_t lastUpdate = 0;
  std::int64_t unreadPartsCount = 0;
  std::optional<JsonValue> bodyJson;
  /// Messages the user has not read; the conversation is unread when above 0.
  std::int64_t userUnreadCount = 0;
  std::optional<std::int64_t> expirationTime;
};

}  // namespace wombat
