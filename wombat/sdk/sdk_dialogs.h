#pragma once

#include <memory>
#include <optional>
#include <string>

#include "wombat/model/dialog.h"
#include "wombat/platform/notifications/notification_center.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/sdk/sdk_repositories.h"
#include "wombat/state/current_state_repository.h"

namespace wombat {

class SdkApp;

// The dialog loading and lookups on a runtime's current network settings and repositories.
// Without settings, those that need the service give an empty stream.

/// Loads every page of the conversation list into `app`'s dialog repository; false once the
/// last page is merged.
rx::Observable<bool> loadAllDialogs(const SdkApp& app);

/// For every id, the dialog from `app`'s list or fetched from the service.
rx::Observable<Dialog> dialogObservable(const rx::Observable<std::optional<std::string>>& dialogIds, const SdkApp& app);

/// The operator of a dialog (with an id: its last operator; without: one made of the messenger
/// settings).
rx::Observable<DialogAdmin> adminObservable(const std::optional<std::string>& dialogId, const SdkApp& app);

/// For every optional dialog id (none: no dialog): publishes contentLoading, forgets the paging
/// position, clears the dialog open before (`clearPreviousDialog`), stores and publishes the new
/// id, looks its operator up and publishes it; one empty event per operator found (none when the
/// dialog can be neither found nor fetched). A later id does not cancel an earlier lookup.
/// `center` is the notification centre of the removals (the process's when null).
rx::Observable<rx::Unit> prepareDialogOpening(const rx::Observable<std::optional<std::string>>& dialogIds,
                                              const SdkApp& app,
                                              std::shared_ptr<notifications::NotificationCenter> center = nullptr);

/// For every dialog id: forgets the paging position and clears the dialog open before; passes
/// the id on.
rx::Observable<std::string> clearPreviousDialog(const rx::Observable<std::string>& dialogIds, const SdkApp& app,
                                                std::shared_ptr<notifications::NotificationCenter> center = nullptr);
/// The same on `repositories` (their current-state and message repositories must be present).
rx::Observable<std::string> clearPreviousDialog(const rx::Observable<std::string>& dialogIds,
                                                const SdkRepositories& repositories,
                                                std::shared_ptr<notifications::NotificationCenter> center = nullptr);

/// Forgets the dialog that was open before: empties its message list (that of "0" when there
/// was none) and removes its delivered notifications (without an id only the library's own
/// ones that name no conversation).
void clearPreviousDialog(const SdkRepositories& repositories,
                         const std::shared_ptr<notifications::NotificationCenter>& center,
                         const std::optional<std::string>& previousDialogId);

}  // namespace wombat
