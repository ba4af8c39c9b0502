#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "wombat/model/message.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/state/dialog_repository.h"
#include "wombat/state/message_list.h"
#include "wombat/state/messages_manager.h"
#include "wombat/state/messenger_repository.h"

namespace wombat {

class InfoPlist;

/// Where a message that arrives or is sent is kept: its dialog's message list and the dialog
/// record. The real-time dispatcher's state is one; `RepositoryMessageStore` is the repositories.
class MessageStore {
 public:
  virtual ~MessageStore() = default;
  /// Raises the user's unread count of a dialog by one (nothing for none or an unknown id).
  virtual void incrementUnread(const std::optional<std::string>& dialogId) = 0;
  virtual void addMessage(const std::string& dialogId, const std::shared_ptr<Message>& message) = 0;
  virtual void replaceMessage(const std::string& dialogId, const std::shared_ptr<Message>& old,
                              const std::shared_ptr<Message>& replacement) = 0;
  /// Merges a message that has just arrived into its dialog record.
  virtual void updateDialog(const std::shared_ptr<Message>& message) = 0;
};

/// The message store over the dialog repository and the messages manager.
class RepositoryMessageStore : public MessageStore {
 public:
  RepositoryMessageStore(std::shared_ptr<DialogRepository> dialogs, std::shared_ptr<MessagesManager> messages)
      : dialogs_(std::move(dialogs)), messages_(std::move(messages)) {}

  void incrementUnread(const std::optional<std::string>& dialogId) override;
  void addMessage(const std::string& dialogId, const std::shared_ptr<Message>& message) override;
  void replaceMessage(const std::string& dialogId, const std::shared_ptr<Message>& old,
                      const std::shared_ptr<Message>& replacement) override;
  void updateDialog(const std::shared_ptr<Message>& message) override;

 private:
  std::shared_ptr<DialogRepository> dialogs_;
  std::shared_ptr<MessagesManager> messages_;
};

/// Keeps `message` in its dialog: `replacing` (the copy it supersedes, found by id or by random id
/// and type) is swapped for it in that copy's dialog list, else it is appended to its own
/// dialog's list (a list that holds its id already stays as it is). Then its dialog record is
/// updated. The user's unread count grows unless the message is the user's own ("reply_user") or
/// `replacing` has its id, which makes it a change of a message already counted. Returns `message`.
std::shared_ptr<Message> storeMessage(const std::shared_ptr<Message>& message,
                                      const std::shared_ptr<Message>& replacing, MessageStore& store);

/// A message with the list its dialog holds now.
using MessageWithDialogList = std::pair<std::shared_ptr<Message>, MessageList>;
/// One value, then completion: `message` with the current list of its dialog ("0" for none),
/// read on subscription.
rx::Observable<MessageWithDialogList> pairWithDialogMessages(const std::shared_ptr<Message>& message,
                                                             std::shared_ptr<MessagesManager> manager);

/// The messenger's avatar as an absolute URL text, now and after every change of the settings:
/// a URL unchanged, a file name under the files URL of `infoPlist` (the runtime's property list);
/// the empty text without settings, avatar or files URL.
rx::Observable<std::string> messengerAvatarUrl(std::shared_ptr<MessengerRepository> messenger,
                                               const InfoPlist* infoPlist);

/// The message that stands for an operator typing in a dialog: a blank message of type
/// "typing_admin" with the operator's id as its id, made now.
std::shared_ptr<Message> typingIndicator(const std::string& adminId, const std::string& conversationId, JsonValue from);

}  // namespace wombat
