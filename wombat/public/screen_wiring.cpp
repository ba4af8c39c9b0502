#include "wombat/public/screen_wiring.h"

#include "wombat/webscreens/flow/chat_screens_factory.h"

namespace wombat {

ScreenFactories screenFactories() {
  ScreenFactories factories;
  factories.ui = std::make_shared<ChatScreensFactory>();
  return factories;
}

}  // namespace wombat
