/*
 * Decides whether a push belongs to the library, whether it was already shown and whether it needs
 * showing now. The "already shown" answer comes from two places: first the ids that
 * PushNotificationObserver keeps in the app-group suite, then the center's delivered
 * notifications. present and presentLogged both go through decide and differ only in what they do
 * with its answer. Each lookup also records the id, so asking is itself a change of state: a
 * second question about the same id gets a different answer.
 */
#include "wombat/sdk/push_notification_checker.h"

#include "wombat/sdk/push_notification_observer.h"
#include "wombat/sdk/sdk_app.h"

namespace wombat {

using notifications::stringValue;

PushNotificationChecker::PushNotificationChecker(SdkApp& app, std::shared_ptr<notifications::NotificationCenter> center)
    : app_(app), center_(std::move(center)) {}

PushNotificationChecker& PushNotificationChecker::shared() {
  // Created on the first call and never deleted, so references to it stay valid until the process
  // ends.
  static PushNotificationChecker* instance = new PushNotificationChecker(SdkApp::shared());
  return *instance;
}

// Without a center of its own the checker asks for the current one on each call instead of keeping
// it.
std::shared_ptr<notifications::NotificationCenter> PushNotificationChecker::center() const {
  return center_ ? center_ : notifications::NotificationCenter::current();
}

// Needs the marker and a known kind. {is_wombat: true, notification_type: "admin"} passes the
// marker but gives false, while localPushType "sdk" is enough without a notification_type. A
// marker that is neither text nor boolean counts as absent.
bool PushNotificationChecker::canHandle(const std::optional<UserInfo>& userInfo) {
  if (!userInfo) return false;
  bool isWombat = false;
  auto marker = userInfo->find("is_wombat");
  if (marker != userInfo->end() && marker->second.asString()) {
    // Only the text "true" (or the boolean true) marks the library's notifications; "false"
    // and any other text mean the notification is someone else's.
    isWombat = *marker->second.asString() == "true";
  } else if (marker != userInfo->end() && marker->second.asBool()) {
    isWombat = *marker->second.asBool();
  }
  if (!isWombat) return false;
  const std::string* localType = stringValue(*userInfo, "localPushType");
  if (localType && *localType == "sdk") return true;
  const std::string* type = stringValue(*userInfo, "notification_type");
  return type && *type == "user";
}

// Calls completion exactly once, with true at the first match. Entries without a text id are
// passed over.
void PushNotificationChecker::deliveredNotificationsContain(
    const std::vector<notifications::DeliveredNotification>& delivered, const std::string& id,
    const std::function<void(bool)>& completion) {
  for (const auto& notification : delivered) {
    const std::string* deliveredId = stringValue(notification.request.content.userInfo, "id");
    if (deliveredId && *deliveredId == id) {
      completion(true);
      return;
    }
  }
  completion(false);
}

void PushNotificationChecker::removeDeliveredNotification(
    const std::vector<notifications::DeliveredNotification>& delivered, const std::string& id) {
  removeDeliveredNotification(*center(), delivered, id);
}

// Removes only the first match, so further copies with the same id stay. It takes the center as an
// argument, so a late callback can use it without the checker.
void PushNotificationChecker::removeDeliveredNotification(
    notifications::NotificationCenter& center, const std::vector<notifications::DeliveredNotification>& delivered,
    const std::string& id) {
  for (const auto& notification : delivered) {
    const std::string* deliveredId = stringValue(notification.request.content.userInfo, "id");
    if (deliveredId && *deliveredId == id) {
      center.removeDeliveredNotifications({notification.request.identifier});
      return;
    }
  }
}

void PushNotificationChecker::isShownEarlier(const notifications::DeliveredNotification& notification,
                                             const std::optional<std::string>& appGroupDomain,
                                             std::function<void(bool)> completion) {
  if (!completion) completion = [](bool) {};
  // The id pointer below points into this copy, which therefore has to live as long as the pointer
  // is used.
  const UserInfo userInfo = notification.request.content.userInfo;
  const std::string* id = stringValue(userInfo, "id");
  if (!id || !appGroupDomain) {
    completion(false);
    return;
  }
  auto& observer = PushNotificationObserver::shared();
  // The question must come before add; the other way round, each id would be found as already
  // recorded.
  const bool notRecorded = observer.notFound(*id, false, appGroupDomain);
  observer.add(*id, appGroupDomain);
  if (!notRecorded) {
    completion(true);
    return;
  }
  // No record exists, but the center may still show a copy that was never recorded. The id is
  // captured by value because the callback may run after this method has returned.
  center()->getDeliveredNotifications(
      [id = *id, completion](std::vector<notifications::DeliveredNotification> delivered) {
        deliveredNotificationsContain(delivered, id, completion);
      });
}

bool PushNotificationChecker::needsPresentation(const notifications::DeliveredNotification& notification) {
  const UserInfo userInfo = notification.request.content.userInfo;
  SdkApp& runtime = app();
  if (!runtime.repositories().messenger->messenger().value()) return false;
  auto type = userInfo.find("notification_type");
  // Only a text type other than "user" stops here; a missing type goes on to the dialog check.
  if (type != userInfo.end() && type->second.asString() && *type->second.asString() != "user") return false;
  const auto dialogId = runtime.repositories().currentState->dialogId().value();
  const auto top = runtime.getTopViewController();
  const std::string* conversation = stringValue(userInfo, "conversation");
  // All of these must hold to suppress the notification. With dialog 7 on its message list, a push
  // for 7 gives false and one for 8, or one without a conversation, gives true.
  const bool showsThatDialog = top && runtime.isOpen().value() && dialogId && conversation &&
                               top->kind() == ChatScreenKind::messageList && *conversation == *dialogId;
  return !showsThatDialog;
}

// Calls ending with true if the id was recorded before or is among the delivered notifications.
// Without a text id or a suite name it answers false and records nothing, so such a notification
// is shown each time.
void PushNotificationChecker::decide(const UserInfo& userInfo, const std::optional<std::string>& appGroupDomain,
                                     std::function<void(bool shownEarlier)> ending) {
  const std::string* id = stringValue(userInfo, "id");
  if (!id || !appGroupDomain) {
    ending(false);
    return;
  }
  auto& observer = PushNotificationObserver::shared();
  const bool notRecorded = observer.notFound(*id, false, appGroupDomain);
  observer.add(*id, appGroupDomain);
  if (!notRecorded) {
    ending(true);
    return;
  }
  center()->getDeliveredNotifications([id = *id, ending](std::vector<notifications::DeliveredNotification> delivered) {
    deliveredNotificationsContain(delivered, id, ending);
  });
}

void PushNotificationChecker::present(const notifications::DeliveredNotification& notification,
                                      const std::optional<std::string>& appGroupDomain,
                                      PresentationHandler completionHandler) {
  // An empty handler is replaced here, so the callback can call it without a check.
  if (!completionHandler) completionHandler = [](notifications::PresentationOptions) {};
  decide(notification.request.content.userInfo, appGroupDomain, [completionHandler](bool shownEarlier) {
    completionHandler(shownEarlier ? notifications::PresentationOptions::none : kAlertAndSound);
  });
}

void PushNotificationChecker::presentLogged(const notifications::DeliveredNotification& notification,
                                            const std::optional<std::string>& appGroupDomain,
                                            PresentationHandler completionHandler, PresentationLogger logger) {
  if (!completionHandler) completionHandler = [](notifications::PresentationOptions) {};
  // The handler is passed to the logger together with the decision and is not called here, so
  // calling it is up to the logger.
  decide(notification.request.content.userInfo, appGroupDomain,
         [completionHandler, logger](bool shownEarlier) { logger(shownEarlier, completionHandler); });
}

void PushNotificationChecker::deleteDuplicateNotification(const notifications::NotificationContent& content,
                                                          const std::string& appGroupDomain) {
  auto suite = storage::UserDefaults::suite(appGroupDomain);
  if (!suite) return;
  // A missing flag counts as foreground. The return comes before add, so in the foreground the id
  // is not recorded either.
  if (!suite->boolean("isBackground").value_or(false)) return;
  const UserInfo userInfo = content.userInfo;
  const std::string* id = stringValue(userInfo, "id");
  if (!id) return;
  // Recorded before the center answers, so a later lookup of this id already finds it as shown.
  PushNotificationObserver::shared().add(*id, appGroupDomain);
  auto centre = center();
  // The callback must not keep the center alive; if it is gone by then, there is nothing to remove
  // from.
  std::weak_ptr<notifications::NotificationCenter> weak = centre;
  centre->getDeliveredNotifications([weak, id = *id](std::vector<notifications::DeliveredNotification> delivered) {
    if (auto strong = weak.lock()) removeDeliveredNotification(*strong, delivered, id);
  });
}

}  // namespace wombat
