#pragma once

#include <optional>
#include <string>
#include <vector>

#include "wombat/model/dialog.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/state/listed_dialogs.h"

namespace wombat {

class CurrentStateRepository;
class DialogRepository;

/// The dialog the chat button's bubble shows: among those with messages the user has not read and
/// whose last message the user has not closed, the one with the latest `lastUpdate` (the earlier
/// in the list on a tie); none when no dialog qualifies.
std::optional<Dialog> newestUnreadDialog(const ListedDialogs& dialogs, const std::vector<std::string>& closedIds);

/// That choice for every change of the dialogs or of the closed message ids (once both have a
/// value); each subscriber gets its own combination. Repeated values are not dropped.
rx::Observable<std::optional<Dialog>> observeNewestUnreadDialog(const DialogRepository& dialogs,
                                                                const CurrentStateRepository& currentState);

}  // namespace wombat
