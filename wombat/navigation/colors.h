#pragma once

#include <memory>

#include "wombat/platform/ui/color.h"

namespace wombat {
class Color;
class MessengerRepository;
}  // namespace wombat

namespace wombat::colors {

// The chat interface's fixed colours. Each is made on its first read and is the same object on
// every later read; two colours of equal value are still two constants.

/// Placeholder text of the message composer.
const ui::Color& inputPlaceholder();
/// Titles of the floating button's messenger items.
const ui::Color& messengerItemTitle();
/// Button colours of the messenger items.
const ui::Color& telegram();
const ui::Color& vk();
const ui::Color& facebook();
const ui::Color& viber();
/// Tint of the send button's icon while sending is not possible.
const ui::Color& sendDisabledTint();
/// Placeholder label of the growing text view.
const ui::Color& textViewPlaceholder();
/// Label of the composer's overlay while sending is blocked.
const ui::Color& sendingBlockedLabel();
/// Tint of the composer's help button.
const ui::Color& helpButtonTint();

/// The view layer's form of a colour of the messenger settings.
ui::Color uiColor(const Color& color);

/// The widget's own colour from `messenger`'s current settings; black when there are none or
/// their colour text does not parse. Read afresh each time.
ui::Color mainColor(const MessengerRepository& messenger);

/// `mainColor` of `messenger`; black without a repository (a screen of no chat).
ui::Color mainColor(const std::shared_ptr<MessengerRepository>& messenger);

}  // namespace wombat::colors
