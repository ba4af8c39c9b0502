#pragma once

#include <functional>
#include <memory>

#include "wombat/platform/notifications/notification_center.h"

namespace wombat {

/// What a click on a notification does: opens the chat on its conversation (given its user
/// information), as a tapped push does.
using NotificationOpener = std::function<void(const notifications::UserInfo&)>;

/// A centre over the desktop's notification service on the session bus: a click on one of its
/// notifications runs `open` and then `presentHost` (may be empty) on the main queue. Null when
/// there is no session bus (a log line says so).
std::shared_ptr<notifications::NotificationCenter> makeDesktopNotificationCenter(NotificationOpener open,
                                                                                 std::function<void()> presentHost);

/// Makes such a centre, opening chats through the library's push service, the process's centre.
/// Returns the centre it replaced, for giving it back; null when it changed nothing.
std::shared_ptr<notifications::NotificationCenter> installDesktopNotificationCenter(std::function<void()> presentHost);

}  // namespace wombat
