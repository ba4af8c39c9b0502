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
  made.dialogs = std::make_shared<DialogRepository>(made.currentState, made.popups);
  made.messages = std::make_shared<MessagesManager>();
  return made;
}

void SdkRepositories::forgetUser() const {
  currentState->reset();
  dialogs->reset();
  for (const auto& [dialogId, repository] : messages->repositories()) repository->messages().accept({});
  // The repository keeps no way to drop a pop-up: close every one on screen and empty its entity,
  // so nothing of it can be shown to the next user.
  const auto active = popups->activePopups();
  for (const auto& [popupId, entity] : active) {
    popups->dissmissPopup().accept(popupId);
    entity.accept(nullptr);
  }
}

}  // namespace wombat
