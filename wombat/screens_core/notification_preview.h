#pragma once

#include <string>

#include "wombat/model/message.h"

namespace wombat {

/// The texts of the local notification for one message.
struct NotificationPreview {
  std::string title;           // the sender's name
  std::string body;            // the text (or an attachment line) without mark-up tags
  std::string conversationId;  // "0" when the message has none
  std::string messageId;
  friend bool operator==(const NotificationPreview&, const NotificationPreview&) = default;
};

/// The notification texts of `message`. Never fails.
NotificationPreview notificationPreview(const Message& message);

/// `text` with every "<...>" tag removed.
std::string removingMarkupTags(std::string_view text);

}  // namespace wombat
