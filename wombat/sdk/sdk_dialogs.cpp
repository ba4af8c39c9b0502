/*
 * Runs the dialog operations on one runtime by handing its network settings, HTTP client and
 * repositories to more general functions that share their names. Opening a dialog follows a fixed
 * path for each id: the loading view, the cleanup of the dialog open before, the saving of the new
 * id, then the operator lookup. The cleanup learns which dialog to forget from the current-state
 * repository, so it has to run while that still holds the old id.
 */
#include "wombat/sdk/sdk_dialogs.h"

#include "wombat/platform/rx/combine.h"
#include "wombat/sdk/local_notifications.h"
#include "wombat/sdk/sdk_app.h"
#include "wombat/state/conversation_service_source.h"
#include "wombat/state/dialog_loading.h"

namespace wombat {
namespace {

// Reads the settings as they are at this call, so a stream built on the source keeps those
// settings even if the runtime gets others later.
std::shared_ptr<ConversationsSource> sourceFor(const SdkApp& app) {
  return ConversationServiceSource::make(app.networkSetting().value(), app.httpClient());
}

// Inside the streams this runs once per id, so a null centre means the process's centre at the
// moment the id arrives.
std::shared_ptr<notifications::NotificationCenter> centerOr(std::shared_ptr<notifications::NotificationCenter> center) {
  return center ? std::move(center) : notifications::NotificationCenter::current();
}

/// Forgets the paging position and the dialog open before, as every road into a dialog does.
void leavePreviousDialog(const SdkRepositories& repositories,
                         const std::shared_ptr<notifications::NotificationCenter>& center) {
  // The stored id is read right after this, so call it before saving a new one; otherwise the
  // dialog being opened would lose its own messages.
  repositories.currentState->setPaginatePosition(std::nullopt);
  clearPreviousDialog(repositories, center, repositories.currentState->dialogId().value());
}

}  // namespace

rx::Observable<bool> loadAllDialogs(const SdkApp& app) {
  auto source = sourceFor(app);
  // The stream ends without an event here, so a subscriber waiting for the final false has to
  // handle completion too.
  if (!source) return rx::Observable<bool>::empty();
  return loadAllDialogs(std::move(source), app.repositories().dialogs);
}

rx::Observable<Dialog> dialogObservable(const rx::Observable<std::optional<std::string>>& dialogIds,
                                        const SdkApp& app) {
  // Without settings only listed dialogs (and the placeholder) are found.
  return dialogObservable(dialogIds, sourceFor(app), app.repositories().dialogs);
}

rx::Observable<DialogAdmin> adminObservable(const std::optional<std::string>& dialogId, const SdkApp& app) {
  const SdkRepositories& repositories = app.repositories();
  return adminObservable(dialogId, sourceFor(app), repositories.dialogs, repositories.messenger, &app.infoPlist());
}

rx::Observable<rx::Unit> prepareDialogOpening(const rx::Observable<std::optional<std::string>>& dialogIds,
                                              const SdkApp& app,
                                              std::shared_ptr<notifications::NotificationCenter> center) {
  // The stream keeps a plain pointer, so `app` must outlive each subscription to it.
  const SdkApp* runtime = &app;
  return dialogIds.flatMap([runtime, center](const std::optional<std::string>& dialogId) {
    const SdkRepositories& repositories = runtime->repositories();
    const auto& currentState = repositories.currentState;
    currentState->showState(NavigationViewState::contentLoading());
    leavePreviousDialog(repositories, centerOr(center));
    // From here on the new id counts as the dialog open before: after "a" then "b", the second
    // pass finds "a" stored and clears that.
    currentState->saveOpenDialogId(dialogId);
    // The source is made anew for each id, so a lookup uses the settings current when its id
    // arrives.
    return currentState->publishDialogAdmin(adminObservable(dialogId, *runtime)).map([](const DialogAdmin&) {
      return rx::Unit{};
    });
  });
}

rx::Observable<std::string> clearPreviousDialog(const rx::Observable<std::string>& dialogIds, const SdkApp& app,
                                                std::shared_ptr<notifications::NotificationCenter> center) {
  return clearPreviousDialog(dialogIds, app.repositories(), std::move(center));
}

rx::Observable<std::string> clearPreviousDialog(const rx::Observable<std::string>& dialogIds,
                                                const SdkRepositories& repositories,
                                                std::shared_ptr<notifications::NotificationCenter> center) {
  // The repositories are captured as a copy of their shared pointers, so this stream needs no
  // living runtime, unlike `prepareDialogOpening`.
  return dialogIds.map([repositories, center](const std::string& dialogId) {
    leavePreviousDialog(repositories, centerOr(center));
    return dialogId;
  });
}

void clearPreviousDialog(const SdkRepositories& repositories,
                         const std::shared_ptr<notifications::NotificationCenter>& center,
                         const std::optional<std::string>& previousDialogId) {
  // The fallback to "0" is for the message list alone; the removal below gets the missing id as it
  // is.
  repositories.messages->repository(previousDialogId.value_or("0"))->clear();
  removeDeliveredNotifications(center, previousDialogId);
}

}  // namespace wombat
