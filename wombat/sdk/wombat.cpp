#include "wombat/sdk/wombat.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>

#include "wombat/api/api_base_url.h"
#include "wombat/model/info_plist.h"
#include "wombat/model/system_console.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/runloop/main_thread.h"
#include "wombat/platform/rx/combine.h"
#include "wombat/platform/rx/error_text.h"
#include "wombat/platform/rx/time.h"
#include "wombat/screens_core/localized_texts.h"
#include "wombat/screens_core/sdk_step.h"
#include "wombat/sdk/local_notifications.h"
#include "wombat/sdk/screen_factories.h"
#include "wombat/sdk/sdk_dialogs.h"
#include "wombat/sdk/stored_data_folders.h"
#include "wombat/state/app_state_service.h"
#include "wombat/state/dialog_loading.h"
#include "wombat/state/unread_dialog_count.h"

// GCC 12 reports the step's payload variant as maybe uninitialised when the copy is inlined; it
// is always initialised by the step's factory.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace wombat {
namespace {

constexpr auto kPresenceInterval = std::chrono::seconds(30);
constexpr const char* kPushCategory = "WombatPush";

UserStore storeOrStandard(UserStore store) {
  if (store.defaults && store.secrets) return store;
  return UserStore::standard();
}

/// `path` in double quotes, for a message. Appended to the opening quote rather than inserted
/// after it ("\"" + path): GCC 12 takes that insertion for an overlapping copy (-Wrestrict).
std::string quotedPath(const std::filesystem::path& path) {
  std::string text = "\"";
  text += path.string();
  text += '"';
  return text;
}

// Without "widgetUrl" the chat's pages are asked of a domain that never answers, and the chat
// can only say that there is no connection: the text names the file and what the key is for.
std::optional<std::string> missingWidgetUrlReason() {
  const auto configured = InfoPlist::shared().getValue(InfoPlist::Keys::widgetUrl, AppType::sdk);
  if (configured && !configured->empty()) return std::nullopt;
  const auto library = bundle::libraryBundle();
  std::string text = library ? quotedPath(library->directory() / "Info.plist") : "The library's Info.plist";
  text +=
      " has no \"widgetUrl\" (the address the chat's pages load from, ending in \"/\"): the chat will show "
      "that there is no internet connection instead of its pages";
  return text;
}

// A bundle folder that holds only an Info.plist (the addresses saved by hand) fails nothing: the
// chat shows its texts' keys and buttons without icons. The text names the folder and what the
// chat will look like; the composer's text and the send button's icon stand for the rest.
std::optional<std::string> incompleteBundleReason() {
  const auto library = bundle::libraryBundle();
  if (!library) return std::nullopt;
  const bool texts = library->findLocalizedString("wb_sdk.messages.write_message").has_value();
  const bool images = library->imagePath("paperplane").has_value();
  if (texts && images) return std::nullopt;
  std::string text = "The library's bundle ";
  text += quotedPath(library->directory());
  text += " has ";
  if (!texts) text += "no texts (Localizable.strings in a folder such as en.lproj)";
  if (!texts && !images) text += " and ";
  if (!images) text += "no images (the icons' PNG files)";
  text += ": the chat will show";
  if (!texts) text += " its texts' keys, such as \"wb_sdk.messages.write_message\" in the composer,";
  if (!texts && !images) text += " and";
  if (!images) text += " its header's buttons and the send button without icons, so they cannot be seen";
  text += ". A host's bundle is a copy of the whole installed WombatSDK.bundle with its Info.plist edited";
  return text;
}

void logSetupFailure(const std::string& reason) { SystemConsole::shared().write("Setup failed: " + reason, "Wombat"); }

}  // namespace

Wombat& Wombat::shared() {
  static Wombat* instance = [] {
    // The services whose subscriptions must exist from the first access on, in this order.
    AppStateService::shared();
    Environment environment;
    environment.reachability = &ReachabilityService::shared();
    environment.app = &SdkApp::shared();
    environment.buttons = installedScreenFactories().buttons;
    return new Wombat(std::move(environment));
  }();
  return *instance;
}

std::unique_ptr<Wombat> Wombat::make(Environment environment) {
  return std::unique_ptr<Wombat>(new Wombat(std::move(environment)));
}

Wombat::Wombat(Environment environment)
    : userRepository_("WombatToken", "WombatUserId", storeOrStandard(environment.userStore)),
      app_(environment.app ? environment.app : &SdkApp::shared()),
      reachability_(environment.reachability ? environment.reachability : &ReachabilityService::shared()),
      userStore_(storeOrStandard(environment.userStore)),
      buttons_(environment.buttons ? environment.buttons : std::make_shared<HeadlessChatButtonFactory>()),
      notificationCenter_(environment.notificationCenter),
      apiBaseUrl_(std::move(environment.apiBaseUrl)) {
  const runloop::CancellationToken alive = cancellation_.token();
  // The stored session (if any) becomes the runtime's settings once messenger settings exist.
  auto storedUser = userRepository_.user().asObservable().compactMap([](const std::optional<User>& u) { return u; });
  auto messenger = app_->repositories().messenger->messenger().asObservable().compactMap(
      [](const std::optional<Messenger>& m) { return m; });
  disposeBag_.insert(rx::combineLatest(storedUser, messenger)
                         .take(1)
                         .subscribe([this, alive](const std::tuple<User, Messenger>& pair) {
                           if (!alive.isCancelled()) applyStoredSession(std::get<0>(pair), std::get<1>(pair));
                         }));
  userService_ = std::make_shared<UserService>(app_->networkSetting().value());
  // The chat's pages report through the runtime they were given, which hands on to this facade.
  SdkApp::FacadeCalls calls;
  calls.setUserProperty = [this, alive](const std::vector<UserProperty>& properties) {
    if (!alive.isCancelled()) setUserProperty(properties);
  };
  calls.trackEvent = [this, alive](const std::string& name, const std::string& params) {
    if (!alive.isCancelled()) trackEvent(name, params);
  };
  calls.storedUser = [this, alive]() -> std::optional<User> {
    if (alive.isCancelled()) return std::nullopt;
    return userRepository_.load();
  };
  app_->setFacadeCalls(std::move(calls));
}

Wombat::~Wombat() {
  cancellation_.cancel();
  stopPresence();
  disposeBag_.dispose();
}

std::shared_ptr<NetworkSettings> Wombat::settingsFor(const User& user, const Messenger& messenger) const {
  auto settings = std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk,
                                                    user.token.value_or("errorToken"), messenger.appId, user.id);
  settings->apiBaseUrl = apiBaseUrl_;
  return settings;
}

void Wombat::useSettings(const std::shared_ptr<NetworkSettings>& settings) {
  eventPropertyService_ = std::make_shared<EventPropService>(settings);
  userService_ = std::make_shared<UserService>(settings);
}

void Wombat::applyStoredSession(const User& user, const Messenger& messenger) {
  app_->setNetworkSetting(settingsFor(user, messenger));
  useSettings(app_->networkSetting().value());
}

void Wombat::setBundle(bundle::Bundle bundle) {
  WOMBAT_ASSERT_MAIN();
  app_->setBundle(bundle);
  bundle_ = std::move(bundle);
}

void Wombat::setup(const std::string& apiKey, SuccessHandler successHandler, ErrorHandler errorHandler) {
  WOMBAT_ASSERT_MAIN();
  key_ = apiKey;
  if (!successHandler) successHandler = [] {};
  if (!errorHandler) errorHandler = [](const std::string&) {};
  if (!userService_) return;
  setupFailed_.accept(false);
  // The outcome is noted before the host's handler runs, so that an `auth` the handler calls sees it.
  errorHandler = [this, alive = cancellation_.token(), errorHandler](const std::string& reason) {
    if (!alive.isCancelled()) setupFailed_.accept(true);
    errorHandler(reason);
  };
  const runloop::CancellationToken alive = cancellation_.token();
  // The session's token must not land in a folder that someone else may read or fill, nor be lost
  // to one that cannot be made: without a folder of the user's own the setup stops before
  // anything is stored.
  if (auto refused = prepareStoredDataFolders(userStore_, sdkAppGroupDomain())) {
    SystemConsole::shared().write("Setup failed: " + *refused, "Wombat");
    runloop::MainQueue::shared().post([alive, errorHandler, reason = *refused] {
      if (!alive.isCancelled()) errorHandler(reason);
    });
    return;
  }
  // Without an API address the connect request could only wait for ever (or go to a domain that
  // never answers): the host's developer hears at once what is missing and where.
  if (!apiBaseUrl_) {
    if (auto missing = missingApiUrlReason()) {
      logSetupFailure(*missing);
      runloop::MainQueue::shared().post([alive, errorHandler, reason = *missing] {
        if (!alive.isCancelled()) errorHandler(reason);
      });
      return;
    }
  }
  if (!bundleChecked_) {
    bundleChecked_ = true;
    if (auto missing = missingWidgetUrlReason()) SystemConsole::shared().write(*missing, "Wombat");
    if (auto incomplete = incompleteBundleReason()) SystemConsole::shared().write(*incomplete, "Wombat");
  }
  // The connect request goes through the service of this moment whenever the network comes up,
  // even if a later session has replaced `userService_` by then: the chain holds it.
  auto service = userService_;
  const std::string version = this->version;
  if (reachability_->connection() != ReachabilityService::Status::online) {
    SystemConsole::shared().write("Setup waits for the network before it connects", "Wombat");
  }
  auto chain =
      reachability_->isReachable()
          .asObservable()
          .filter([](ReachabilityService::Status status) { return status == ReachabilityService::Status::online; })
          .take(1)
          .flatMap([service, apiKey, version](ReachabilityService::Status) {
            return service->connect<User>(apiKey, version).take(1);
          });
  disposeBag_.insert(chain.subscribe(
      [this, alive, successHandler, errorHandler](const WBResult<SessionPair>& result) {
        if (!alive.isCancelled()) handleConnectResult(result, successHandler, errorHandler);
      },
      [alive, errorHandler](std::exception_ptr error) {
        if (alive.isCancelled()) return;
        const std::string reason = rx::errorText(error, "Unknown error");
        logSetupFailure(reason);
        errorHandler(reason);
      }));
}

void Wombat::handleConnectResult(const WBResult<SessionPair>& result, const SuccessHandler& success,
                                 const ErrorHandler& error) {
  if (const UIRepresentableError* failure = result.errorValue()) {
    // A refused API key is told to the log as a missing "apiUrl" is, not only to the handler.
    const std::string reason = failure->text().value_or("Unknown error");
    logSetupFailure(reason);
    error(reason);
    return;
  }
  const SessionPair& pair = *result.successValue();
  User chosen = pair.first;
  if (auto stored = userRepository_.user().value()) {
    chosen = *stored;
  } else {
    userRepository_.save(pair.first);
  }
  auto settings = settingsFor(chosen, pair.second);
  useSettings(settings);
  app_->setNetworkSetting(settings);
  startPresence();
  app_->repositories().messenger->update(pair.second);
  success();
}

void Wombat::startPresence() {
  // One timer per process: a new session replaces the previous one's.
  stopPresence();
  auto settings = app_->networkSetting().value();
  if (!settings) return;
  auto service = std::make_shared<UserService>(settings);
  presenceRunning_ = true;
  const runloop::CancellationToken alive = cancellation_.token();
  // A presence request that fails in transport ends the timer.
  presence_ = rx::timer(std::chrono::seconds(0), kPresenceInterval)
                  .flatMap([service](std::int64_t) { return service->setPresence(); })
                  .subscribe([](const WBResult<WBResponse<JsonValue>>&) {},
                             [this, alive](std::exception_ptr) {
                               if (!alive.isCancelled()) presenceRunning_ = false;
                             });
}

void Wombat::stopPresence() {
  presence_.dispose();
  presence_ = rx::Disposable();
  presenceRunning_ = false;
}

void Wombat::auth(const std::string& userId, const std::string& userAuthKey, SuccessHandler successHandler,
                  ErrorHandler errorHandler) {
  WOMBAT_ASSERT_MAIN();
  if (!successHandler) successHandler = [] {};
  if (!errorHandler) errorHandler = [](const std::string&) {};
  const runloop::CancellationToken alive = cancellation_.token();
  auto messenger = app_->repositories().messenger->messenger().asObservable().compactMap(
      [](const std::optional<Messenger>& m) { return m; });
  using Result = WBResult<std::optional<SessionPair>>;
  auto session =
      rx::combineLatest(messenger, userRepository_.user().asObservable())
          .take(1)
          .flatMap([this, alive, userId, userAuthKey](const std::tuple<Messenger, std::optional<User>>& pair) {
            if (alive.isCancelled() || !userService_) return rx::Observable<Result>::empty();
            // Subscribed at once by flatMap while `userService_` holds the service;
            // once sent, the request needs the service no more.
            return userService_->auth<User>(userId, std::get<0>(pair), std::get<1>(pair), userAuthKey);
          });
  // Without a session the call waits for a setup to succeed; once the latest setup has failed
  // there is nothing to wait for, and the host hears so instead of never hearing back.
  auto setupFailed =
      setupFailed_.asObservable()
          .filter([this, alive](const bool& failed) {
            return failed && !alive.isCancelled() && !app_->repositories().messenger->messenger().value();
          })
          .take(1)
          .map([](const bool&) { return Result::makeError(UIRepresentableError::custom(kSetupNotSucceeded)); });
  auto chain = session.mergeWith(setupFailed).take(1);
  disposeBag_.insert(chain.subscribe(
      [this, alive, successHandler, errorHandler](const WBResult<std::optional<SessionPair>>& result) {
        if (!alive.isCancelled()) handleAuthResult(result, successHandler, errorHandler);
      },
      [alive, errorHandler](std::exception_ptr error) {
        if (!alive.isCancelled()) errorHandler(rx::errorText(error, "Unknown error"));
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
  if (!pair) {
    error(kNoUserInAnswer);
    return;
  }
  userRepository_.save(pair->first);
  auto settings = settingsFor(pair->first, pair->second);
  useSettings(settings);
  app_->setNetworkSetting(settings);
  app_->repositories().messenger->update(pair->second);
  success();
}

void Wombat::logout() {
  WOMBAT_ASSERT_MAIN();
  userRepository_.clear();
  const SdkRepositories& repositories = app_->repositories();
  if (const auto& defaults = repositories.currentState->defaults()) defaults->remove("dialogId");
  // Nothing of the previous user may stay reachable, nor go out under its token.
  repositories.forgetUser();
  stopPresence();
  if (auto current = app_->networkSetting().value()) {
    auto settings =
        std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, "", current->appId, current->userId);
    settings->apiBaseUrl = current->apiBaseUrl;
    app_->setNetworkSetting(settings);
    userService_ = std::make_shared<UserService>(settings);
  }
  setup(
      key_, [] {}, [](const std::string&) {});
}

rx::Observable<rx::Unit> Wombat::prepareDialogOpening(const std::optional<std::string>& dialogId) {
  WOMBAT_ASSERT_MAIN();
  return wombat::prepareDialogOpening(rx::Observable<std::optional<std::string>>::just(dialogId), *app_,
                                      notificationCenter_);
}

void Wombat::openChat() {
  WOMBAT_ASSERT_MAIN();
  const auto newest = latestDialog(popupChatDialogs(app_->repositories().dialogs->dialogs().value().toVector()));
  const runloop::CancellationToken alive = cancellation_.token();
  disposeBag_.insert(prepareDialogOpening(newest).take(1).subscribe(
      [this, alive](const rx::Unit&) {
        if (!alive.isCancelled()) app_->createFlowAndOpen();
      },
      // An operator that cannot be fetched stops the opening; nothing is reported.
      [](std::exception_ptr) {}));
}

void Wombat::closeChat() {
  WOMBAT_ASSERT_MAIN();
  app_->navigateTo(SdkStep::closeChat());
}

void Wombat::setUserProperty(const std::vector<UserProperty>& properties) {
  WOMBAT_ASSERT_MAIN();
  if (!app_->networkSetting().value() || !eventPropertyService_) {
    SystemConsole::shared().write("User properties dropped: the library is not set up yet", "Wombat");
    return;
  }
  disposeBag_.insert(eventPropertyService_->setUserProperty(properties)
                         .subscribe([](const WBResult<WBResponse<JsonValue>>&) {}, [](std::exception_ptr) {}));
}

void Wombat::trackEvent(const std::string& name, const std::string& params) {
  WOMBAT_ASSERT_MAIN();
  if (!app_->networkSetting().value() || !eventPropertyService_) {
    SystemConsole::shared().write("Event \"" + name + "\" dropped: the library is not set up yet", "Wombat");
    return;
  }
  disposeBag_.insert(eventPropertyService_->trackEvent(name, params)
                         .subscribe([](const WBResult<WBResponse<JsonValue>>&) {}, [](std::exception_ptr) {}));
}

void Wombat::showButton(const std::shared_ptr<HostView>& view) {
  WOMBAT_ASSERT_MAIN();
  std::weak_ptr<HostView> weakView = view;
  const runloop::CancellationToken alive = cancellation_.token();
  SdkApp* app = app_;
  UserStore store = userStore_;
  auto loaded = app_->isInit()
                    .filter([](bool ready) { return ready; })
                    .flatMap([store](bool) { return currentUserObservable(store); })
                    .flatMap([app, alive](const User&) {
                      if (alive.isCancelled()) return rx::Observable<bool>::empty();
                      app->repositories().dialogs->reset();
                      return loadAllDialogs(*app);
                    })
                    .take(1);
  disposeBag_.insert(loaded.subscribe(
      [this, alive, weakView](bool) {
        if (alive.isCancelled()) return;
        wombatButton_ = buttons_->makeButton(buttonContext());
        if (auto target = weakView.lock()) wombatButton_->addTo(*target);
      },
      [](std::exception_ptr) {}));
}

ChatButtonContext Wombat::buttonContext() {
  ChatButtonContext context;
  context.repositories = app_->repositories();
  const runloop::CancellationToken alive = cancellation_.token();
  context.openChat = [this, alive] {
    if (!alive.isCancelled()) openChat();
  };
  context.prepareDialogOpening = [this, alive](const std::optional<std::string>& dialogId) {
    if (alive.isCancelled()) return rx::Observable<rx::Unit>::empty();
    return prepareDialogOpening(dialogId);
  };
  SdkApp* app = app_;
  context.createFlowAndOpen = [app, alive] {
    if (!alive.isCancelled()) app->createFlowAndOpen();
  };
  return context;
}

void Wombat::hideButton() {
  WOMBAT_ASSERT_MAIN();
  if (wombatButton_) wombatButton_->removeFromSuperview();
}

void Wombat::setButton(std::optional<ui::Image> icon) {
  WOMBAT_ASSERT_MAIN();
  if (wombatButton_) wombatButton_->setButtonImage(std::move(icon));
}

void Wombat::getUreadConversations(std::function<void(int)> handler) {
  WOMBAT_ASSERT_MAIN();
  if (!handler) return;
  disposeBag_.insert(app_->repositories().dialogs->dialogs().asObservable().subscribe(
      [handler](const ListedDialogs& dialogs) { handler(unreadDialogCount(dialogs)); }));
}

void Wombat::show(const notifications::DeliveredNotification& notification,
                  const std::optional<std::string>& appGroupDomain,
                  PushNotificationChecker::PresentationHandler completionHandler) {
  WOMBAT_ASSERT_MAIN();
  if (!completionHandler) completionHandler = [](notifications::PresentationOptions) {};
  SystemConsole::shared().write("--------------------Вызван show push--------------------", kPushCategory);
  PushNotificationChecker checker(*app_, notificationCenter_);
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
