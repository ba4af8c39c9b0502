#pragma once

#include <functional>

namespace wombat {

/// What the Escape key closes on a desktop, the topmost first: a pop-up card shown over a window
/// (as its close button does), else the floating button's open menu, else the chat when its window
/// is the key window (`closeChat`, as the chat header's close button does). True when it closed
/// something; false leaves the key to the host. Main thread.
bool closeTopmostOnEscape(const std::function<void()>& closeChat);

}  // namespace wombat
