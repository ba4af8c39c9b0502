#include "wombat/state/unread_dialog_count.h"

#include <algorithm>

namespace wombat {

int unreadDialogCount(const ListedDialogs& dialogs) {
  return static_cast<int>(
      std::count_if(dialogs.begin(), dialogs.end(), [](const Dialog& dialog) { return dialog.userUnreadCount > 0; }));
}

}  // namespace wombat
