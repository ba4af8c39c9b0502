#include "wombat/sdk/sdk_dialogs.h"

#include "wombat/sdk/local_notifications.h"
#include "wombat/sdk/sdk_app.h"
#include "wombat/state/conversation_service_source.h"
#include "wombat/state/dialog_loading.h"

namespace wombat {
namespace {

std::shared_ptr<ConversationsSource> sourceFor(const SdkApp& app) {
  return ConversationServiceSource::make(app.networkSetting.value());
}

}  // namespace

rx::Observable<bool> loadAllDialogs(const SdkApp& app) {
  auto source = sourceFor(app);
  if (!source) return rx::Observable<bool>::empty();
  return loadAllDialogs(std::move(source), app.repositories().dialogs);
}

rx::Observable<bool> loadAllDialogs() { return loadAllDialogs(SdkApp::shared()); }

rx::Observable<Dialog> dialogObservable(const rx::Observable<std::optional<std::string>>& dialogIds, const SdkApp& app) {
  // Without settings only listed dialogs (and the placeholder) are found.
  return dialogObservable(dialogIds, sourceFor(app), app.repositories().dialogs);
}

rx::Observable<Dialog> dialogObservable(const rx::Observable<std::optional<std::string>>& dialogIds) {
  return dialogObservable(dialogIds, SdkApp::shared());
}

rx::Observable<DialogAdmin> adminObservable(const std::optional<std::string>& dialogId, const SdkApp& app) {
  const SdkRepositories& repositories = app.repositories();
  return adminObservable(dialogId, sourceFor(app), repositories.dialogs, repositories.messenger);
}

rx::Observable<DialogAdmin> adminObservable(const std::optional<std::string>& dialogId) {
  return adminObservable(dialogId, SdkApp::shared());
}

void clearPreviousDialog(const SdkRepositories& repositories,
                         const std::shared_ptr<notifications::NotificationCenter>& center,
                         const std::optional<std::string>& previousDialogId) {
  repositories.messages->repository(previousDialogId.value_or("0"))->messages().accept({});
  removeDeliveredNotifications(center, previousDialogId);
}

}  // namespace wombat
