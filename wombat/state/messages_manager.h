#pragma once

#include <map>
#include <memory>
#include <string>

#include "wombat/platform/rx/observable.h"
#include "wombat/platform/rx/unit.h"
#include "wombat/state/messages_repository.h"

namespace wombat {

/// The registry of the dialogs' message lists: one repository per dialog id, made on first use
/// and kept for the process.
class MessagesManager {
 public:
  /// The process-wide instance, made on first use.
  static MessagesManager& shared() { return *sharedPtr(); }
  static const std::shared_ptr<MessagesManager>& sharedPtr();

  MessagesManager() = default;
  MessagesManager(const MessagesManager&) = delete;
  MessagesManager& operator=(const MessagesManager&) = delete;

  /// The repository of `dialogId`, made empty when there is none yet. Callers without a dialog
  /// use "0".
  std::shared_ptr<MessagesRepository> repository(const std::string& dialogId);
  /// Merges a page of history into the dialog's list (see `MessagesRepository::addPage`); the work
  /// is done within the call and the stream carries one empty event.
  rx::Observable<rx::Unit> addMessages(const MessagePage& messages, const std::string& dialogId);
  /// Marks every message of the dialog read, in place, and publishes the list again.
  rx::Observable<rx::Unit> markAllRead(const std::string& dialogId);

  /// The repositories held at this moment.
  std::map<std::string, std::shared_ptr<MessagesRepository>> repositories() const { return repositories_; }

 private:
  std::map<std::string, std::shared_ptr<MessagesRepository>> repositories_;
};

/// Follows one message of a dialog: emits it each time the dialog's list is published holding it.
rx::Observable<std::shared_ptr<Message>> messageObservable(const std::string& dialogId, const std::string& messageId,
                                                           MessagesManager& manager);

/// The messages with id `messageId` in every repository the manager holds now, emitted on every
/// publication of their lists.
rx::Observable<std::shared_ptr<Message>> getMessageUseCase(const std::string& messageId, MessagesManager& manager);

}  // namespace wombat
