#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/realtime/realtime_state.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/state/dialog_repository.h"
#include "wombat/state/messages_manager.h"
#include "wombat/state/popup_repository.h"

namespace wombat {

/// The dispatcher's conversation state kept in the state repositories: message lists in the
/// messages manager, the dialog list with its merges and expiries, pop-ups, and the chat's
/// current state.
class RepositoryRealtimeState : public RealtimeState {
 public:
  /// Over the process-wide repositories.
  static std::shared_ptr<RepositoryRealtimeState> overSharedRepositories();

  RepositoryRealtimeState(std::shared_ptr<DialogRepository> dialogs, std::shared_ptr<MessagesManager> messages,
                          std::shared_ptr<CurrentStateRepository> currentState,
                          std::shared_ptr<PopupRepository> popups);

  std::shared_ptr<Message> findMessage(const std::string& dialogId, const Message& message) override;
  bool holdsMessage(const std::string& dialogId, const std::string& messageId) override;
  void addMessage(const std::string& dialogId, const std::shared_ptr<Message>& message) override;
  void replaceMessage(const std::string& dialogId, const std::shared_ptr<Message>& old,
                      const std::shared_ptr<Message>& replacement) override;

  void incrementUnread(const std::optional<std::string>& dialogId) override;
  void updateDialog(const std::shared_ptr<Message>& message) override;
  /// Runs `AddDialogs` on the dialog repository.
  void addDialogs(const std::vector<Dialog>& dialogs) override;
  void addPopup(const Popup& popup) override;

  /// The current-state repository's `isOpen`.
  bool isChatOpen() const override;
  /// The value of the current-state repository's `dialogId` cell of this moment.
  std::optional<std::string> openDialogId() const override;
  void publishTypingIndicator(const std::shared_ptr<Message>& indicator) override;
  void publishDialogAdmin(const std::shared_ptr<Admin>& admin, const std::optional<std::string>& dialogId) override;

  const std::shared_ptr<DialogRepository>& dialogs() const { return dialogs_; }
  const std::shared_ptr<MessagesManager>& messages() const { return messages_; }
  const std::shared_ptr<CurrentStateRepository>& currentState() const { return currentState_; }
  const std::shared_ptr<PopupRepository>& popups() const { return popups_; }

 private:
  std::shared_ptr<DialogRepository> dialogs_;
  std::shared_ptr<MessagesManager> messages_;
  std::shared_ptr<CurrentStateRepository> currentState_;
  std::shared_ptr<PopupRepository> popups_;
  RepositoryMessageStore store_;
};

}  // namespace wombat
