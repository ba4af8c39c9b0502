/*
 * Forwards the dispatcher's reads and writes of conversation state to four shared repositories.
 * Writes to the message lists and the dialog list mostly go through `store_`, which is built over
 * the same dialog repository and messages manager that the lookups read, so a lookup after a write
 * sees its result. Chat-open state, open dialog, typing and admin go to the current-state
 * repository. The methods cache nothing between calls.
 */
#include "wombat/realtime/repository_realtime_state.h"

namespace wombat {

std::shared_ptr<RepositoryRealtimeState> RepositoryRealtimeState::overSharedRepositories() {
  return std::make_shared<RepositoryRealtimeState>(DialogRepository::sharedPtr(), MessagesManager::sharedPtr(),
                                                   CurrentStateRepository::sharedPtr(), PopupRepository::sharedPtr());
}

// The store is built from the members because the parameters have been moved from by then. This
// relies on `store_` being declared after them in the class.
RepositoryRealtimeState::RepositoryRealtimeState(std::shared_ptr<DialogRepository> dialogs,
                                                 std::shared_ptr<MessagesManager> messages,
                                                 std::shared_ptr<CurrentStateRepository> currentState,
                                                 std::shared_ptr<PopupRepository> popups)
    : dialogs_(std::move(dialogs)),
      messages_(std::move(messages)),
      currentState_(std::move(currentState)),
      popups_(std::move(popups)),
      store_(dialogs_, messages_) {}

// Passes the whole message, not its id, so a local copy can be found by its server echo: "local"
// matches "m9" in the tests. Null when nothing matches.
std::shared_ptr<Message> RepositoryRealtimeState::findMessage(const std::string& dialogId, const Message& message) {
  return messages_->repository(dialogId)->find(message);
}

// Goes by id alone, unlike `findMessage`: once "m9" has replaced "local", "local" is no longer
// held.
bool RepositoryRealtimeState::holdsMessage(const std::string& dialogId, const std::string& messageId) {
  return messages_->repository(dialogId)->contains(messageId);
}

void RepositoryRealtimeState::addMessage(const std::string& dialogId, const std::shared_ptr<Message>& message) {
  store_.addMessage(dialogId, message);
}

void RepositoryRealtimeState::replaceMessage(const std::string& dialogId, const std::shared_ptr<Message>& old,
                                             const std::shared_ptr<Message>& replacement) {
  store_.replaceMessage(dialogId, old, replacement);
}

void RepositoryRealtimeState::incrementUnread(const std::optional<std::string>& dialogId) {
  store_.incrementUnread(dialogId);
}

void RepositoryRealtimeState::updateDialog(const std::shared_ptr<Message>& message) { store_.updateDialog(message); }

void RepositoryRealtimeState::addDialogs(const std::vector<Dialog>& dialogs) {
  AddDialogs(dialogs, dialogs_).execute();
}

// The pop-up is copied into its own shared object, so the caller's need not outlive the call.
void RepositoryRealtimeState::addPopup(const Popup& popup) { popups_->add(std::make_shared<Popup>(popup)); }

bool RepositoryRealtimeState::isChatOpen() const { return currentState_->isOpen().value(); }

std::optional<std::string> RepositoryRealtimeState::openDialogId() const {
  // Taken from the repository each time: a reset replaces the cell.
  return currentState_->dialogId().value();
}

void RepositoryRealtimeState::publishTypingIndicator(const std::shared_ptr<Message>& indicator) {
  currentState_->showTypingIndicator(indicator);
}

void RepositoryRealtimeState::publishDialogAdmin(const std::shared_ptr<Admin>& admin,
                                                 const std::optional<std::string>& dialogId) {
  // Synchronous: the admin is in the cell before this returns.
  currentState_->publishDialogAdmin(rx::Observable<DialogAdmin>::just(DialogAdmin(admin, dialogId)))
      .subscribe()
      .detach();
}

}  // namespace wombat
