/*
 * Routes work on a dialog, named by its id, to that dialog's repository, which the first request
 * creates and later ones share. Adding a page and marking read finish before they return, so their
 * streams only report work already done. The two free functions read published lists instead: one
 * follows a single dialog, the other the repositories present when it is called.
 */
#include "wombat/state/messages_manager.h"

namespace wombat {

const std::shared_ptr<MessagesManager>& MessagesManager::sharedPtr() {
  // The pointer is never deleted, so the instance stays usable while static objects are destroyed
  // at exit.
  static const auto* instance = new std::shared_ptr<MessagesManager>(std::make_shared<MessagesManager>());
  return *instance;
}

std::shared_ptr<MessagesRepository> MessagesManager::repository(const std::string& dialogId) {
  auto& slot = repositories_[dialogId];
  if (!slot) slot = std::make_shared<MessagesRepository>(dialogId);
  return slot;
}

rx::Observable<rx::Unit> MessagesManager::addMessages(const MessagePage& messages, const std::string& dialogId) {
  repository(dialogId)->addPage(messages);
  return rx::Observable<rx::Unit>::just(rx::Unit{});
}

rx::Observable<rx::Unit> MessagesManager::markAllRead(const std::string& dialogId) {
  repository(dialogId)->markAllRead();
  return rx::Observable<rx::Unit>::just(rx::Unit{});
}

rx::Observable<std::shared_ptr<Message>> messageObservable(const std::string& dialogId, const std::string& messageId,
                                                           MessagesManager& manager) {
  return manager.repository(dialogId)->messages().asObservable().compactMap(
      [messageId](const MessageList& list) -> std::optional<std::shared_ptr<Message>> {
        for (const auto& message : list) {
          if (message && message->id == messageId) return message;
        }
        return std::nullopt;
      });
}

rx::Observable<std::shared_ptr<Message>> getMessageUseCase(const std::string& messageId, MessagesManager& manager) {
  // Collected at the call, not at subscription: a repository made between the two is not searched.
  std::vector<rx::Observable<MessageList>> lists;
  for (const auto& [id, repo] : manager.repositories()) lists.push_back(repo->messages().asObservable());
  return rx::Observable<std::shared_ptr<Message>>::create(
      [lists, messageId](rx::Observer<std::shared_ptr<Message>> observer) {
        rx::CompositeDisposable bag;
        for (const auto& stream : lists) {
          bag.add(stream.subscribe([observer, messageId](const MessageList& list) {
            // The walk goes on after a match, so two messages with this id in one list are both
            // emitted.
            for (const auto& message : list) {
              if (message && message->id == messageId) observer.onNext(message);
            }
          }));
        }
        return rx::Disposable::create([bag] { bag.dispose(); });
      });
}

}  // namespace wombat
