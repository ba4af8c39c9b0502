/*
 * Holds the process-wide screen and device, each built on first use.
 */
#include "wombat/platform/ui/screen.h"

namespace wombat::ui {

Screen& Screen::main() {
  static Screen screen;
  return screen;
}

Device& Device::current() {
  static Device device;
  return device;
}

}  // namespace wombat::ui
