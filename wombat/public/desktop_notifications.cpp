/*
 * Builds a notification centre on the desktop's session bus and can install it for the whole
 * process, with a click passing first to the chat opener and then to the host's own callback.
 */
#include "wombat/public/desktop_notifications.h"

#include "wombat/platform/desktop/notifications/freedesktop_notification_center.h"
#include "wombat/platform/log/system_log.h"
#include "wombat/sdk/wombat_notification_service.h"

namespace wombat {

std::shared_ptr<notifications::NotificationCenter> makeDesktopNotificationCenter(NotificationOpener open,
                                                                                 std::function<void()> presentHost) {
  using desktop::FreedesktopNotificationCenter;
  // Tested before anything is built, since the address is dereferenced further down.
  auto address = FreedesktopNotificationCenter::sessionBusAddress();
  if (!address) {
    log::SystemLog::write("WombatSDK", "Notifications", log::Level::notice,
                          "No session bus: notifications stay inside the application");
    return nullptr;
  }
  // The click arrives on the main queue, where the chat opens.
  auto onActivate = [open = std::move(open),
                     presentHost = std::move(presentHost)](const notifications::DeliveredNotification& clicked) {
    // Either callback may be empty, and calling an empty std::function throws, so each is tested
    // on its own.
    if (open) open(clicked.request.content.userInfo);
    if (presentHost) presentHost();
  };
  return std::make_shared<FreedesktopNotificationCenter>(*address, FreedesktopNotificationCenter::hostApplicationName(),
                                                         std::move(onActivate));
}

std::shared_ptr<notifications::NotificationCenter> installDesktopNotificationCenter(std::function<void()> presentHost) {
  auto center = makeDesktopNotificationCenter(
      [](const notifications::UserInfo& info) { WombatNotificationService::shared().clickNotification(info); },
      std::move(presentHost));
  // Leaving before the install keeps the present centre in place. Null is thereby reserved for
  // "nothing changed", which is why the replaced centre must exist by the time of the install
  // below.
  if (!center) return nullptr;
  notifications::NotificationCenter::current();  // so that the one replaced is never "none"
  return notifications::NotificationCenter::install(std::move(center));
}

}  // namespace wombat
