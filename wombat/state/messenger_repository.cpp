/*
 * Holds the current widget settings in an observable cell that `update` overwrites whole, and
 * derives the main colour from its value at each call.
 */
#include "wombat/state/messenger_repository.h"

#include "wombat/platform/runloop/main_thread.h"

namespace wombat {

const std::shared_ptr<MessengerRepository>& MessengerRepository::sharedPtr() {
  // Never deleted, so it remains usable during static destruction.
  static const auto* instance = new std::shared_ptr<MessengerRepository>(std::make_shared<MessengerRepository>());
  return *instance;
}

void MessengerRepository::update(std::optional<Messenger> messenger) {
  WOMBAT_ASSERT_MAIN();
  messenger_.accept(messenger);
}

Color MessengerRepository::mainColor() const {
  const std::optional<Messenger> settings = messenger_.value();
  if (!settings) return Color(0, 0, 0, 1);
  return Color::fromHex(settings->color).value_or(Color(0, 0, 0, 1));
}

}  // namespace wombat
