/*
 * Turns a chat message into a local notification and takes delivered ones away again.
 * notifyIfNeeded drops the message unless the messenger value is set, the type is notifiable and
 * its dialog is not on screen, then passes the preview to showLocalNotification. That function
 * writes the userInfo keys which PushNotificationChecker::canHandle and the removal functions read
 * later. For removal, the shared_ptr overload fetches the delivered list and the other overload
 * filters it.
 */
#include "wombat/sdk/local_notifications.h"

#include <chrono>

#include "wombat/platform/crypto/uuid.h"
#include "wombat/screens_core/notification_preview.h"
#include "wombat/sdk/push_notification_checker.h"
#include "wombat/sdk/sdk_app.h"

namespace wombat {

bool isNotifiableType(const Message& message) {
  return message.type != "reply_user" && message.type != "chat_bot_user";
}

// Returns false only when the chat is open with a message list on top and both ids are present and
// equal; a missing value counts as outside. With dialog 5 on screen, a message in 5 gives false
// and one in 6 gives true.
bool isOutsideOpenDialog(const SdkApp& app, const Message& message, const std::optional<std::string>& dialogId) {
  const auto top = app.getTopViewController();
  if (!top) return true;
  if (!app.isOpen().value()) return true;
  if (dialogId && message.conversation && top->kind() == ChatScreenKind::messageList &&
      *dialogId == *message.conversation) {
    return false;
  }
  return true;
}

void notifyIfNeeded(const SdkApp& app, const Message& message, notifications::NotificationCenter& center) {
  if (!app.repositories().messenger->messenger().value()) return;
  if (!isNotifiableType(message)) return;
  if (!isOutsideOpenDialog(app, message, app.repositories().currentState->dialogId().value())) return;
  const NotificationPreview preview = notificationPreview(message);
  showLocalNotification(center, preview.title, preview.body, preview.conversationId, preview.messageId);
}

void showLocalNotification(notifications::NotificationCenter& center, const std::string& title, const std::string& body,
                           const std::string& conversationId, const std::string& id) {
  notifications::NotificationContent content;
  content.title = title;
  content.body = body;
  content.sound = notifications::NotificationSound::defaultSound();
  // The preview uses "0" for a message without a conversation. It must not be stored as a thread
  // or conversation_id, or removal without an id would no longer match this notification.
  if (conversationId != "0") content.threadIdentifier = conversationId;
  content.summaryArgument = title;
  content.summaryArgumentCount = 1;
  if (conversationId != "0") content.userInfo["conversation_id"] = conversationId;
  content.userInfo["body"] = body;
  content.userInfo["localPushType"] = "sdk";
  // canHandle needs this marker as well as the localPushType above; without either one the
  // notification would count as the host's.
  content.userInfo["is_wombat"] = true;
  content.userInfo["id"] = id;
  notifications::NotificationRequest request;
  // The request identifier is random and says nothing about the message; the "id" entry in
  // userInfo is what ties the two together.
  request.identifier = crypto::randomUuidString();
  request.content = std::move(content);
  request.trigger = notifications::TimeIntervalTrigger{std::chrono::seconds(1), false};
  center.add(std::move(request));
}

void removeDeliveredNotifications(notifications::NotificationCenter& center,
                                  const std::vector<notifications::DeliveredNotification>& delivered,
                                  const std::optional<std::string>& conversationId) {
  for (const auto& notification : delivered) {
    const auto& info = notification.request.content.userInfo;
    const std::string* text = notifications::stringValue(info, "conversation_id");
    const std::optional<std::string> own = text ? std::optional<std::string>(*text) : std::nullopt;
    // Compares two optionals: a notification without conversation_id matches only a call without
    // an id.
    if (own != conversationId) continue;
    // Without a conversation only the library's own notifications go; the host's stay.
    if (!conversationId && !PushNotificationChecker::canHandle(info)) continue;
    center.removeDeliveredNotifications({notification.request.identifier});
  }
}

void removeDeliveredNotifications(const std::shared_ptr<notifications::NotificationCenter>& center,
                                  const std::optional<std::string>& conversationId) {
  if (!center) return;
  // The answer may come after the center is gone, so the callback holds it weakly and then does
  // nothing.
  std::weak_ptr<notifications::NotificationCenter> weak = center;
  center->getDeliveredNotifications(
      [weak, conversationId](std::vector<notifications::DeliveredNotification> delivered) {
        if (auto strong = weak.lock()) removeDeliveredNotifications(*strong, delivered, conversationId);
      });
}

}  // namespace wombat
