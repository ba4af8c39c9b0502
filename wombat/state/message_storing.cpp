#include "wombat/state/message_storing.h"

#include <chrono>

#include "wombat/state/dialog_loading.h"

namespace wombat {

void RepositoryMessageStore::incrementUnread(const std::optional<std::string>& dialogId) {
  dialogs_->incrementUnread(dialogId);
}

void RepositoryMessageStore::addMessage(const std::string& dialogId, const std::shared_ptr<Message>& message) {
  messages_->repository(dialogId)->add(message);
}

void RepositoryMessageStore::replaceMessage(const std::string& dialogId, const std::shared_ptr<Message>& old,
                                            const std::shared_ptr<Message>& replacement) {
  messages_->repository(dialogId)->replace(old, replacement);
}

void RepositoryMessageStore::updateDialog(const std::shared_ptr<Message>& message) { dialogs_->update(message); }

std::shared_ptr<Message> storeMessage(const std::shared_ptr<Message>& message,
                                      const std::shared_ptr<Message>& replacing, MessageStore& store) {
  if (!message) return message;
  // A message found by its own id is a change or a replay of one already counted; the echo of
  // the user's own message is found by random id and is of type "reply_user".
  const bool knownById = replacing && replacing->id == message->id;
  if (message->type != "reply_user" && !knownById) store.incrementUnread(message->conversation);
  if (replacing) {
    if (replacing->conversation) store.replaceMessage(*replacing->conversation, replacing, message);
  } else if (message->conversation) {
    store.addMessage(*message->conversation, message);
  }
  store.updateDialog(message);
  return message;
}

rx::Observable<MessageWithDialogList> pairWithDialogMessages(const std::shared_ptr<Message>& message,
                                                             std::shared_ptr<MessagesManager> manager) {
  return rx::Observable<MessageWithDialogList>::deferred([message, manager] {
    const std::string dialogId = message && message->conversation ? *message->conversation : "0";
    return rx::Observable<MessageWithDialogList>::just(
        MessageWithDialogList(message, manager->repository(dialogId)->messages().value()));
  });
}

rx::Observable<std::string> messengerAvatarUrl(std::shared_ptr<MessengerRepository> messenger,
                                               const InfoPlist* infoPlist) {
  return messenger->messenger().asObservable().map([infoPlist](const std::optional<Messenger>& settings) {
    if (!settings || settings->avatar.empty()) return std::string();
    return avatarUrl(settings->avatar, infoPlist);
  });
}

std::shared_ptr<Message> typingIndicator(const std::string& adminId, const std::string& conversationId,
                                         JsonValue from) {
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return std::make_shared<Message>(adminId, 0, "", "typing_admin", static_cast<std::int64_t>(now), "u2a", true,
                                   "sdk_ios", "text", std::move(from), conversationId, std::nullopt, std::nullopt,
                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

}  // namespace wombat
