#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "wombat/api/push_service.h"
#include "wombat/model/message.h"
#include "wombat/platform/device/device_info.h"
#include "wombat/platform/notifications/notification_center.h"
#include "wombat/platform/runloop/cancellation.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/sdk/push_notification_checker.h"

namespace wombat {

class SdkApp;
class Wombat;

/// The library's push-notification service: registers the device's push token once the
/// library is set up, recognises the library's notifications, decides their presentation,
/// turns incoming messages into local notifications and opens the chat on a tap.
class WombatNotificationService {
 public:
  /// What the service works with; the shared instance uses the process's own.
  struct Environment {
    /// The runtime whose session registers the token and whose chat opens on a tap.
    SdkApp& app;
    /// The facade over `app`, which prepares a tapped notification's dialog.
    Wombat& facade;
    /// The device whose install identifier the token is registered for.
    const device::DeviceInfo& device;
    /// The delivered and local notifications (the process's centre when null).
    std::shared_ptr<notifications::NotificationCenter> notificationCenter;
  };

  /// The service of the process's facade and runtime.
  static WombatNotificationService& shared();
  static std::unique_ptr<WombatNotificationService> make(Environment environment);
  ~WombatNotificationService();
  WombatNotificationService(const WombatNotificationService&) = delete;
  WombatNotificationService& operator=(const WombatNotificationService&) = delete;

  /// The device's push token as last given; empty for none.
  rx::Cell<std::string> token{std::string()};
  /// The service of the last registration or removal.
  std::shared_ptr<PushService> service;

  /// Stores the token when it differs from the stored one (it is registered once set up).
  void setToken(const std::string& newToken);
  /// Clears the token and asks the service to forget this device.
  void deleteToken();
  /// Considers `message` for a local notification.
  void addNotification(const Message& message);
  /// The foreground presentation decision without logging; the handler is always called.
  void show(const notifications::DeliveredNotification& notification, const std::optional<std::string>& appGroupDomain,
            PushNotificationChecker::PresentationHandler completionHandler);
  /// Opens the chat on the notification's conversation, or as `openChat()` does.
  void clickNotification(const notifications::UserInfo& responseUserInfo);
  /// Whether the notification belongs to the library.
  bool canHandle(const notifications::UserInfo& userInfo) const;
  void isShownEarlier(const notifications::DeliveredNotification& notification,
                      const std::optional<std::string>& appGroupDomain, std::function<void(bool)> completion);
  void deleteDuplicateNotification(const notifications::NotificationContent& content,
                                   const std::string& appGroupDomain);

 private:
  explicit WombatNotificationService(Environment environment);
  void registerToken(const std::string& currentToken);
  std::string deviceId() const;
  SdkApp& app() const { return environment_.app; }
  Wombat& facade() const { return environment_.facade; }
  std::shared_ptr<notifications::NotificationCenter> center() const;

  Environment environment_;
  rx::DisposeBag disposeBag_;
  runloop::CancellationSource cancellation_;
};

/// The second brand's name for the push service.
class VantorNotificationService : public WombatNotificationService {
 public:
  static WombatNotificationService& shared() { return WombatNotificationService::shared(); }
};

}  // namespace wombat
