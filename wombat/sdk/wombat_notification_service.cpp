/*
 * Keeps the push token registered for this device and routes notifications into the chat. A token
 * is sent once the app is initialised and the token is non-empty, whichever happens last; deletion
 * empties the token cell first and then asks the service to drop the device. Decisions on
 * presentation and duplicates go to a PushNotificationChecker built for each call, while a tap
 * goes through the facade, which prepares the dialog before the flow opens.
 */
#include "wombat/sdk/wombat_notification_service.h"

#include <algorithm>
#include <cctype>

#include "wombat/platform/rx/combine.h"
#include "wombat/sdk/local_notifications.h"
#include "wombat/sdk/sdk_app.h"
#include "wombat/sdk/wombat.h"

namespace wombat {

WombatNotificationService& WombatNotificationService::shared() {
  // Allocated once and never deleted, so the destructor does not run for this instance at process
  // exit.
  static WombatNotificationService* instance = new WombatNotificationService(
      Environment{SdkApp::shared(), Wombat::shared(), device::SystemDeviceInfo::shared(), nullptr});
  return *instance;
}

std::unique_ptr<WombatNotificationService> WombatNotificationService::make(Environment environment) {
  return std::unique_ptr<WombatNotificationService>(new WombatNotificationService(std::move(environment)));
}

WombatNotificationService::WombatNotificationService(Environment environment) : environment_(std::move(environment)) {
  const runloop::CancellationToken alive = cancellation_.token();
  // Either source can trigger this, so a token set early waits: (false, "abc") is dropped, (true,
  // "abc") registers, and (true, "") after a deletion is dropped again.
  disposeBag_.insert(rx::combineLatest(app().isInit(), token.asObservable())
                         .filter([](const std::tuple<bool, std::string>& pair) {
                           return std::get<0>(pair) && !std::get<1>(pair).empty();
                         })
                         .subscribe([this, alive](const std::tuple<bool, std::string>& pair) {
                           // The callback holds a raw this, so the cancellation token must be
                           // checked before any member is touched.
                           if (!alive.isCancelled()) registerToken(std::get<1>(pair));
                         }));
}

WombatNotificationService::~WombatNotificationService() {
  // Cancel before disposing, so that a callback still delivered during disposal sees the cancelled
  // token and returns.
  cancellation_.cancel();
  disposeBag_.dispose();
}

std::shared_ptr<notifications::NotificationCenter> WombatNotificationService::center() const {
  // The injected centre wins; otherwise the current one is looked up on each call and not cached.
  return environment_.notificationCenter ? environment_.notificationCenter
                                         : notifications::NotificationCenter::current();
}

std::string WombatNotificationService::deviceId() const {
  std::string id = environment_.device.installIdentifier();
  // The same lower-case form when the token is registered and when it is removed.
  std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return id;
}

void WombatNotificationService::registerToken(const std::string& currentToken) {
  const std::string device = deviceId();
  if (device.empty()) return;
  service = std::make_shared<PushService>(app().networkSetting().value(), app().httpClient());
  // Both the answer and any error are ignored, so a failed registration is not retried here; the
  // next attempt needs a new emission from the constructor's subscription.
  disposeBag_.insert(service->send(currentToken, device, "mobile", "")
                         .subscribe([](const WBResult<WBResponse<JsonValue>>&) {}, [](std::exception_ptr) {}));
}

void WombatNotificationService::setToken(const std::string& newToken) {
  // Setting "abc" twice registers it once. After deleteToken the cell holds "", so "abc" passes
  // this check and is registered again.
  if (newToken == token.value()) return;
  token.accept(newToken);
}

void WombatNotificationService::deleteToken() {
  token.accept(std::string());
  auto settings = app().networkSetting().value();
  // Without a session there is nobody to ask; the token is forgotten locally.
  if (!settings) return;
  service = std::make_shared<PushService>(settings, app().httpClient());
  const std::string device = deviceId();
  if (device.empty()) return;
  disposeBag_.insert(service->delete_(device, "mobile")
                         .subscribe([](const WBResult<WBResponse<JsonValue>>&) {}, [](std::exception_ptr) {}));
}

void WombatNotificationService::addNotification(const Message& message) {
  auto centre = center();
  // With no centre available the message is dropped silently.
  if (centre) notifyIfNeeded(app(), message, *centre);
}

void WombatNotificationService::show(const notifications::DeliveredNotification& notification,
                                     const std::optional<std::string>& appGroupDomain,
                                     PushNotificationChecker::PresentationHandler completionHandler) {
  // An empty std::function throws when called, so a no-op stands in for it on both paths below.
  if (!completionHandler) completionHandler = [](notifications::PresentationOptions) {};
  PushNotificationChecker checker(app(), environment_.notificationCenter);
  if (!checker.needsPresentation(notification)) {
    completionHandler(notifications::PresentationOptions::none);
    return;
  }
  checker.present(notification, appGroupDomain, completionHandler);
}

void WombatNotificationService::clickNotification(const notifications::UserInfo& responseUserInfo) {
  // Without a conversation id there is no dialog to prepare, so the facade chooses which one to
  // open.
  const std::string* conversation = notifications::stringValue(responseUserInfo, "conversation_id");
  if (!conversation) {
    facade().openChat();
    return;
  }
  const runloop::CancellationToken alive = cancellation_.token();
  // The event comes only once the dialog's operator is known. If the dialog cannot be found
  // nothing is sent, and the tap opens no chat.
  disposeBag_.insert(facade().prepareDialogOpening(*conversation).subscribe([this, alive](const rx::Unit&) {
    if (!alive.isCancelled()) app().createFlowAndOpen();
  }));
}

bool WombatNotificationService::canHandle(const notifications::UserInfo& userInfo) const {
  return PushNotificationChecker::canHandle(userInfo);
}

void WombatNotificationService::isShownEarlier(const notifications::DeliveredNotification& notification,
                                               const std::optional<std::string>& appGroupDomain,
                                               std::function<void(bool)> completion) {
  PushNotificationChecker(app(), environment_.notificationCenter)
      .isShownEarlier(notification, appGroupDomain, std::move(completion));
}

void WombatNotificationService::deleteDuplicateNotification(const notifications::NotificationContent& content,
                                                            const std::string& appGroupDomain) {
  PushNotificationChecker(app(), environment_.notificationCenter).deleteDuplicateNotification(content, appGroupDomain);
}

}  // namespace wombat
