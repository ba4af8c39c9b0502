/*
 * Opens the file's URL through the host services, provided the delegate is still alive and names a
 * view controller to present from.
 */
#include "wombat/platform/ui/document_interaction_controller.h"

#include "wombat/platform/ui/host_services.h"
#include "wombat/platform/ui/view_controller.h"

namespace wombat::ui {

bool DocumentInteractionController::presentPreview(bool) {
  auto delegate = delegate_.lock();
  if (!delegate || !delegate->documentInteractionControllerViewControllerForPreview(*this)) return false;
  HostServices::current().openURL(url_);
  return true;
}

}  // namespace wombat::ui
