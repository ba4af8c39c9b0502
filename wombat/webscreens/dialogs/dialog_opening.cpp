#include "wombat/webscreens/dialogs/dialog_opening.h"

#include "wombat/sdk/sdk_dialogs.h"

namespace wombat {

DialogOpening runtimeDialogOpening(const SdkApp& app) {
  // The runtime outlives its chat's screens: the flow that makes them is its own.
  const SdkApp* runtime = &app;
  return [runtime](const rx::Observable<std::optional<std::string>>& dialogIds) {
    return prepareDialogOpening(dialogIds, *runtime);
  };
}

}  // namespace wombat
