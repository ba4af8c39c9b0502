/*
 * Hands a list of items to the host's share sheet: the sheet is shown when the controller's
 * presentation begins and hidden when its dismissal begins, so nothing is drawn here.
 */
#include "wombat/platform/ui/activity_view_controller.h"

#include "wombat/platform/ui/host_services.h"
#include "wombat/platform/ui/screen.h"

namespace wombat::ui {

ActivityViewController::ActivityViewController(std::vector<std::string> activityItems)
    : items_(std::move(activityItems)) {
  setModalPresentationStyle(Device::current().userInterfaceIdiom() == UserInterfaceIdiom::pad
                                ? ModalPresentationStyle::popover
                                : ModalPresentationStyle::pageSheet);
}

void ActivityViewController::finish() {
  // Without a presenter the sheet is not up, so there is nothing to dismiss.
  if (presentingViewController()) dismiss(true);
}

void ActivityViewController::presentationWillBegin() {
  HostServices::current().showShareSheet(std::static_pointer_cast<ActivityViewController>(sharedController()));
}

void ActivityViewController::dismissalWillBegin() { HostServices::current().hideShareSheet(*this); }

}  // namespace wombat::ui
