#include "wombat/public/screen_wiring.h"

#include "wombat/button/wombat_button.h"

namespace wombat {

ScreenFactories screenFactories() {
  // The chat's own screens are not installed yet: the headless chat interface of the sdk serves
  // until a screen layer returns its factory here (e.g. `ui = std::make_shared<ChatScreensFactory>()`).
  ScreenFactories factories;
  factories.buttons = std::make_shared<WombatButtonFactory>();
  return factories;
}

}  // namespace wombat
