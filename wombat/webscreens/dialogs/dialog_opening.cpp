#include "wombat/webscreens/dialogs/dialog_opening.h"

#include "wombat/sdk/sdk_dialogs.h"

namespace wombat {

DialogOpening runtimeDialogOpening() {
  return [](const rx::Observable<std::optional<std::string>>& dialogIds) {
    return prepareDialogOpeningFromList(dialogIds);
  };
}

}  // namespace wombat
