#pragma once

#include <cstdint>
#include <string>

#include "wombat/platform/notifications/notification_center.h"

typedef struct _GVariant GVariant;

namespace wombat::desktop {

/// The key of the action a click on a notification invokes (the notification service's name).
inline constexpr const char* kDefaultActionKey = "default";
/// The hint that carries a request's thread identifier; the service has no name of its own for it.
inline constexpr const char* kThreadIdentifierHint = "x-wombat-thread-identifier";
/// The sound theme's name for an incoming instant message: the platform's default sound here.
inline constexpr const char* kDefaultSoundName = "message-new-instant";

/// The arguments of the notification service's `Notify` for `request`, of type
/// "(susssasa{sv}i)": the application's name, the notification it replaces (0 for none), no icon,
/// the title, the body (escaped when the service reads markup), the default action, the hints
/// (sound, thread identifier) and the service's own expiry. A new floating reference.
GVariant* notifyParameters(const notifications::NotificationRequest& request, const std::string& applicationName,
                           std::uint32_t replacesId, bool bodyMarkup);

}  // namespace wombat::desktop
