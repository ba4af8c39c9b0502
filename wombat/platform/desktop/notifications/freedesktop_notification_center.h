#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "wombat/platform/notifications/notification_center.h"

namespace wombat::desktop {

class GlibContextThread;

/// The notification centre of a Linux desktop: the notification service on the session bus
/// (`org.freedesktop.Notifications`, over GDBus, without GTK). A request is sent with `Notify` once
/// its trigger is due (on the main queue's clock); the centre keeps what was shown by the id the
/// service answered until the service reports it closed, closes it on removal, and hands a click
/// on it (its default action) to the activation handler. Every D-Bus call is asynchronous, on the
/// centre's own thread, where completions and the handlers run too. When the bus or the service
/// is missing or fails, the request is refused with a log line.
class FreedesktopNotificationCenter final : public notifications::NotificationCenter {
 public:
  /// Called with a notification the user clicked, on the centre's thread.
  using Activation = std::function<void(const notifications::DeliveredNotification&)>;

  /// Connects to the bus at `busAddress` (a D-Bus address) in the background; requests wait for
  /// the connection. `applicationName` names the sender to the user.
  FreedesktopNotificationCenter(std::string busAddress, std::string applicationName, Activation onActivate);
  ~FreedesktopNotificationCenter() override;
  FreedesktopNotificationCenter(const FreedesktopNotificationCenter&) = delete;
  FreedesktopNotificationCenter& operator=(const FreedesktopNotificationCenter&) = delete;

  /// The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the user's bus socket in
  /// XDG_RUNTIME_DIR; none when neither is there. Never starts a bus.
  static std::optional<std::string> sessionBusAddress();
  /// The name the desktop knows the running program by: GLib's application name, else the main
  /// bundle's name, else the program's file name.
  static std::string hostApplicationName();

  void add(notifications::NotificationRequest request, AddCompletion completion = {}) override;
  void getDeliveredNotifications(DeliveredCompletion completion) override;
  void removeDeliveredNotifications(std::vector<std::string> identifiers) override;
  void removeAllDeliveredNotifications() override;
  void removePendingNotificationRequests(std::vector<std::string> identifiers) override;
  /// The handler is told of each delivery; its answer changes nothing, since the desktop's
  /// service decides how a notification is shown.
  void setWillPresent(WillPresent handler) override;

 private:
  struct State;
  std::shared_ptr<GlibContextThread> thread_;
  std::shared_ptr<State> state_;
};

}  // namespace wombat::desktop
