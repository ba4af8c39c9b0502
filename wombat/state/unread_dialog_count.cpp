#include "wombat/state/unread_dialog_count.h"

#include <algorithm>

namespace wombat {

namespace {

template <class Dialogs>
int countUnread(const Dialogs& dialogs) {
  return static_cast<int>(
      std::count_if(dialogs.begin(), dialogs.end(), [](const Dialog& dialog) { return dialog.userUnreadCount > 0; }));
}

}  // namespace

int unreadDialogCount(const std::vector<Dialog>& dialogs) { return countUnread(dialogs); }
int unreadDialogCount(const ListedDialogs& dialogs) { return countUnread(dialogs); }

}  // namespace wombat
