/*
 * Sends one event per appearance, after the base class has handled it.
 */
#include "wombat/navigation/start_controller.h"

namespace wombat {

void StartController::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  viewDidAppearSubject.accept(rx::Unit{});
}

}  // namespace wombat
