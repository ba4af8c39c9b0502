/*
 * Builds new factories on each call, while the chat screens they make share the process's one
 * DownloadService, passed as a plain pointer.
 */
#include "wombat/public/screen_wiring.h"

#include "wombat/button/wombat_button.h"
#include "wombat/webscreens/downloads/download_service.h"
#include "wombat/webscreens/flow/chat_screens_factory.h"

namespace wombat {

ScreenFactories screenFactories() {
  ScreenFactories factories;
  factories.ui = std::make_shared<ChatScreensFactory>(nullptr, &DownloadService::shared());
  factories.buttons = std::make_shared<WombatButtonFactory>();
  return factories;
}

}  // namespace wombat
