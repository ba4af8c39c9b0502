#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/notifications/notification_center.h"

namespace wombat {

class SdkApp;

/// How a notification is presented in the foreground: alert and sound.
inline constexpr notifications::PresentationOptions kAlertAndSound =
    notifications::PresentationOptions::alert | notifications::PresentationOptions::sound;

/// Reads the payload of a notification: whether it is the library's, whether it was shown
/// before, whether it is presented in the foreground, and which delivered one is a duplicate.
/// Every operation works on its own copy of the payload, so calls from several threads do
/// not disturb one another.
class PushNotificationChecker {
 public:
  using UserInfo = notifications::UserInfo;
  using PresentationHandler = std::function<void(notifications::PresentationOptions)>;
  /// Writes the ending of a logged presentation decision (the facade's logger).
  using PresentationLogger = std::function<void(bool shownEarlier, const PresentationHandler&)>;

  /// `app` gives the session state and the screen on top of the chat; `center` the delivered
  /// notifications (the process's centre when null).
  explicit PushNotificationChecker(SdkApp& app, std::shared_ptr<notifications::NotificationCenter> center = nullptr);
  /// The checker of the process's runtime.
  static PushNotificationChecker& shared();

  /// Whether the payload is the library's.
  static bool canHandle(const std::optional<UserInfo>& userInfo);
  /// Calls `completion` with whether the notification was handled or is shown already; records it.
  void isShownEarlier(const notifications::DeliveredNotification& notification,
                      const std::optional<std::string>& appGroupDomain, std::function<void(bool)> completion);
  /// Whether a notification arriving in the foreground is presented: not while the chat shows
  /// the message list of its conversation.
  bool needsPresentation(const notifications::DeliveredNotification& notification);
  /// Drops the delivered copy of a notification that arrives again while in the background.
  void deleteDuplicateNotification(const notifications::NotificationContent& content,
                                   const std::string& appGroupDomain);
  /// The presentation decision; `completionHandler` is always called: with alert and sound, or
  /// with no options when the notification was shown already.
  void present(const notifications::DeliveredNotification& notification,
               const std::optional<std::string>& appGroupDomain, PresentationHandler completionHandler);
  /// The same decision, with every ending written by `logger`.
  void presentLogged(const notifications::DeliveredNotification& notification,
                     const std::optional<std::string>& appGroupDomain, PresentationHandler completionHandler,
                     PresentationLogger logger);

  /// Calls `completion` once: whether one of `delivered` carries `id` as its "id".
  static void deliveredNotificationsContain(const std::vector<notifications::DeliveredNotification>& delivered,
                                            const std::string& id, const std::function<void(bool)>& completion);
  /// Removes the first of `delivered` that carries `id` as its "id".
  void removeDeliveredNotification(const std::vector<notifications::DeliveredNotification>& delivered,
                                   const std::string& id);
  /// The same, from `center`.
  static void removeDeliveredNotification(notifications::NotificationCenter& center,
                                          const std::vector<notifications::DeliveredNotification>& delivered,
                                          const std::string& id);

 private:
  void decide(const UserInfo& userInfo, const std::optional<std::string>& appGroupDomain,
              std::function<void(bool shownEarlier)> ending);
  SdkApp& app() const { return app_; }
  std::shared_ptr<notifications::NotificationCenter> center() const;

  SdkApp& app_;
  std::shared_ptr<notifications::NotificationCenter> center_;
};

}  // namespace wombat
