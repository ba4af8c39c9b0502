#pragma once

#include "wombat/model/dialog.h"
#include "wombat/state/listed_dialogs.h"

namespace wombat {

/// How many of `dialogs` hold messages the user has not read: dialogs are counted, not messages,
/// so a dialog with five unread messages adds one.
int unreadDialogCount(const ListedDialogs& dialogs);

}  // namespace wombat
