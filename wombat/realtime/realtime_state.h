#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/model/dialog.h"
#include "wombat/model/message.h"
#include "wombat/model/person.h"
#include "wombat/model/popup.h"
#include "wombat/state/message_storing.h"

namespace wombat {

/// The conversation state as the real-time dispatcher reads and changes it: the message lists,
/// the dialog list, the pop-ups and the screen state. The runtime wires it to the shared
/// repositories; tests give their own.
class RealtimeState : public MessageStore {
 public:
  /// The first message of a dialog's list with `message`'s id, or with its non-zero random id and
  /// its type; null when none matches. The dialog's list is made on first use.
  virtual std::shared_ptr<Message> findMessage(const std::string& dialogId, const Message& message) = 0;
  /// Whether a dialog's list holds a message with `messageId`.
  virtual bool holdsMessage(const std::string& dialogId, const std::string& messageId) = 0;

  /// Adds dialogs whose id is not listed yet and schedules the expiry of expiring ones.
  virtual void addDialogs(const std::vector<Dialog>& dialogs) = 0;
  /// Adds a pop-up and publishes it to whoever shows pop-ups.
  virtual void addPopup(const Popup& popup) = 0;

  /// Whether the chat is open.
  virtual bool isChatOpen() const = 0;
  /// The id of the dialog on screen, if any.
  virtual std::optional<std::string> openDialogId() const = 0;
  /// Publishes an operator's typing indicator.
  virtual void publishTypingIndicator(const std::shared_ptr<Message>& indicator) = 0;
  /// Publishes the operator who wrote last in the open dialog.
  virtual void publishDialogAdmin(const std::shared_ptr<Admin>& admin, const std::optional<std::string>& dialogId) = 0;
};

/// Where incoming messages are offered as local notifications; the push service decides whether
/// one is shown.
class LocalNotificationSink {
 public:
  virtual ~LocalNotificationSink() = default;
  virtual void addNotification(const std::shared_ptr<Message>& message) = 0;
};

}  // namespace wombat
