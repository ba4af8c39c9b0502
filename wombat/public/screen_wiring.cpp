#include "wombat/public/screen_wiring.h"

namespace wombat {

ScreenFactories screenFactories() {
  // No screen implements the factories yet: the headless defaults of the sdk serve. A screen
  // layer that does returns its factory here (e.g. `ui = std::make_shared<ChatScreensFactory>()`).
  return ScreenFactories{};
}

}  // namespace wombat
