#include "wombat/sdk/screen_factories.h"

#include <mutex>

#include "wombat/sdk/headless_chat_ui.h"

namespace wombat {
namespace {

// The shared instances may be made first on any thread, so the slot is guarded.
std::mutex& slotMutex() {
  static std::mutex mutex;
  return mutex;
}

ScreenFactories& slot() {
  static ScreenFactories* factories = new ScreenFactories();
  return *factories;
}

}  // namespace

void installScreenFactories(ScreenFactories factories) {
  std::lock_guard lock(slotMutex());
  if (factories.ui) slot().ui = std::move(factories.ui);
  if (factories.buttons) slot().buttons = std::move(factories.buttons);
}

ScreenFactories installedScreenFactories() {
  std::lock_guard lock(slotMutex());
  ScreenFactories factories = slot();
  if (!factories.ui) factories.ui = std::make_shared<HeadlessChatUiFactory>();
  if (!factories.buttons) factories.buttons = std::make_shared<HeadlessChatButtonFactory>();
  return factories;
}

}  // namespace wombat
