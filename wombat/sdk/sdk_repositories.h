#pragma once

#include <memory>

#include "wombat/platform/storage/user_defaults.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/state/dialog_repository.h"
#include "wombat/state/messages_manager.h"
#include "wombat/state/messenger_repository.h"
#include "wombat/state/popup_repository.h"

namespace wombat {

/// The conversation state that the runtime, the facade and the push code share: the messenger
/// settings, the open dialog, the dialog list, the message lists and the pop-ups.
struct SdkRepositories {
  std::shared_ptr<MessengerRepository> messenger;
  std::shared_ptr<CurrentStateRepository> currentState;
  std::shared_ptr<DialogRepository> dialogs;
  std::shared_ptr<MessagesManager> messages;
  std::shared_ptr<PopupRepository> popups;

  /// The process's repositories.
  static SdkRepositories shared();
  /// A fresh set whose stored keys live in `defaults`, for a graph of its own (tests).
  static SdkRepositories make(std::shared_ptr<storage::UserDefaults> defaults);

  /// Whether every repository is present.
  bool complete() const { return messenger && currentState && dialogs && messages && popups; }

  /// Forgets everything of the current user kept in memory: the open dialog, the dialog list,
  /// every dialog's messages and the pop-ups (those on screen are asked to close).
  void forgetUser() const;
};

}  // namespace wombat
