#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "wombat/platform/notifications/notification_center.h"
#include "wombat/platform/runloop/cancellation.h"

namespace wombat::desktop {

class GlibContextThread;

/// The notification centre of a Linux desktop: the notification service on the session bus
/// (`org.freedesktop.Notifications`, over GDBus, without GTK). A request is sent with `Notify` once
/// its trigger is due (on the main queue's clock); the centre keeps what was shown by the id the
/// service (and the service's unique bus name) answered until the service reports it closed, closes
/// it on removal, and hands a click on it (its default action) to the activation handler. The ids
/// and capabilities of a service are forgotten when its name changes owner; a connection that
/// closes is opened again for the next request. Every D-Bus call is asynchronous, on the centre's
/// own I/O thread; completions and handlers run on the main queue the centre was made with. When
/// the bus or the service is missing, fails or does not answer in time, the request is refused
/// with a log line (one for a service that stays silent).
class FreedesktopNotificationCenter final : public notifications::NotificationCenter {
 public:
  /// Called with a notification the user clicked, on the main queue.
  using Activation = std::function<void(const notifications::DeliveredNotification&)>;

  /// How long a call waits for the service's answer: a silent service costs a request this long, not
  /// D-Bus's default of 25 s.
  static constexpr std::chrono::milliseconds kDefaultCallTimeout{5000};

  /// Connects to the bus at `busAddress` (a D-Bus address) in the background; requests wait for
  /// the connection. `applicationName` names the sender to the user. Completions and handlers go to
  /// the process's main queue as it is now.
  FreedesktopNotificationCenter(std::string busAddress, std::string applicationName, Activation onActivate,
                                std::chrono::milliseconds callTimeout = kDefaultCallTimeout);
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
  // Cancelled first in the destructor: handler calls already on the main queue are dropped then.
  runloop::CancellationSource alive_;
  std::shared_ptr<GlibContextThread> thread_;
  std::shared_ptr<State> state_;
};

}  // namespace wombat::desktop
