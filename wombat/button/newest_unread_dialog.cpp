#include "wombat/button/newest_unread_dialog.h"

#include <algorithm>

#include "wombat/platform/rx/combine.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/state/dialog_repository.h"

namespace wombat {

std::optional<Dialog> newestUnreadDialog(const ListedDialogs& dialogs, const std::vector<std::string>& closedIds) {
  const Dialog* newest = nullptr;
  for (const Dialog& dialog : dialogs) {
    if (dialog.userUnreadCount <= 0) continue;
    // A dialog without a last message has nothing that could have been closed.
    if (dialog.partLast && std::find(closedIds.begin(), closedIds.end(), dialog.partLast->id) != closedIds.end()) {
      continue;
    }
    if (!newest || dialog.lastUpdate > newest->lastUpdate) newest = &dialog;
  }
  if (!newest) return std::nullopt;
  return *newest;
}

rx::Observable<std::optional<Dialog>> observeNewestUnreadDialog(const DialogRepository& dialogs,
                                                                const CurrentStateRepository& currentState) {
  auto closed = currentState.closedMessages().asObservable().compactMap(
      [](const std::optional<std::vector<std::string>>& ids) { return ids; });
  return rx::combineLatest(
      dialogs.dialogs().asObservable(), closed,
      [](const ListedDialogs& list, const std::vector<std::string>& ids) { return newestUnreadDialog(list, ids); });
}

}  // namespace wombat
