#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/model/message.h"
#include "wombat/platform/notifications/notification_center.h"

namespace wombat {

class SdkApp;

/// Whether a message may become a local notification: not the user's own nor a bot's on the
/// user's behalf.
bool isNotifiableType(const Message& message);
/// Whether `message` is outside the dialog the open chat shows on its message list.
bool isOutsideOpenDialog(const SdkApp& app, const Message& message, const std::optional<std::string>& dialogId);
/// Runs the filters and, when they pass, adds the local notification of `message`.
void notifyIfNeeded(const SdkApp& app, const Message& message, notifications::NotificationCenter& center);
/// Adds a local notification, delivered after 1 second, that the push checks recognise as the
/// library's.
void showLocalNotification(notifications::NotificationCenter& center, const std::string& title, const std::string& body,
                           const std::string& conversationId, const std::string& id);
/// Removes the delivered notifications of `conversationId`. Without an id it removes only the
/// library's own notifications that carry no conversation.
void removeDeliveredNotifications(notifications::NotificationCenter& center,
                                  const std::vector<notifications::DeliveredNotification>& delivered,
                                  const std::optional<std::string>& conversationId);
/// Asks `center` for its delivered notifications and removes those of `conversationId`.
void removeDeliveredNotifications(const std::shared_ptr<notifications::NotificationCenter>& center,
                                  const std::optional<std::string>& conversationId);

}  // namespace wombat
