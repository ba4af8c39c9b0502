/*
 * Makes the root view clear and untouchable once the base class has loaded it.
 */
#include "wombat/platform/desktop/host_root_controller.h"

namespace wombat::desktop {

void HostRootController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::clear());
  view()->setUserInteractionEnabled(false);
}

}  // namespace wombat::desktop
