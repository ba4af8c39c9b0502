#include "wombat/sdk/wombat.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "wombat/model/json_writer.h"
#include "wombat/model/system_console.h"
#include "wombat/navigation/localized_texts.h"
#include "wombat/navigation/sdk_step.h"
#include "wombat/platform/rx/combine.h"
#include "wombat/platform/rx/time.h"
#include "wombat/sdk/local_notifications.h"
#include "wombat/sdk/sdk_reachability.h"

// GCC 12 reports the step's payload variant as maybe uninitialised when the copy is inlined; it
// is always initialised by the step's factory.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace wombat {
namespace {

constexpr auto kPresenceInterval = std::chrono::seconds(30);
constexpr const char* kPushCategory = "WombatPush";

std::string describe(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "Unknown error";
}

}  // namespace

Wombat& Wombat::shared() {
  static Wombat* instance = new Wombat(Environment{});
  return *instance;
}

std::unique_ptr<Wombat> Wombat::make(Environment environment) {
  return std::unique_ptr<Wombat>(new Wombat(std::move(environment)));
}

Wombat::Wombat(Environment environment)
    : userRepository_("WombatToken", "WombatUserId",
                      environment.standardDefaults ? environment.standardDefaults : storage::UserDefaults::standard()),
      app_(environment.app ? environment.app : &SdkApp::shared()),
      online_(environment.online ? environment.online : [] { return sdkOnline(); }),
      standardDefaults_(environment.standardDefaults ? environment.standardDefaults
                                                     : storage::UserDefaults::standard()),
      buttons_(environment.buttons ? environment.buttons : std::make_shared<HeadlessChatButtonFactory>()),
      notificationCenter_(environment.notificationCenter) {
  userRepository_.user.accept(userRepository_.load());
  std::weak_ptr<bool> alive = alive_;
  // The stored session (if any) becomes the runtime's settings once messenger settings exist.
  auto storedUser = userRepository_.user.asObservable().compactMap([](const std::optional<User>& u) { return u; });
  auto messenger = app_->state().messenger.asObservable().filter(
      [](const std::shared_ptr<const Messenger>& m) { return m != nullptr; });
  disposeBag_.insert(rx::combineLatest(storedUser, messenger)
                         .take(1)
                         .subscribe([this, alive](const std::tuple<User, std::shared_ptr<const Messenger>>& pair) {
                           if (alive.lock()) applyStoredSession(std::get<0>(pair), *std::get<1>(pair));
                         }));
  userService_ = std::make_shared<SdkUserClient>(app_->networkSetting.value());
}

Wombat::~Wombat() {
  alive_.reset();
  stopPresence();
  disposeBag_.dispose();
}

std::shared_ptr<NetworkSettings> Wombat::settingsFor(const User& user, const Messenger& messenger) {
  return std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, user.token.value_or("errorToken"),
                                           messenger.appId, user.id);
}

void Wombat::applyStoredSession(const User& user, const Messenger& messenger) {
  app_->networkSetting.accept(settingsFor(user, messenger));
  auto settings = app_->networkSetting.value();
  eventPropertyService_ = std::make_shared<SdkUserClient>(settings);
  userService_ = std::make_shared<SdkUserClient>(settings);
}

void Wombat::setBundle(bundle::Bundle bundle) {
  app_->bundle = bundle;
  bundle_ = std::move(bundle);
}

void Wombat::setup(const std::string& apiKey, SuccessHandler successHandler, ErrorHandler errorHandler) {
  key_ = apiKey;
  if (!userService_) return;
  if (!successHandler) successHandler = [] {};
  if (!errorHandler) errorHandler = [](const std::string&) {};
  std::weak_ptr<bool> alive = alive_;
  auto service = userService_;
  const std::string version = this->version;
  auto chain = online_()
                   .filter([](bool online) { return online; })
                   .take(1)
                   .flatMap([service, apiKey, version](bool) { return service->connect(apiKey, version).take(1); });
  disposeBag_.insert(chain.subscribe(
      [this, alive, successHandler, errorHandler](const WBResult<SessionPair>& result) {
        if (alive.lock()) handleConnectResult(result, successHandler, errorHandler);
      },
      [alive, errorHandler](std::exception_ptr error) {
        if (alive.lock()) errorHandler(describe(error));
      }));
}

void Wombat::handleConnectResult(const WBResult<SessionPair>& result, const SuccessHandler& success,
                                 const ErrorHandler& error) {
  if (const UIRepresentableError* failure = result.errorValue()) {
    error(failure->text().value_or("Unknown error"));
    return;
  }
  const SessionPair& pair = *result.successValue();
  User chosen = pair.first;
  if (auto stored = userRepository_.user.value()) {
    chosen = *stored;
  } else {
    userRepository_.save(pair.first);
  }
  auto settings = settingsFor(chosen, pair.second);
  eventPropertyService_ = std::make_shared<SdkUserClient>(settings);
  userService_ = std::make_shared<SdkUserClient>(settings);
  app_->networkSetting.accept(settings);
  startPresence();
  app_->state().messenger.accept(std::make_shared<const Messenger>(pair.second));
  success();
}

void Wombat::startPresence() {
  // One timer per process: a new session replaces the previous one's.
  stopPresence();
  auto settings = app_->networkSetting.value();
  if (!settings) return;
  auto service = std::make_shared<SdkUserClient>(settings);
  presenceRunning_ = true;
  presence_ = rx::timer(std::chrono::seconds(0), kPresenceInterval)
                  .flatMap([service](std::int64_t) { return service->setPresence(); })
                  .subscribe([](const WBResult<WBResponse<JsonValue>>&) {}, [](std::exception_ptr) {});
}

void Wombat::stopPresence() {
  presence_.dispose();
  presence_ = rx::Disposable();
  presenceRunning_ = false;
}

void Wombat::auth(const std::string& userId, const std::string& userAuthKey, SuccessHandler successHandler,
                  ErrorHandler errorHandler) {
  if (!successHandler) successHandler = [] {};
  if (!errorHandler) errorHandler = [](const std::string&) {};
  std::weak_ptr<bool> alive = alive_;
  auto messenger = app_->state().messenger.asObservable().filter(
      [](const std::shared_ptr<const Messenger>& m) { return m != nullptr; });
  auto chain = rx::combineLatest(messenger, userRepository_.user.asObservable())
                   .take(1)
                   .flatMap([this, alive, userId, userAuthKey](
                                const std::tuple<std::shared_ptr<const Messenger>, std::optional<User>>& pair) {
                     using Result = WBResult<std::optional<SessionPair>>;
                     if (!alive.lock() || !userService_) return rx::Observable<Result>::empty();
                     return userService_->auth(userId, *std::get<0>(pair), std::get<1>(pair), userAuthKey);
                   });
  disposeBag_.insert(chain.subscribe(
      [this, alive, successHandler, errorHandler](const WBResult<std::optional<SessionPair>>& result) {
        if (alive.lock()) handleAuthResult(result, successHandler, errorHandler);
      },
      [alive, errorHandler](std::exception_ptr error) {
        if (alive.lock()) errorHandler(describe(error));
      }));
}

void Wombat::handleAuthResult(const WBResult<std::optional<SessionPair>>& result, const SuccessHandler& success,
                              const ErrorHandler& error) {
  if (const UIRepresentableError* failure = result.errorValue()) {
    switch (failure->kind()) {
      case UIRepresentableError::Kind::noInternet:
        error(localizedNoInternetText());
        return;
      case UIRepresentableError::Kind::empty:
        error("");
        return;
      default:
        error(failure->text().value_or(""));
        return;
    }
  }
  const std::optional<SessionPair>& pair = *result.successValue();
  if (!pair) return;
  userRepository_.save(pair->first);
  auto settings = settingsFor(pair->first, pair->second);
  eventPropertyService_ = std::make_shared<SdkUserClient>(settings);
  userService_ = std::make_shared<SdkUserClient>(settings);
  app_->networkSetting.accept(settings);
  app_->state().messenger.accept(std::make_shared<const Messenger>(pair->second));
  success();
}

void Wombat::logout() {
  userRepository_.clear();
  if (standardDefaults_) standardDefaults_->remove("dialogId");
  app_->state().resetCurrentState();
  app_->state().dialogs.accept({});
  // Nothing of the previous user may stay reachable, nor go out under its token.
  for (const auto& cleaner : logoutCleaners_) cleaner();
  stopPresence();
  if (auto current = app_->networkSetting.value()) {
    auto settings = std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, "", current->appId,
                                                      current->userId);
    app_->networkSetting.accept(settings);
    userService_ = std::make_shared<SdkUserClient>(settings);
  }
  setup(key_, [] {}, [](const std::string&) {});
}

void Wombat::addLogoutCleaner(std::function<void()> cleaner) {
  if (cleaner) logoutCleaners_.push_back(std::move(cleaner));
}

rx::Observable<rx::Unit> Wombat::prepareDialogOpening(const std::optional<std::string>& dialogId) {
  SdkApp* app = app_;
  auto center = notificationCenter_;
  auto standard = standardDefaults_;
  return rx::Observable<rx::Unit>::deferred([app, center, standard, dialogId] {
    const auto previous = app->state().dialogId.value();
    removeDeliveredNotifications(center ? center : notifications::NotificationCenter::current(), previous);
    if (dialogId) {
      if (standard) standard->set("dialogId", *dialogId);
    }
    app->state().dialogId.accept(dialogId);
    return rx::Observable<rx::Unit>::just(rx::Unit{});
  });
}

void Wombat::openChat() {
  const auto dialogs = app_->state().dialogs.value();
  std::optional<std::string> newest;
  std::int64_t newestUpdate = 0;
  for (const auto& dialog : dialogs) {
    if (!dialog || dialog->type != "popup_chat") continue;
    if (!newest || dialog->lastUpdate > newestUpdate) {
      newest = dialog->id;
      newestUpdate = dialog->lastUpdate;
    }
  }
  std::weak_ptr<bool> alive = alive_;
  disposeBag_.insert(prepareDialogOpening(newest).take(1).subscribe([this, alive](const rx::Unit&) {
    if (alive.lock()) app_->createFlowAndOpen();
  }));
}

void Wombat::closeChat() { app_->sdkStepper->steps.accept(SdkStep::closeChat()); }

void Wombat::setUserProperty(const JsonValue& operations) {
  if (!app_->networkSetting.value() || !eventPropertyService_) return;
  auto text = encodeJson(operations);
  if (!text) return;
  disposeBag_.insert(eventPropertyService_->setUserProperties(*text).subscribe(
      [](const WBResult<WBResponse<JsonValue>>&) {}, [](std::exception_ptr) {}));
}

void Wombat::trackEvent(const std::string& name, const std::string& params) {
  if (!app_->networkSetting.value() || !eventPropertyService_) return;
  disposeBag_.insert(eventPropertyService_->trackEvent(name, params)
                         .subscribe([](const WBResult<WBResponse<JsonValue>>&) {}, [](std::exception_ptr) {}));
}

void Wombat::showButton(const std::shared_ptr<HostView>& view) {
  std::weak_ptr<HostView> weakView = view;
  std::weak_ptr<bool> alive = alive_;
  disposeBag_.insert(app_->isInit.filter([](bool ready) { return ready; })
                         .filter([this, alive](bool) { return alive.lock() && userRepository_.user.value(); })
                         .take(1)
                         .subscribe([this, alive, weakView](bool) {
                           if (!alive.lock()) return;
                           wombatButton_ = buttons_->makeButton();
                           if (auto target = weakView.lock()) wombatButton_->addTo(*target);
                         }));
}

void Wombat::hideButton() {
  if (wombatButton_) wombatButton_->removeFromSuperview();
}

void Wombat::setButton(std::optional<std::string> icon) {
  if (wombatButton_) wombatButton_->setButtonImage(std::move(icon));
}

void Wombat::getUreadConversations(std::function<void(int)> handler) {
  if (!handler) return;
  disposeBag_.insert(app_->state().dialogs.asObservable().subscribe(
      [handler](const std::vector<std::shared_ptr<const Dialog>>& dialogs) {
        handler(static_cast<int>(std::count_if(dialogs.begin(), dialogs.end(), [](const auto& d) {
          return d && d->userUnreadCount > 0;
        })));
      }));
}

void Wombat::show(const notifications::DeliveredNotification& notification,
                  const std::optional<std::string>& appGroupDomain,
                  PushNotificationChecker::PresentationHandler completionHandler) {
  if (!completionHandler) completionHandler = [](notifications::PresentationOptions) {};
  SystemConsole::shared().write("--------------------Вызван show push--------------------", kPushCategory);
  PushNotificationChecker checker(app_, notificationCenter_);
  if (!checker.needsPresentation(notification)) {
    completionHandler(notifications::PresentationOptions::none);
    return;
  }
  checker.presentLogged(notification, appGroupDomain, completionHandler, &Wombat::logPresentation);
}

void Wombat::logPresentation(bool shownEarlier, const PushNotificationChecker::PresentationHandler& completionHandler) {
  SystemConsole::shared().writeSeparator(std::string("пуш будет показан: ") + (shownEarlier ? "false" : "true"),
                                         kPushCategory);
  if (shownEarlier) {
    if (completionHandler) completionHandler(notifications::PresentationOptions::none);
    return;
  }
  if (completionHandler) completionHandler(kAlertAndSound);
  SystemConsole::shared().write("--------------------Уведомление показано--------------------", kPushCategory);
}

}  // namespace wombat
