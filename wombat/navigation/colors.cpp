/*
 * Defines the chat's fixed colours and converts a messenger's settings colour for the view layer.
 * A macro generates the constant functions, while mainColor asks the repository on each call and
 * passes the answer through uiColor.
 */
#include "wombat/navigation/colors.h"

#include "wombat/state/messenger_repository.h"

namespace wombat::colors {

// The function-local static is built on the first call, so another file's static initialiser can
// use a colour without depending on initialisation order.
#define WOMBAT_COLOR(function, red, green, blue, alpha)                        \
  const ui::Color& function() {                                                \
    static const ui::Color color = ui::Color::rgb255(red, green, blue, alpha); \
    return color;                                                              \
  }

WOMBAT_COLOR(inputPlaceholder, 0, 0, 0, 0.3)
WOMBAT_COLOR(messengerItemTitle, 51, 51, 51, 1)
WOMBAT_COLOR(telegram, 23, 156, 222, 1)
WOMBAT_COLOR(vk, 81, 129, 184, 1)
WOMBAT_COLOR(facebook, 59, 89, 152, 1)
WOMBAT_COLOR(viber, 103, 92, 167, 1)
WOMBAT_COLOR(sendDisabledTint, 173, 173, 173, 1)
WOMBAT_COLOR(textViewPlaceholder, 179, 179, 179, 1)
WOMBAT_COLOR(sendingBlockedLabel, 179, 179, 179, 1)
WOMBAT_COLOR(helpButtonTint, 153, 153, 153, 1)

#undef WOMBAT_COLOR

ui::Color uiColor(const Color& color) { return ui::Color{color.red, color.green, color.blue, color.alpha}; }

ui::Color mainColor(const MessengerRepository& messenger) { return uiColor(messenger.mainColor()); }

ui::Color mainColor(const std::shared_ptr<MessengerRepository>& messenger) {
  return messenger ? mainColor(*messenger) : ui::Color::black();
}

}  // namespace wombat::colors
