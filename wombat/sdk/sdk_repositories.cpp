/*
 * Builds the set of repositories the library works on, either from the process's shared ones or
 * fresh, and clears the user's part of it.
 */
#include "wombat/sdk/sdk_repositories.h"

namespace wombat {

SdkRepositories SdkRepositories::shared() {
  return SdkRepositories{MessengerRepository::sharedPtr(), CurrentStateRepository::sharedPtr(),
                         DialogRepository::sharedPtr(), MessagesManager::sharedPtr(), PopupRepository::sharedPtr()};
}

SdkRepositories SdkRepositories::make(std::shared_ptr<storage::UserDefaults> defaults) {
  SdkRepositories made;
  made.messenger = std::make_shared<MessengerRepository>();
  made.currentState = std::make_shared<CurrentStateRepository>(std::move(defaults));
  made.popups = std::make_shared<PopupRepository>();
  // Takes the current state and the pop-ups, so both must exist by now.
  made.dialogs = std::make_shared<DialogRepository>(made.currentState, made.popups);
  made.messages = std::make_shared<MessagesManager>();
  return made;
}

// Needs all repositories but `messenger`, whose settings are left as they are.
void SdkRepositories::forgetUser() const {
  currentState->reset();
  dialogs->reset();
  // The lists are emptied in place and stay registered, so whoever holds one sees it become empty.
  for (const auto& [dialogId, repository] : messages->repositories()) repository->clear();
  // Nothing of a pop-up may be shown to the next user.
  popups->dismissAll();
}

}  // namespace wombat
